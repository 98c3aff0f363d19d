// VXMemAlloc and VXMemFree: the kernel's one way to memory, in the mode that
// configuration chose (debug, plain or pooled).
#include "memory/alloc.h"

#include "memory/pool.h"
#include "platform/platform.h"

void *VXMemAlloc(uint16_t flags, uint32_t size) {
    if (vx_mem.debug) return plat_global_alloc(size, flags & VXMEM_ZERO);
    if (vx_mem.plain == 1) return vx_plain_alloc(flags, size);
    // Sizes of 2^31 and more turn negative here, and the pool refuses them.
    return vx_pool_alloc(vx_pool_class_for(size), flags, static_cast<int32_t>(size), 0);
}

// A null block is ignored in every mode, as free ignores it.
void VXMemFree(void *block) {
    if (!block) return;
    if (vx_mem.debug)
        plat_global_free(block);
    else if (vx_mem.plain == 1)
        vx_plain_free(block);
    else
        vx_pool_free(vx_pool_header(block)->chunk, block);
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
