// Allocator internals: the mode switches, the class table and the raw
// layer's statistics, shared by the allocator's files, start-up and the list.
#pragma once

#include <stdint.h>
#include <string.h>

#include "core/lock.h"
#include "platform/platform.h"
#include "vxrt.h"

// The alignment unit: the pointer size of the build.  Block sizes are rounded
// up to it, and it is the smallest block a pool class may have (a free block
// holds one pointer).
constexpr uint32_t VX_MEM_UNIT = sizeof(void *);

// Requests whose size (with headers) reaches this are refused.
constexpr uint64_t VX_MEM_MAX_REQUEST = 0x80000000u;

constexpr uint64_t vx_mem_round(uint64_t size) {
    return (size + VX_MEM_UNIT - 1) & ~static_cast<uint64_t>(VX_MEM_UNIT - 1);
}

// Sizes below this many bytes find their class in a table built at
// configuration instead of searching the class table.
constexpr uint32_t VX_POOL_TABLE_SIZES = 4096;

struct VXMemState {
    // The switches of VXMemAlloc's and VXMemFree's inline paths, set with the
    // mode: sizes below pool_inline_below take the pooled one (the table's
    // limit in the pooled mode, else 0); plain_inline is 1 in the plain mode
    // without statistics.
    uint32_t pool_inline_below;
    uint32_t plain_inline;
    uint32_t debug;        // non-zero: debug mode ("DebugAlloc")
    uint16_t plain;        // 1: plain mode
    uint32_t stats;        // non-zero: the raw layer counts and applies the limit
    uint16_t class_count;  // N configured classes; 0 while no table exists
    VXPoolClass *classes;  // N + 1 entries ascending by block size, N the oversize class
    uint32_t table_size;   // bytes of the class table as requested from the raw layer
    uint32_t bytes;        // bytes outstanding; the limit test sums without wrapping
    uint32_t blocks;       // raw blocks outstanding
    uint32_t limit;        // bytes outstanding stay strictly below it
    // The class of each size below table_limit, by the size in alignment
    // units rounded up (memory/pool.h); table_limit is 0 while no table exists.
    uint32_t table_limit;
    VXPoolClass *class_of[VX_POOL_TABLE_SIZES / VX_MEM_UNIT + 1];
};

// Written by VXMemConfigure and VXMemShutdown (start-up and shutdown); the
// counters and the limit under vx_stats_lock.
extern VXMemState vx_mem;

// The pool locks guard the classes' chunk lists, one lock for each class
// (classes beyond VX_POOL_LOCKS share them in turn), each on a cache line of
// its own, so that threads using different classes share neither a lock nor
// its line.
constexpr uint32_t VX_POOL_LOCKS = 64;
struct alignas(64) VXPoolLock {
    VXLock lock;
};
extern VXPoolLock vx_pool_locks[VX_POOL_LOCKS];
// The counters and the limit; created by the state reset.  No pool lock is
// held together with it.
extern VXLock vx_stats_lock;

// The pool locks of the first `classes` classes (all of them, with the
// classes that share them, from VX_POOL_LOCKS classes on) that are not
// created yet: the state reset creates the first, which the class of every
// request takes while no class table exists, and VXMemConfigure those of
// its table before it publishes the table.  All go with the other per-start
// locks at the final shutdown.
void vx_pool_locks_create(uint32_t classes);
void vx_pool_locks_delete(void);

// A kernel block (VXMemAlloc) of old_size bytes made new_size bytes long,
// its first bytes kept; a null block is allocated.  Null when there is no
// memory, and the block stays as it was.  A plain block or an oversize
// pooled one is resized on the heap through VXRawResize, which grows it in
// place where it can; a block of a pool class or of the debug mode is
// copied into a new one.
void *vx_mem_resize(void *block, uint32_t old_size, uint32_t new_size);

// State reset: both outstanding counters 0, limit 4294967295.
void vx_mem_reset(void);

// The raw layer's counted paths: statistics on (raw.cpp).
void *vx_raw_alloc_counted(uint32_t size);
void vx_raw_free_counted(void *block, uint32_t size);

// VXRawAlloc and VXRawFree, inline for the plain and pooled modes: with
// statistics off a raw block is a heap block and nothing more.
inline void *vx_raw_alloc(uint32_t size) {
    if (vx_mem.stats) return vx_raw_alloc_counted(size);
    return plat_heap_alloc(size);
}

inline void vx_raw_free(void *block, uint32_t size) {
    if (vx_mem.stats)
        vx_raw_free_counted(block, size);
    else
        plat_heap_free(block);
}

// A plain block: a raw block with a one-unit header that keeps the
// requested size.
union VXPlainHeader {
    uint32_t size;  // as requested
    void *unit;     // makes the header one alignment unit long
};
static_assert(sizeof(VXPlainHeader) == VX_MEM_UNIT, "plain block header is one unit");

// VXPlainAlloc and VXPlainFree, inline in them and in the general paths of
// VXMemAlloc and VXMemFree.
inline void *vx_plain_alloc(uint16_t flags, uint32_t size) {
    // At least the size itself: a size of 2^31 or more is refused here too.
    const uint64_t total = vx_mem_round(size) + sizeof(VXPlainHeader);
    if (total >= VX_MEM_MAX_REQUEST) return nullptr;
    auto *header = static_cast<VXPlainHeader *>(vx_raw_alloc(static_cast<uint32_t>(total)));
    if (!header) return nullptr;
    header->size = size;
    if (flags & VXMEM_ZERO) memset(header + 1, 0, size);
    return header + 1;
}

inline void vx_plain_free(void *block) {
    VXPlainHeader *header = static_cast<VXPlainHeader *>(block) - 1;
    vx_raw_free(header, static_cast<uint32_t>(vx_mem_round(header->size) + sizeof(VXPlainHeader)));
}
