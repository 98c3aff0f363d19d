// The counted raw layer over the C heap: every plain block, every chunk and
// the kernel's own large buffers.  While statistics are on it counts bytes and
// blocks outstanding and refuses what would reach the limit.
#include "core/lock.h"
#include "memory/alloc.h"
#include "platform/platform.h"

VXMemState vx_mem = {0, 0, 0, 0, 1, 0, nullptr, 0, 0, 0, 0xFFFFFFFFu, 0, {}};

void vx_mem_reset(void) {
    vx_mem.bytes = 0;
    vx_mem.blocks = 0;
    vx_mem.limit = 0xFFFFFFFFu;
}

void *vx_raw_alloc_counted(uint32_t size) {
    {
        VXLockGuard guard(vx_stats_lock);
        // Summed in 64 bits: a request near 4 GiB must not wrap below the limit.
        const uint64_t total = uint64_t{vx_mem.bytes} + size;
        if (total >= vx_mem.limit) return nullptr;
        vx_mem.bytes = static_cast<uint32_t>(total);
        ++vx_mem.blocks;
    }
    void *block = plat_heap_alloc(size);
    if (!block) {
        VXLockGuard guard(vx_stats_lock);
        vx_mem.bytes -= size;
        --vx_mem.blocks;
    }
    return block;
}

void vx_raw_free_counted(void *block, uint32_t size) {
    {
        VXLockGuard guard(vx_stats_lock);
        --vx_mem.blocks;
        vx_mem.bytes -= size;
    }
    plat_heap_free(block);
}

void *VXRawAlloc(uint32_t size) { return vx_raw_alloc(size); }

void VXRawFree(void *block, uint32_t size) { vx_raw_free(block, size); }

void *VXRawResize(void *block, uint32_t old_size, uint32_t new_size) {
    if (!block) return VXRawAlloc(new_size);
    const bool counted = vx_mem.stats != 0;
    if (counted) {
        VXLockGuard guard(vx_stats_lock);
        // The bytes without this block, then the new size added in 64 bits.
        const uint64_t total = uint64_t{vx_mem.bytes - old_size} + new_size;
        if (total >= vx_mem.limit) return nullptr;
        vx_mem.bytes = static_cast<uint32_t>(total);
    }
    void *resized = plat_heap_resize(block, new_size);
    if (!resized && counted) {
        VXLockGuard guard(vx_stats_lock);
        vx_mem.bytes = vx_mem.bytes - new_size + old_size;
    }
    return resized;
}

// Takes blocks out of the statistics that were counted while statistics were
// on and will be released after they went off (the kernel ini's text).
void VXRawUncount(uint32_t bytes, uint32_t blocks) {
    if (vx_mem.stats) return;
    VXLockGuard guard(vx_stats_lock);
    vx_mem.blocks -= blocks;
    vx_mem.bytes -= bytes;
}
