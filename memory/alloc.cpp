// VXMemAlloc and VXMemFree: the kernel's one way to memory, in the mode that
// configuration chose (debug, plain or pooled).
#include "memory/alloc.h"

#include "memory/pool.h"
#include "platform/platform.h"

// What the inline paths below leave: the debug mode, the plain mode with
// statistics, and the pooled mode where no class table exists or the size
// is beyond it.
[[gnu::noinline]] static void *mem_alloc(uint16_t flags, uint32_t size) {
    if (vx_mem.debug) return plat_global_alloc(size, flags & VXMEM_ZERO);
    if (vx_mem.plain == 1) return vx_plain_alloc(flags, size);
    // Sizes of 2^31 and more turn negative here, and the pool refuses them.
    return vx_pool_alloc(vx_pool_class_for(size), flags, static_cast<int32_t>(size), 0);
}

[[gnu::noinline]] static void mem_free(void *block) {
    if (vx_mem.debug)
        plat_global_free(block);
    else if (vx_mem.plain == 1)
        vx_plain_free(block);
    else
        vx_pool_free(vx_pool_header(block)->chunk, block);
}

// vx_plain_alloc out of line, for VXMemAlloc, whose pooled path would
// otherwise save the registers that the heap call needs.
[[gnu::noinline]] static void *plain_alloc(uint16_t flags, uint32_t size) {
    return vx_plain_alloc(flags, size);
}

// The common cases take a few loads and stores and no call but the heap's:
// in the pooled mode a size of the class table, served or taken back by the
// class's current chunk (pool.h); the plain mode without statistics.  What
// they do is what the general paths do in those cases, step for step; the
// rest goes to calls at the end, so that the common cases save no
// registers.
void *VXMemAlloc(uint16_t flags, uint32_t size) {
    // Laid out to fall through: a taken branch costs the pooled pair more
    // than the plain mode's heap call feels (in VXMemFree it is the other
    // way round).
    if (size < vx_mem.pool_inline_below) [[likely]] {
        // The table holds only sizes that the request check lets through.
        VXPoolClass *pool_class = vx_mem.class_of[(size + VX_MEM_UNIT - 1) / VX_MEM_UNIT];
        if (void *block = vx_pool_alloc_common(pool_class, flags, 0)) return block;
        return vx_pool_lock_and_alloc(pool_class, flags, static_cast<int32_t>(size), 0);
    }
    if (vx_mem.plain_inline) return plain_alloc(flags, size);
    return mem_alloc(flags, size);
}

// A null block is ignored in every mode, as free ignores it.
void VXMemFree(void *block) {
    if (!block) return;
    if (vx_mem.pool_inline_below) {
        VXPoolChunk *chunk = vx_pool_header(block)->chunk;
        if (!vx_pool_free_common(chunk, block)) vx_pool_lock_and_free(chunk, block);
    } else if (vx_mem.plain_inline) {
        plat_heap_free(static_cast<VXPlainHeader *>(block) - 1);
    } else {
        mem_free(block);
    }
}

// A plain block: its raw block resized, the header written anew.
static void *resize_plain(void *block, uint32_t new_size) {
    const uint64_t total = vx_mem_round(new_size) + sizeof(VXPlainHeader);
    if (total >= VX_MEM_MAX_REQUEST) return nullptr;
    VXPlainHeader *header = static_cast<VXPlainHeader *>(block) - 1;
    const uint32_t old_total =
        static_cast<uint32_t>(vx_mem_round(header->size) + sizeof(VXPlainHeader));
    header =
        static_cast<VXPlainHeader *>(VXRawResize(header, old_total, static_cast<uint32_t>(total)));
    if (!header) return nullptr;
    header->size = new_size;
    return header + 1;
}

// An oversize pooled block that stays oversize: its chunk, which holds it
// alone, resized and its header and slot written anew.
static void *resize_oversize(VXPoolChunk *chunk, uint32_t new_size) {
    if (new_size >= VX_MEM_MAX_REQUEST - sizeof(VXPoolChunk) - sizeof(VXPoolBlock)) return nullptr;
    const uint32_t block_size = static_cast<uint32_t>(vx_mem_round(new_size));
    const uint32_t bytes = static_cast<uint32_t>(vx_pool_chunk_bytes(block_size, 1));
    chunk = static_cast<VXPoolChunk *>(VXRawResize(chunk, chunk->chunk_size, bytes));
    if (!chunk) return nullptr;
    chunk->block_size = block_size;
    chunk->chunk_size = bytes;
    void *block = vx_pool_slot(chunk, 0);
    vx_pool_header(block)->chunk = chunk;
    return block;
}

void *vx_mem_resize(void *block, uint32_t old_size, uint32_t new_size) {
    if (!block) return VXMemAlloc(0, new_size);
    if (!vx_mem.debug) {
        if (vx_mem.plain == 1) return resize_plain(block, new_size);
        VXPoolChunk *chunk = vx_pool_header(block)->chunk;
        if (chunk->owner->block_size == 0 && vx_pool_class_for(new_size)->block_size == 0)
            return resize_oversize(chunk, new_size);
    }
    void *moved = VXMemAlloc(0, new_size);
    if (!moved) return nullptr;
    memcpy(moved, block, old_size < new_size ? old_size : new_size);
    VXMemFree(block);
    return moved;
}
