// Debugger output and the event log.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Debugger output (OutputDebugString): standard error on Linux.
void plat_debug_output(const char *text);

// Writes `size` bytes of text to standard error, for the fault filter: one
// write of the caller's buffer, without the heap, a lock or the C library's
// streams.  On Linux a standard error whose reader has gone raises no
// SIGPIPE; on Windows a process without standard error writes nothing.
void plat_stderr_write(const char *text, size_t size);

// Before the kernel writes to standard output: what the C library still
// holds of the host's own output there goes out first, so that the host's
// earlier lines are not overtaken.
void plat_stdout_flush(void);

// Event types.
#define PLAT_EVENT_ERROR 1

// Results of plat_event_report.
#define PLAT_EVENT_OK 0
#define PLAT_EVENT_NO_SOURCE 1  // the event source could not be registered
#define PLAT_EVENT_FAILED 2     // the report failed; *error holds the system error

// Reports one event from `source` with `text` as its single string.  On
// Linux this is the system log: `source` is the identity, the type sets the
// priority, and the event id and category lead the text.
int plat_event_report(const char *source, uint16_t type, uint16_t category, uint32_t id,
                      const char *text, uint32_t *error);
