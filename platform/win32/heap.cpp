/*
 * Serves fixed GlobalAlloc blocks, whose handle is the pointer itself; size zero asks for one
 * byte.
 */
#include <windows.h>

#include "platform/platform.h"
#include "platform/seam.h"

void *plat_global_alloc(size_t size, int zero) {
    if (seam_take(SEAM_HEAP)) return nullptr;
    return GlobalAlloc(zero ? GPTR : GMEM_FIXED, size ? size : 1);
}

void plat_global_free(void *block) {
    if (block) GlobalFree(block);
}
