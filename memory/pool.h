// Size-class pools: the class entries, the chunk header at the start of each
// chunk, the block header in front of each pooled payload, and the common
// paths of allocation and release, inline for VXMemAlloc and VXMemFree.
//
// Invariants, checked by assertions in builds without NDEBUG (the debug and
// sanitizer builds), under the class's pool lock or while the process has a
// single thread:
// - A class's chunks form one list, from `newest` through `older` to
//   `oldest` and back through `newer`; both ends are null together.  Each
//   chunk on it belongs to the class, has its block size and capacity, and
//   holds 1 to capacity blocks in use: a chunk whose last block comes back
//   leaves the list and goes back to the raw layer at once.
// - A chunk hands out its slots front to back.  Slots 0 to in_use + F - 1,
//   F being the length of the free list, have been handed out and are each
//   either in use or on the free list; the slots from in_use + F on have
//   never been used.  So while the free list is empty, the next never-used
//   slot is slot in_use, and in_use + F never exceeds the capacity.
// - Every block on a free list is a slot of its chunk, carries the free mark
//   and its header names the chunk; its first word links to the next.  A
//   slot's header is written when the slot is first handed out, so a block
//   that comes back from the free list names its chunk already.  A
//   block in use carries its caller's mark (the free mark too, if the caller
//   gave it), so only the free list tells a released block for certain.
// - The class's current chunk is null or a chunk of its list.  An oversize
//   chunk (its class's block size is 0) holds one block, is on no list and
//   is never current.
#pragma once

#include <stdint.h>
#include <string.h>

#include "memory/alloc.h"
#include "platform/platform.h"
#include "vxrt.h"

struct VXPoolClass {
    uint32_t block_size;   // a multiple of the alignment unit; 0: the oversize class
    uint16_t per_chunk;    // blocks per chunk, 1 to 65535
    uint16_t lock_offset;  // its pool lock, in bytes into vx_pool_locks: found in one addition
    VXPoolChunk *oldest;   // last chunk of the list, null when it is empty
    VXPoolChunk *newest;   // first chunk of the list; new chunks go in front
    VXPoolChunk *current;  // the chunk that served or received a block last (a hint)
};

// The lock's offset sits in what was padding: the class table's bytes, which
// the statistics count, stay as they were.
static_assert(sizeof(VXPoolClass) == 8 + 3 * sizeof(void *), "pool class entry");
static_assert(VX_POOL_LOCKS * sizeof(VXPoolLock) <= 65536, "lock offsets fit 16 bits");

// One raw block: this header, then `capacity` slots of a VXPoolBlock header
// and block_size bytes of payload each.
struct VXPoolChunk {
    uint32_t block_size;  // the class's, or for an oversize chunk the rounded request
    uint16_t capacity;    // slots; 1 for an oversize chunk
    uint32_t chunk_size;  // bytes of the whole chunk as requested from the raw layer
    VXPoolClass *owner;
    VXPoolChunk *newer;  // towards the front of the class list
    VXPoolChunk *older;  // towards its end
    uint16_t in_use;     // slots handed out and not yet returned
    void *free_list;     // most recently returned block; its first word links on
};

// Two alignment units, so that the payload behind it stays aligned.
struct VXPoolBlock {
    VXPoolChunk *chunk;  // the chunk holding the slot
    uint8_t mark;        // the caller's mark while handed out, VX_POOL_FREE_MARK when free
};

static_assert(sizeof(VXPoolBlock) == 2 * sizeof(void *), "pooled block header is two units");
static_assert(sizeof(VXPoolChunk) % sizeof(void *) == 0, "slots start aligned");

constexpr uint8_t VX_POOL_FREE_MARK = 16;

inline VXPoolBlock *vx_pool_header(void *payload) {
    return static_cast<VXPoolBlock *>(payload) - 1;
}

// Bytes of a chunk of `capacity` blocks of `block_size` (rounded) bytes.
constexpr uint64_t vx_pool_chunk_bytes(uint64_t block_size, uint64_t capacity) {
    return sizeof(VXPoolChunk) + capacity * (sizeof(VXPoolBlock) + block_size);
}

// Payload of slot `index` of a chunk.
inline void *vx_pool_slot(VXPoolChunk *chunk, uint32_t index) {
    return reinterpret_cast<char *>(chunk + 1) +
           static_cast<size_t>(index) * (sizeof(VXPoolBlock) + chunk->block_size) +
           sizeof(VXPoolBlock);
}

// The class of every request while no class table exists (before the first
// configuration, after a failed one, after teardown): each block is an
// oversize chunk of its own.  Its lock is the first.
extern VXPoolClass vx_pool_no_table_class;

// The lock of a class's chunk list (memory/alloc.h).
inline VXLock &vx_pool_lock_of(const VXPoolClass *pool_class) {
    return reinterpret_cast<VXPoolLock *>(reinterpret_cast<char *>(vx_pool_locks) +
                                          pool_class->lock_offset)
        ->lock;
}

// What the inline paths below leave of VXPoolAlloc and VXPoolFree: every
// step after the size check, under the pool lock (pool.cpp).
void *vx_pool_lock_and_alloc(VXPoolClass *pool_class, uint16_t flags, int32_t size, uint8_t mark);
void vx_pool_lock_and_free(VXPoolChunk *chunk, void *block);

// The class search: the smallest class whose blocks hold the request.  Its
// first probe is the largest class, so an oversize request costs one
// comparison; the rest halves the range without a branch on the sizes.
inline VXPoolClass *vx_pool_class_search(uint32_t size) {
    const uint32_t n = vx_mem.class_count;
    VXPoolClass *classes = vx_mem.classes;
    if (n == 0) return &vx_pool_no_table_class;
    if (size > classes[n - 1].block_size) return &classes[n];
    VXPoolClass *first = classes;  // the answer is first[0] ... first[len - 1]
    for (uint32_t len = n; len > 1;) {
        const uint32_t half = len / 2;
        first = first[half - 1].block_size < size ? first + half : first;
        len -= half;
    }
    return first;
}

// VXPoolClassFor: what the search gives, taken from the table that
// configuration filled with it for every size below the table's limit.
inline VXPoolClass *vx_pool_class_for(uint32_t size) {
    if (size < vx_mem.table_limit) return vx_mem.class_of[(size + VX_MEM_UNIT - 1) / VX_MEM_UNIT];
    return vx_pool_class_search(size);
}

// Checks the invariants above that concern one chunk of a class and its
// neighbours, in constant time; nothing in release builds.
#ifdef NDEBUG
inline void vx_pool_check_chunk(const VXPoolChunk *) {}
#else
void vx_pool_check_chunk(const VXPoolChunk *chunk);
#endif

// A free or never-used slot of the chunk, or null when it is full.  Called
// under the pool lock or while the process has a single thread.
inline void *vx_pool_take_slot(VXPoolChunk *chunk) {
    void *block = chunk->free_list;
    if (block) {
        chunk->free_list = *static_cast<void **>(block);
    } else if (chunk->in_use < chunk->capacity) {
        block = vx_pool_slot(chunk, chunk->in_use);
        vx_pool_header(block)->chunk = chunk;
    } else {
        return nullptr;
    }
    ++chunk->in_use;
    vx_pool_check_chunk(chunk);
    return block;
}

// Marks a block handed out from chunk, whose header names the chunk.
inline void *vx_pool_hand_out(VXPoolChunk *chunk, void *block, uint16_t flags, uint8_t mark) {
    vx_pool_header(block)->mark = mark;
    if (flags & VXMEM_ZERO) return memset(block, 0, chunk->block_size);
    return block;
}

// Puts a released block in front of its chunk's free list, whose count the
// caller has lowered, and makes the chunk its class's current one.  Called
// under the pool lock or while the process has a single thread.
inline void vx_pool_push_free(VXPoolClass *pool_class, VXPoolChunk *chunk, void *block) {
    *static_cast<void **>(block) = chunk->free_list;
    chunk->free_list = block;
    // Written only when it changes: threads of other classes read the line.
    if (pool_class->current != chunk) pool_class->current = chunk;
    vx_pool_header(block)->mark = VX_POOL_FREE_MARK;
    vx_pool_check_chunk(chunk);
}

// The common cases of VXPoolAlloc and VXPoolFree, inline in them and in
// VXMemAlloc and VXMemFree: the class's current chunk serving or taking
// back the block, without a call, while the process has a single thread
// without the lock (nothing can contend for the pool, and no section under
// the pool lock starts a thread), else where the class's lock is biased to
// this thread, inside it without an atomic operation.  Null or false for
// everything else, which takes the lock out of line.  An oversize class
// never has a current chunk, and its chunk's one block is its last.
inline void *vx_pool_alloc_common(VXPoolClass *pool_class, uint16_t flags, uint8_t mark) {
    VXPoolChunk *chunk;
    void *block;
    if (plat_one_thread()) {
        chunk = pool_class->current;
        block = chunk ? vx_pool_take_slot(chunk) : nullptr;
    } else {
        uint8_t *token = vx_lock_enter_short(&vx_pool_lock_of(pool_class));
        if (!token) return nullptr;
        chunk = pool_class->current;
        block = chunk ? vx_pool_take_slot(chunk) : nullptr;
        vx_lock_leave_short(token);
    }
    return block ? vx_pool_hand_out(chunk, block, flags, mark) : nullptr;
}

// Puts a released block straight onto its chunk's free list, unless it is
// the chunk's last block (the chunk goes then) or marked free (it may have
// been released before: the locked path tells); false for those, the chunk
// as it was.  The count is lowered first and its result tested, which the
// last block undoes: cheaper than a test before the decrement.  Called
// under the pool lock or while the process has a single thread.
inline bool vx_pool_give_back(VXPoolChunk *chunk, void *block) {
    if (vx_pool_header(block)->mark == VX_POOL_FREE_MARK) return false;
    if (--chunk->in_use == 0) {
        ++chunk->in_use;
        return false;
    }
    vx_pool_push_free(chunk->owner, chunk, block);
    return true;
}

inline bool vx_pool_free_common(VXPoolChunk *chunk, void *block) {
    if (plat_one_thread()) return vx_pool_give_back(chunk, block);
    uint8_t *token = vx_lock_enter_short(&vx_pool_lock_of(chunk->owner));
    if (!token) return false;
    const bool kept = vx_pool_give_back(chunk, block);
    vx_lock_leave_short(token);
    return kept;
}

inline void *vx_pool_alloc(VXPoolClass *pool_class, uint16_t flags, int32_t size, uint8_t mark) {
    // A negative size turns into 2^31 or more here.
    if (static_cast<uint32_t>(size) >=
        VX_MEM_MAX_REQUEST - sizeof(VXPoolChunk) - sizeof(VXPoolBlock))
        return nullptr;
    if (void *block = vx_pool_alloc_common(pool_class, flags, mark)) return block;
    return vx_pool_lock_and_alloc(pool_class, flags, size, mark);
}

inline void vx_pool_free(VXPoolChunk *chunk, void *block) {
    if (!vx_pool_free_common(chunk, block)) vx_pool_lock_and_free(chunk, block);
}
