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
