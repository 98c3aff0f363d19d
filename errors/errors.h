// Error reporting internals shared with start-up and shutdown.
#pragma once

#include "core/lock.h"
#include "lifecycle/vxrt.h"

// 1 while the per-start locks exist and raises take effect.
extern uint32_t vx_errors_ready;
// The user-interface-available switch: dialogs and message boxes only while on.
extern uint32_t vx_ui_available;

// Guards the thread table; created by the state reset.
extern VXLock vx_thread_lock;

// The calling thread's error state (the start-up record while the locks do
// not exist).
VXThreadState *vx_thread_state(void);

// State reset: the thread table holds the calling thread alone, with a fresh
// error state.
void vx_errors_reset(void);
