// Every switch of the test seam back to idle.
#include "platform/fs.h"
#include "platform/seam.h"

// The idle value is 0 for counts, but -1 where 0 already has a meaning, such as a fill byte of 0
// or an absent debugger.
void seam_reset(void) {
    seam_fail_heap(0);
    seam_fail_heap_after(-1);
    seam_fill_heap(-1);
    seam_fix_clock(nullptr);
    seam_fail_clock(0);
    seam_debugger(-1);
    seam_module_path(nullptr);
    seam_dump_helper_time(-1);
    seam_fix_tick_count(nullptr);
    seam_fix_perf_counter(nullptr);
    seam_fail_perf_frequency(0);
    seam_fail_perf_counter(-1);
    seam_fix_intl(nullptr, nullptr);
    seam_capture_output(0);
    seam_fail_event(0);
    seam_drive_map(nullptr);
    seam_fail_open(0);
    // With -1 nothing is planned, so the kind only restores its starting value.
    seam_fail_open_after(-1, PLAT_FS_FAILED);
    seam_fail_read(0);
    seam_fail_write(0);
    // 0 here would mean a full disk.
    seam_disk_space(-1);
    seam_fail_write_after(-1);
    seam_whole_read_idle(-1);
    seam_fail_temp(0);
    seam_no_unnamed_files(0);
    seam_fail_flush(0);
    seam_fail_replace(0);
    seam_answer_message_box(-1);
    seam_answer_dialog(-1);
    seam_ui_library(nullptr);
    seam_limit_cpu(~0u);
}
