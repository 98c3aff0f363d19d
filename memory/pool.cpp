// Pooled mode: requests are rounded up to a size class; each class carves
// equal blocks out of chunks, and a block's header points back to its chunk,
// so a release finds its pool without a search.
#include "memory/pool.h"

#include <string.h>

#include "lifecycle/locks.h"
#include "memory/alloc.h"

// While no class table exists (before the first configuration, after a
// failed one, after teardown) every request is an oversize chunk of this
// class, which VXPoolFree recognises as such whenever it is released.
static VXPoolClass no_table_class;

VXPoolClass *VXPoolClassFor(uint32_t size) {
    const uint32_t n = vx_mem.class_count;
    VXPoolClass *classes = vx_mem.classes;
    if (n == 0) return &no_table_class;
    if (size > classes[n - 1].block_size) return &classes[n];
    uint32_t low = 0, high = n - 1;
    for (;;) {
        uint32_t probe = low + (high - low) / 2;
        if (size > classes[probe].block_size) {
            if (high <= probe) return &classes[probe + 1];
            low = probe + 1;
        } else {
            if (low >= probe) return &classes[probe];
            high = probe - 1;
        }
    }
}

// A free or never-used slot of the chunk, or null when it is full.  Called
// under the pool lock.
static void *take_slot(VXPoolChunk *chunk) {
    void *block = chunk->free_list;
    if (block) {
        chunk->free_list = *static_cast<void **>(block);
    } else if (chunk->in_use < chunk->capacity) {
        block = vx_pool_slot(chunk, chunk->in_use);
    } else {
        return nullptr;
    }
    ++chunk->in_use;
    return block;
}

// A new chunk whose slot 0 goes to the caller; a pooled class links it in
// front of its list.  The raw call runs outside the pool lock.
static VXPoolChunk *new_chunk(VXPoolClass *pool_class, int32_t size) {
    const bool oversize = pool_class->block_size == 0;
    const uint32_t block_size =
        oversize ? static_cast<uint32_t>(vx_mem_round(size)) : pool_class->block_size;
    const uint16_t capacity = oversize ? 1 : pool_class->per_chunk;
    // Configuration admits only classes whose chunks fit in 32 bits, and the
    // request check keeps an oversize chunk below 2^31.
    const uint32_t bytes = static_cast<uint32_t>(vx_pool_chunk_bytes(block_size, capacity));
    auto *chunk = static_cast<VXPoolChunk *>(VXRawAlloc(bytes));
    if (!chunk) return nullptr;
    chunk->block_size = block_size;
    chunk->capacity = capacity;
    chunk->chunk_size = bytes;
    chunk->owner = pool_class;
    chunk->newer = nullptr;
    chunk->older = nullptr;
    chunk->in_use = 1;
    chunk->free_list = nullptr;
    if (!oversize) {
        VXLockGuard guard(vx_pool_lock);
        chunk->older = pool_class->newest;
        if (pool_class->newest)
            pool_class->newest->newer = chunk;
        else
            pool_class->oldest = chunk;
        pool_class->newest = chunk;
        pool_class->current = chunk;
    }
    return chunk;
}

void *VXPoolAlloc(VXPoolClass *pool_class, uint16_t flags, int32_t size, uint8_t mark) {
    if (size < 0 || static_cast<uint64_t>(size) + sizeof(VXPoolChunk) + sizeof(VXPoolBlock) >=
                        VX_MEM_MAX_REQUEST)
        return nullptr;
    VXPoolChunk *chunk = nullptr;
    void *block = nullptr;
    if (pool_class->block_size != 0) {
        VXLockGuard guard(vx_pool_lock);
        VXPoolChunk *current = pool_class->current;
        if (current && (block = take_slot(current))) {
            chunk = current;
        } else {
            for (chunk = pool_class->newest; chunk; chunk = chunk->older) {
                if (chunk != current && (block = take_slot(chunk))) break;
            }
            if (chunk) pool_class->current = chunk;
        }
    }
    if (!block) {
        chunk = new_chunk(pool_class, size);
        if (!chunk) return nullptr;
        block = vx_pool_slot(chunk, 0);
    }
    VXPoolBlock *header = vx_pool_header(block);
    header->chunk = chunk;
    header->mark = mark;
    if (flags & VXMEM_ZERO) memset(block, 0, chunk->block_size);
    return block;
}

void VXPoolFree(VXPoolChunk *chunk, void *block) {
    VXPoolClass *pool_class = chunk->owner;
    if (pool_class->block_size != 0) {
        VXLockGuard guard(vx_pool_lock);
        if (--chunk->in_use != 0) {
            *static_cast<void **>(block) = chunk->free_list;
            chunk->free_list = block;
            pool_class->current = chunk;
            vx_pool_header(block)->mark = VX_POOL_FREE_MARK;
            return;
        }
        // Its last block came back: the chunk goes at once.
        if (pool_class->current == chunk) pool_class->current = nullptr;
        if (chunk->newer)
            chunk->newer->older = chunk->older;
        else
            pool_class->newest = chunk->older;
        if (chunk->older)
            chunk->older->newer = chunk->newer;
        else
            pool_class->oldest = chunk->newer;
    }
    VXRawFree(chunk, chunk->chunk_size);
}
