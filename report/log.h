// Log state, reset at each outermost start-up.
#pragma once

#include "core/lock.h"
#include "vxrt.h"

struct VXLogState {
    char name[256];         // full path of the open log file, empty when none
    VXFile file;            // VXFILE_INVALID while none is open
    uint16_t options;       // VXLOG_...
    uint32_t console;       // console logging
    uint32_t debugger;      // debugger logging
    uint32_t event_used;    // the event-log report was tried for this opening
    VXFile console_handle;  // standard output
    uint32_t seekable;      // the log file has a position (not a pipe)
    uint64_t position;      // where the next line goes, kept by the writes
    uint32_t unended;       // the appended file ends part way through a line
};

extern VXLogState vx_log;
// Created by the state reset.  The log lock is taken before the console lock.
extern VXLock vx_log_lock;
extern VXLock vx_console_lock;

// No log file, options off, console and debugger logging off, console bound
// to standard output.
void vx_log_reset(void);

// Start-up's choice of the outputs and the line prefixes (VXLOG_..., added
// to those set); shutdown's end of console logging.
void vx_log_setup(uint32_t console, uint32_t debugger, uint16_t options);
void vx_log_stop_console(void);

// Writes a text of whole lines to a file (as VXFileWriteText does) so that
// the file keeps only whole lines: a write that fails part way leaves the
// file as it was before the text.
int32_t vx_write_whole_lines(VXFile file, const char *text);

// The event-log report for a failed log write (`result` as VXLogWrite
// returned it; nothing happens for 0).  At most once per opening of the log
// file.  Call it after releasing the log lock: it looks up a message text.
void vx_log_report(int32_t result);
