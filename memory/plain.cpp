// Plain mode: each block is a raw block with a one-unit header that keeps
// the requested size.
#include <string.h>

#include "memory/alloc.h"

namespace {

union PlainHeader {
    uint32_t size;  // as requested
    void *unit;     // makes the header one alignment unit long
};
static_assert(sizeof(PlainHeader) == VX_MEM_UNIT, "plain block header is one unit");

}  // namespace

void *VXPlainAlloc(uint16_t flags, uint32_t size) {
    uint64_t total = vx_mem_round(size) + sizeof(PlainHeader);
    if (size >= VX_MEM_MAX_REQUEST || total >= VX_MEM_MAX_REQUEST) return nullptr;
    auto *header = static_cast<PlainHeader *>(VXRawAlloc(static_cast<uint32_t>(total)));
    if (!header) return nullptr;
    header->size = size;
    if (flags & VXMEM_ZERO) memset(header + 1, 0, size);
    return header + 1;
}

void VXPlainFree(void *block) {
    PlainHeader *header = static_cast<PlainHeader *>(block) - 1;
    VXRawFree(header, static_cast<uint32_t>(vx_mem_round(header->size) + sizeof(PlainHeader)));
}
