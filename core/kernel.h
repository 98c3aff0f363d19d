// Kernel-global state shared by every subsystem.  Written by start-up and
// shutdown under the start-up lock, read by the subsystems without a lock.
#pragma once

#include <string.h>

#include "lifecycle/vxrt.h"

extern VXStartState vx_start;
extern VXSettings vx_settings;

// 1 between process attach and process detach.
extern uint32_t vx_attached;
extern void *vx_module_handle;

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
