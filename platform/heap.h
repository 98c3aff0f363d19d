// The C heap behind the test seam, inline: a plain allocator block is a heap
// block and a header, and nothing else belongs on its path.  While no test
// arms the seam, its check is one load of a flag that stays 0.
#pragma once

#include <stdlib.h>

#include <atomic>

// Non-zero while a heap failure or fill is set (platform/seam.h).
extern std::atomic<uint32_t> plat_heap_seam_armed;

// The heap calls with the seam's failures and fill applied (seam.cpp).
void *plat_heap_alloc_seamed(size_t size);
void *plat_heap_resize_seamed(void *block, size_t size);

inline void *plat_heap_alloc(size_t size) {
    if (plat_heap_seam_armed.load(std::memory_order_relaxed)) [[unlikely]]
        return plat_heap_alloc_seamed(size);
    return malloc(size ? size : 1);
}

inline void *plat_heap_resize(void *block, size_t size) {
    if (plat_heap_seam_armed.load(std::memory_order_relaxed)) [[unlikely]]
        return plat_heap_resize_seamed(block, size);
    return realloc(block, size ? size : 1);
}

inline void plat_heap_free(void *block) { free(block); }
