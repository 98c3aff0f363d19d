// Kernel-global state shared by every subsystem.  Written by start-up and
// shutdown under the start-up lock, read by the subsystems without a lock.
#pragma once

#include <atomic>

#include "core/text.h"
#include "vxrt.h"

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
