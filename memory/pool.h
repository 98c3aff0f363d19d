// Size-class pools: the class entries, the chunk header at the start of each
// chunk and the block header in front of each pooled payload.
#pragma once

#include <stdint.h>

#include "lifecycle/vxrt.h"

struct VXPoolClass {
    uint32_t block_size;   // a multiple of the alignment unit; 0: the oversize class
    uint16_t per_chunk;    // blocks per chunk, 1 to 65535
    VXPoolChunk *oldest;   // last chunk of the list, null when it is empty
    VXPoolChunk *newest;   // first chunk of the list; new chunks go in front
    VXPoolChunk *current;  // the chunk that served or received a block last (a hint)
};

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
