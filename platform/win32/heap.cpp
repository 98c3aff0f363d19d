#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "platform/platform.h"
#include "platform/seam.h"

std::atomic<uint32_t> plat_heap_seam_armed{0};

void *plat_heap_alloc_seamed(size_t size) {
    if (seam_take_heap_failure()) return nullptr;
    void *block = malloc(size ? size : 1);
    const int fill = seam_heap_fill();
    if (block && fill >= 0) memset(block, fill, size);
    return block;
}

void *plat_heap_resize_seamed(void *block, size_t size) {
    if (seam_take_heap_failure()) return nullptr;
    return realloc(block, size ? size : 1);
}

void *plat_global_alloc(size_t size, int zero) {
    if (seam_take_heap_failure()) return nullptr;
    return GlobalAlloc(zero ? GPTR : GMEM_FIXED, size ? size : 1);
}

void plat_global_free(void *block) {
    if (block) GlobalFree(block);
}
