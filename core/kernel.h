// Kernel-global state shared by every subsystem.  Written by start-up and
// shutdown under the start-up lock, read by the subsystems without a lock.
#pragma once

#include "core/text.h"
#include "lifecycle/vxrt.h"

extern VXStartState vx_start;
extern VXSettings vx_settings;

// 1 between process attach and process detach.
extern uint32_t vx_attached;
extern void *vx_module_handle;
