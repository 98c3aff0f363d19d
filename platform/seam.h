// Test seam: lets tests make platform calls fail, fix the clock and capture
// output.  Idle unless a test arms it; the shipped library never does.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

// Every switch below back to idle (the drive map read from VXRT_DRIVES).
void seam_reset(void);

// Failures: one row of a table for each kind of request, so that a new kind
// is one line here and a seam_take in the system layers.  A failing request
// reports `kind` where it reports one (a PlatFsResult for file opens and
// temporary files, the system error for event reports).
enum SeamFailure {
    SEAM_HEAP,     // heap requests (alloc or resize) and global memory
    SEAM_OPEN,     // file opens
    SEAM_READ,     // file reads
    SEAM_WRITE,    // file writes
    SEAM_TEMP,     // temporary files created
    SEAM_FLUSH,    // file flushes
    SEAM_REPLACE,  // replacing moves
    SEAM_EVENT,    // event reports
    SEAM_FAILURES  // the number of rows
};
// The next `count` requests fail (0 disarms).
void seam_fail(SeamFailure what, int count, int kind = 1);
// A planned failure: the request after `good` more that succeed fails, once;
// -1 disarms.  Returns what was left of the plan it replaces, -1 once its
// failure has happened, so that a test can tell whether a run reached the
// planned request.  The failures of seam_fail come first.
int seam_fail_after(SeamFailure what, int good, int kind = 1);
// For the system layers: 0 when this request goes ahead, else the kind it
// fails with.
int seam_take(SeamFailure what);

// Heap: new blocks (not resized ones) come filled with `byte`; -1 leaves them
// as the heap gives them.
void seam_fill_heap(int byte);
int seam_heap_fill(void);

// Clock: fix the local time (null returns to the real clock); a clock that
// cannot tell the local time (1) or the real one (0).
void seam_fix_clock(const PlatClock *clock);
const PlatClock *seam_fixed_clock(void);
void seam_fail_clock(int fail);
int seam_clock_fails(void);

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
// Search places: a replacement for the Linux directory of a PlatSearchPlace
// (null: the real one, empty text: there is none).
void seam_search_place(int place, const char *dir);
const char *seam_search_place_override(int place);

// Dump helper: how long the fault filter waits for it, in milliseconds
// (-1: the real limit).
void seam_dump_helper_time(int milliseconds);
int seam_dump_helper_time_override(void);

// Time: the tick count and the performance counter fixed at a value (null
// returns to the real ones); a failing frequency query; performance-counter
// reads that fail once `good` more reads have succeeded (-1: never fail);
// fixed "Intl" date formats (null for both: the locale's; otherwise a null
// one has no value).
void seam_fix_tick_count(const uint32_t *ticks);
const uint32_t *seam_fixed_tick_count(void);
void seam_fix_perf_counter(const int64_t *value);
const int64_t *seam_fixed_perf_counter(void);
void seam_fail_perf_frequency(int fail);
int seam_perf_frequency_fails(void);
void seam_fail_perf_counter(int good);
int seam_take_perf_counter_failure(void);
void seam_fix_intl(const char *short_date, const char *long_date);
// The fixed value of an "Intl" key ("" when it has none), or null while the
// formats are not fixed.
const char *seam_intl_override(const char *key);

// Output (debugger output and the event log).  While capture is on, both are
// kept here instead of reaching standard error and the system log; turning
// capture on empties what was kept.
struct SeamEvent {
    char source[80];
    uint16_t type;
    uint16_t category;
    uint32_t id;
    char text[512];
};
void seam_capture_output(int on);
int seam_output_captured(void);
// Debugger output kept so far (cut at 64 KiB).
const char *seam_debug_output(void);
void seam_note_debug_output(const char *text);
// Events reported so far; seam_event gives the first 16, null past them.
int seam_event_count(void);
const SeamEvent *seam_event(int index);
// An event report as the seam takes it: PLAT_EVENT_FAILED with *error set
// when SEAM_EVENT fails it, PLAT_EVENT_OK when output is captured (the event
// is kept), else -1: the system reports it.
int seam_event_report(const char *source, uint16_t type, uint16_t category, uint32_t id,
                      const char *text, uint32_t *error);

// Processor: plat_cpu_features reports only the PLAT_CPU_ bits in
// `features` (~0u, the default, hides nothing).
void seam_limit_cpu(uint32_t features);

// ---- Files, drives and message boxes ----

// Drive map: the default (Z: is the root) changed by `spec`, written like the
// variable VXRT_DRIVES ("C=/srv/app;E=/media/cd:cdrom"); null reads VXRT_DRIVES
// again.  Call it while no other thread uses the file system.
void seam_drive_map(const char *spec);
// A disk that is full once `bytes` more bytes have been written to files:
// the write that reaches the limit writes what still fits and fails with
// PLAT_FS_DISK_FULL, as do all writes after it; -1 (the default) has no limit.
void seam_disk_space(int64_t bytes);
// How long plat_file_read_whole waits for a pipe's data, in milliseconds
// (-1: the real limit).
void seam_whole_read_idle(int milliseconds);
int seam_whole_read_idle_override(void);
// Saves find a file system without unnamed files (on Linux, O_TMPFILE): 1
// on, 0 off.
void seam_no_unnamed_files(int on);
int seam_unnamed_files_missing(void);
// For the system layers' file calls: how many of `count` bytes this write
// may keep.
uint32_t seam_take_disk_space(uint32_t count);

// Message boxes and the error dialog.  Every box asked for is recorded.  Once an answer is queued
// (with either call) the seam stands in for the user and nothing is shown: a box gets the oldest
// queued box answer (PLAT_ID_...), a dialog the oldest dialog answer (1 shown, 0 not), and 0, as
// when nothing can be shown, once none is left.  A negative answer empties that queue and its
// record, and shows boxes and dialogs for real again.
void seam_answer_message_box(int answer);
void seam_answer_dialog(int answer);
struct SeamMessageBox {
    char text[256];
    char caption[80];
    uint32_t style;
    uint32_t shown;  // boxes asked for so far
};
const SeamMessageBox *seam_last_message_box(void);
// A dialog asked for while the seam stands in; its list is filled once with
// the newest chain and once with all records, each row ending in "\n".
struct SeamDialog {
    char caption[80];
    char text[512];
    char ok[40];
    char details[40];  // empty without a details button
    char show_all[40];
    char chain[2048];
    char all[4096];
    int chain_is_all;  // what the fill reported for each list
    int all_is_all;
    uint32_t shown;  // dialogs asked for so far
};
const SeamDialog *seam_last_dialog(void);
// The user-interface library to load instead of the one beside the kernel
// (a path that does not exist: as if it were missing); null: that one.
void seam_ui_library(const char *path);
// For the system layers' message box and dialog: whether the seam stands in
// for the user; the box's record; the next answers (a dialog is recorded).
struct PlatErrorDialog;
int seam_ui_answering(void);
void seam_note_message_box(const char *text, const char *caption, uint32_t style);
int seam_take_message_box_answer(void);
int seam_take_dialog_answer(const PlatErrorDialog *dialog);
