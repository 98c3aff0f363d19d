// Allocator internals used by start-up.
#pragma once

// State reset: both outstanding counters 0, limit 4294967295.
void vx_mem_reset(void);
