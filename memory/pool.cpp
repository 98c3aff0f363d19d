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

// A binary search for the smallest class whose blocks hold the request.  Its
// first probe is the largest class, so an oversize request costs one
// comparison; the rest halves the range without a branch on the sizes.
VXPoolClass *VXPoolClassFor(uint32_t size) {
    const uint32_t n = vx_mem.class_count;
    VXPoolClass *classes = vx_mem.classes;
    if (n == 0) return &no_table_class;
    if (size > classes[n - 1].block_size) return &classes[n];
    VXPoolClass *first = classes;  // the answer is first[0] ... first[len - 1]
    for (uint32_t len = n; len > 1;) {
        const uint32_t half = len / 2;
        first = first[half - 1].block_size < size ? first + half : first;
        len -= half;
    }
    return first;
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

// Fills in the header of a block handed out from chunk.
static void *hand_out(VXPoolChunk *chunk, void *block, uint16_t flags, uint8_t mark) {
    VXPoolBlock *header = vx_pool_header(block);
    header->chunk = chunk;
    header->mark = mark;
    if (flags & VXMEM_ZERO) memset(block, 0, chunk->block_size);
    return block;
}

// The rarer ways to a block, out of line so that the common one stays short:
// another chunk of the class's list, from the newest on, or a new chunk.
[[gnu::noinline]] static void *alloc_slow(VXPoolClass *pool_class, uint16_t flags, int32_t size,
                                          uint8_t mark) {
    if (pool_class->block_size != 0) {
        VXLockGuard guard(vx_pool_lock);
        for (VXPoolChunk *chunk = pool_class->newest; chunk; chunk = chunk->older) {
            if (void *block = take_slot(chunk)) {
                pool_class->current = chunk;
                return hand_out(chunk, block, flags, mark);
            }
        }
    }
    VXPoolChunk *chunk = new_chunk(pool_class, size);
    return chunk ? hand_out(chunk, vx_pool_slot(chunk, 0), flags, mark) : nullptr;
}

void *VXPoolAlloc(VXPoolClass *pool_class, uint16_t flags, int32_t size, uint8_t mark) {
    if (size < 0 || static_cast<uint64_t>(size) + sizeof(VXPoolChunk) + sizeof(VXPoolBlock) >=
                        VX_MEM_MAX_REQUEST)
        return nullptr;
    if (pool_class->block_size != 0) {
        VXPoolChunk *chunk;
        void *block;
        {
            VXLockGuard guard(vx_pool_lock);
            chunk = pool_class->current;
            block = chunk ? take_slot(chunk) : nullptr;
        }
        if (block) return hand_out(chunk, block, flags, mark);
    }
    return alloc_slow(pool_class, flags, size, mark);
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
