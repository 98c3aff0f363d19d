// Error reporting internals shared with start-up and shutdown.
#pragma once

#include "core/lock.h"
#include "vxrt.h"

// 1 while the per-start locks exist and raises take effect.
extern uint32_t vx_errors_ready;
// The user-interface-available switch: dialogs and message boxes only while on.
extern uint32_t vx_ui_available;

// Guards the thread table; created by the state reset.
extern VXLock vx_thread_lock;

// The calling thread's error state (the start-up record while the locks do
// not exist).
VXThreadState *vx_thread_state(void);

// The kernel's own silence around work whose failures it does not report
// (a log line, a file search, the crash filter): raises on the calling
// thread only return their code until the matching vx_quiet_end.  Kept per
// thread, unlike VXErrorSuppress, whose depth lives in the error state that
// the threads which did not start the kernel share, so that what one thread
// does quietly never silences the raises of another.
void vx_quiet_begin(void);
void vx_quiet_end(void);
bool vx_quiet(void);

// State reset: the thread table holds the calling thread alone, with a fresh
// error state.
void vx_errors_reset(void);

// Hooks through which the layers below the error report (report/) reach it;
// the report installs them when the library loads.  Unset, a raise records
// nothing and writes no log line, a file trace writes nothing, and the fatal
// path only ends the process.
// A line for the kernel's log (VXLogPrint): a raise's line, a file trace.
extern void (*vx_log_line_hook)(const char *text);
// A raise's record in the calling thread's error log (vx_error_log_add).
extern void (*vx_error_record_hook)(int32_t code, const char *detail, uint16_t flags,
                                    uint16_t language);
// The fatal error path (VXFatal), which ends the process.
extern void (*vx_fatal_hook)(const char *text);

// Through the hooks above.
void vx_log_line(const char *text);
[[noreturn]] void vx_fatal(const char *text);
