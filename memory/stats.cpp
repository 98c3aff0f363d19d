// VXMemStatistics: a snapshot of the allocator for a host's diagnostics.
#include "core/lock.h"
#include "memory/alloc.h"
#include "memory/pool.h"

// Reports the allocator's mode, raw totals and limit, then walks the chunk lists class by class;
// each part takes its own lock, so the figures may stem from different moments.
VXLock vx_stats_lock;

void VXMemStatistics(VXMemStats *stats) {
    if (!stats) return;
    stats->mode = vx_mem.debug        ? VXMEM_MODE_DEBUG
                  : vx_mem.plain == 1 ? VXMEM_MODE_PLAIN
                                      : VXMEM_MODE_POOLED;
    stats->counting = vx_mem.stats != 0;
    stats->class_count = vx_mem.class_count;
    {
        // The counted raw calls change bytes and blocks together under this lock, so the pair
        // copied here matches.
        VXLockGuard guard(vx_stats_lock);
        stats->bytes_outstanding = vx_mem.bytes;
        stats->blocks_outstanding = vx_mem.blocks;
        stats->limit = vx_mem.limit;
    }
    stats->chunks = 0;
    stats->pooled_blocks = 0;
    // Oversize chunks are on no list, so neither count includes them.
    for (uint32_t i = 0; i < vx_mem.class_count; ++i) {
        VXLockGuard guard(vx_pool_lock_of(&vx_mem.classes[i]));
        for (VXPoolChunk *chunk = vx_mem.classes[i].newest; chunk; chunk = chunk->older) {
            ++stats->chunks;
            stats->pooled_blocks += chunk->in_use;
        }
    }
}
