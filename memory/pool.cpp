// Pooled mode: requests are rounded up to a size class; each class carves
// equal blocks out of chunks, and a block's header points back to its chunk,
// so a release finds its pool without a search.
#include "memory/pool.h"

#include <assert.h>

#include "core/lock.h"

VXPoolLock vx_pool_locks[VX_POOL_LOCKS];

void vx_pool_locks_create(uint32_t classes) {
    for (uint32_t i = 0; i < classes && i < VX_POOL_LOCKS; ++i)
        if (!vx_pool_locks[i].lock.created) vx_lock_create(&vx_pool_locks[i].lock);
}

// The locks are created from the first on, so the first one not created
// ends them.
void vx_pool_locks_delete(void) {
    for (VXPoolLock &l : vx_pool_locks) {
        if (!l.lock.created) break;
        vx_lock_delete(&l.lock);
    }
}

VXPoolClass vx_pool_no_table_class;

#ifndef NDEBUG
// The index of the slot whose payload is block; the capacity when block is
// not a slot's payload.
static uint32_t slot_index(const VXPoolChunk *chunk, const void *block) {
    const char *first = reinterpret_cast<const char *>(chunk + 1) + sizeof(VXPoolBlock);
    const char *at = static_cast<const char *>(block);
    const size_t slot = sizeof(VXPoolBlock) + chunk->block_size;
    if (at < first || static_cast<size_t>(at - first) % slot != 0) return chunk->capacity;
    const size_t index = static_cast<size_t>(at - first) / slot;
    return index < chunk->capacity ? static_cast<uint32_t>(index) : chunk->capacity;
}

// A block on the chunk's free list: one of its slots, marked free, naming it.
static bool is_free_block(const VXPoolChunk *chunk, void *block) {
    return slot_index(chunk, block) < chunk->capacity && vx_pool_header(block)->chunk == chunk &&
           vx_pool_header(block)->mark == VX_POOL_FREE_MARK;
}

void vx_pool_check_chunk(const VXPoolChunk *chunk) {
    const VXPoolClass *owner = chunk->owner;
    assert(owner->block_size != 0 && chunk->block_size == owner->block_size);
    assert(chunk->capacity == owner->per_chunk);
    assert(chunk->in_use >= 1 && chunk->in_use <= chunk->capacity);
    assert(chunk->newer ? chunk->newer->older == chunk : owner->newest == chunk);
    assert(chunk->older ? chunk->older->newer == chunk : owner->oldest == chunk);
    assert(!chunk->free_list || is_free_block(chunk, chunk->free_list));
}

// Walks the whole class, every chunk and every free list.  Run where a chunk
// is linked or unlinked, which costs a heap call anyway.  Under the pool lock.
static void check_class(const VXPoolClass *pool_class) {
    assert(!pool_class->newest == !pool_class->oldest);
    bool current_seen = pool_class->current == nullptr;
    const VXPoolChunk *newer = nullptr;
    for (const VXPoolChunk *chunk = pool_class->newest; chunk; chunk = chunk->older) {
        assert(chunk->newer == newer);
        vx_pool_check_chunk(chunk);
        uint32_t free = 0, highest = 0;
        for (void *block = chunk->free_list; block; block = *static_cast<void **>(block)) {
            assert(is_free_block(chunk, block));
            // Bounded by the slots not in use, so that a cycle fails too.
            assert(chunk->in_use + ++free <= chunk->capacity);
            const uint32_t index = slot_index(chunk, block);
            if (index > highest) highest = index;
        }
        assert(free == 0 || highest < chunk->in_use + free);
        current_seen = current_seen || chunk == pool_class->current;
        newer = chunk;
    }
    assert(pool_class->oldest == newer);
    assert(current_seen);
}
#else
static void check_class(const VXPoolClass *) {}
#endif

VXPoolClass *VXPoolClassFor(uint32_t size) { return vx_pool_class_for(size); }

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
    vx_pool_header(vx_pool_slot(chunk, 0))->chunk = chunk;
    if (!oversize) {
        VXLockGuard guard(vx_pool_lock_of(pool_class));
        chunk->older = pool_class->newest;
        if (pool_class->newest)
            pool_class->newest->newer = chunk;
        else
            pool_class->oldest = chunk;
        pool_class->newest = chunk;
        pool_class->current = chunk;
        check_class(pool_class);
    }
    return chunk;
}

// A block of the class's current chunk, else of the newest chunk of its list
// that has one, which becomes the current chunk; null when all are full.
// Called under the pool lock.
static void *take_from_class(VXPoolClass *pool_class, VXPoolChunk **from) {
    if (VXPoolChunk *chunk = pool_class->current) {
        if (void *block = vx_pool_take_slot(chunk)) {
            *from = chunk;
            return block;
        }
    }
    for (VXPoolChunk *chunk = pool_class->newest; chunk; chunk = chunk->older) {
        if (void *block = vx_pool_take_slot(chunk)) {
            pool_class->current = chunk;
            *from = chunk;
            return block;
        }
    }
    return nullptr;
}

void *vx_pool_lock_and_alloc(VXPoolClass *pool_class, uint16_t flags, int32_t size, uint8_t mark) {
    if (pool_class->block_size != 0) {
        VXPoolChunk *chunk = nullptr;
        void *block;
        {
            VXLockGuard guard(vx_pool_lock_of(pool_class));
            block = take_from_class(pool_class, &chunk);
        }
        if (block) return vx_pool_hand_out(chunk, block, flags, mark);
    }
    VXPoolChunk *chunk = new_chunk(pool_class, size);
    return chunk ? vx_pool_hand_out(chunk, vx_pool_slot(chunk, 0), flags, mark) : nullptr;
}

void *VXPoolAlloc(VXPoolClass *pool_class, uint16_t flags, int32_t size, uint8_t mark) {
    return vx_pool_alloc(pool_class, flags, size, mark);
}

void VXPoolFree(VXPoolChunk *chunk, void *block) { vx_pool_free(chunk, block); }

// Whether block sits on its chunk's free list: released already.  The mark
// alone cannot tell, since a caller may hand out a block with the free mark.
// Called under the pool lock.
static bool on_free_list(const VXPoolChunk *chunk, void *block) {
    if (vx_pool_header(block)->mark != VX_POOL_FREE_MARK) return false;
    for (const void *free = chunk->free_list; free; free = *static_cast<void *const *>(free))
        if (free == block) return true;
    return false;
}

void vx_pool_lock_and_free(VXPoolChunk *chunk, void *block) {
    VXPoolClass *pool_class = chunk->owner;
    if (pool_class->block_size != 0) {
        VXLockGuard guard(vx_pool_lock_of(pool_class));
        // A second release is refused: the pool stays as it is.
        if (on_free_list(chunk, block)) return;
        if (--chunk->in_use != 0) {
            vx_pool_push_free(pool_class, chunk, block);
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
        check_class(pool_class);
    }
    VXRawFree(chunk, chunk->chunk_size);
}
