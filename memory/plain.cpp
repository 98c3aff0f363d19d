// Plain mode: each block is a raw block with a one-unit header that keeps
// the requested size (the inline paths in memory/alloc.h).
#include "memory/alloc.h"

void *VXPlainAlloc(uint16_t flags, uint32_t size) { return vx_plain_alloc(flags, size); }

void VXPlainFree(void *block) { vx_plain_free(block); }
