// Kernel-global state shared by all parts.  Written by start-up and shutdown
// under the start-up lock, read by the other parts without a lock.
#pragma once

#include <string.h>

#include <atomic>

#include "lifecycle/vxrt.h"

extern VXStartState vx_start;
extern VXSettings vx_settings;

// The nested start count, changed only through this: VXShutdown reads it
// before it takes the start-up lock, under which start-up and shutdown
// change it.
inline std::atomic_ref<uint16_t> vx_start_count(void) {
    return std::atomic_ref<uint16_t>(vx_start.start_count);
}

// 1 between process attach and process detach.
extern uint32_t vx_attached;
extern void *vx_module_handle;

// The state reset of the outermost start-up: settings, log, allocator
// counters, clock and error state back to their start, the per-start locks
// created and error reporting ready.
void vx_state_reset(void);
// Its counterpart at the final shutdown: "LogTrace" 0, the per-start locks
// deleted, error reporting no longer ready.
void vx_state_release(void);

// Calls the function of every listed module with `phase` (0 start, 1 stop),
// in list order, under the start-up lock that the caller holds.  With
// stop_at_failure the first non-zero result ends the walk and is returned.
int32_t vx_modules_call(int32_t phase, bool stop_at_failure);

// Bounded copy: at most size - 1 characters of src (null counts as empty),
// always NUL-terminated.  Returns dst.
inline char *vx_copy(char *dst, const char *src, size_t size) {
    size_t n = src ? strnlen(src, size - 1) : 0;
    if (n) memcpy(dst, src, n);
    dst[n] = 0;
    return dst;
}

template <size_t N>
inline char *vx_copy(char (&dst)[N], const char *src) {
    return vx_copy(dst, src, N);
}
