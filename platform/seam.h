// Test seam: lets tests make platform calls fail, fix the clock and capture
// output.  Idle unless a test arms it; the shipped library never does.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

// Heap: the next `count` heap requests (alloc or resize) fail.
void seam_fail_heap(int count);
int seam_take_heap_failure(void);

// Clock: fix the local time (null returns to the real clock).
void seam_fix_clock(const PlatClock *clock);
const PlatClock *seam_fixed_clock(void);

// Debugger presence: -1 real, 0 absent, 1 present.
void seam_debugger(int present);
int seam_debugger_override(void);
// Breaks taken by plat_break while no debugger is attached.
uint32_t seam_break_count(void);
void seam_note_break(void);

// Module path: a replacement for the library's own path (null: the real
// one, empty text: the platform cannot tell).
void seam_module_path(const char *path);
const char *seam_module_path_override(void);

// ---- Files, drives and message boxes ----

// Drive map: the default (Z: is the root) changed by `spec`, written like the
// variable VXRT_DRIVES ("C=/srv/app;E=/media/cd:cdrom"); null reads VXRT_DRIVES
// again.  Call it while no other thread uses the file system.
void seam_drive_map(const char *spec);
// The next file open fails with `kind` (a PlatFsResult); 0 disarms.
void seam_fail_open(int kind);
// The next `count` file reads, or writes, fail.
void seam_fail_read(int count);
void seam_fail_write(int count);

// Message boxes: every box asked for is recorded; it gets the oldest queued
// answer (PLAT_ID_...), or 0, as when no box can be shown, once none is left.
void seam_answer_message_box(int answer);
struct SeamMessageBox {
    char text[256];
    char caption[80];
    uint32_t style;
    uint32_t shown;  // boxes asked for so far
};
const SeamMessageBox *seam_last_message_box(void);
