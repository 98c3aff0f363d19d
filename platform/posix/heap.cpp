/*
 * Serves global blocks from the C heap.
 */
#include <stdlib.h>

#include "platform/platform.h"
#include "platform/seam.h"

void *plat_global_alloc(size_t size, int zero) {
    if (seam_take(SEAM_HEAP)) return nullptr;
    // malloc(0) may return null, which would look like failure.
    size = size ? size : 1;
    return zero ? calloc(1, size) : malloc(size);
}

void plat_global_free(void *block) { free(block); }
