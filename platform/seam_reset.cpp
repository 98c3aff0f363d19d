// Every switch of the test seam back to idle.
#include "platform/seam.h"

void seam_reset(void) {
    for (int what = 0; what < SEAM_FAILURES; ++what) {
        seam_fail(static_cast<SeamFailure>(what), 0);
        seam_fail_after(static_cast<SeamFailure>(what), -1);
    }
    seam_fill_heap(-1);
    seam_fix_clock(nullptr);
    seam_fail_clock(0);
    seam_debugger(-1);
    seam_module_path(nullptr);
    for (int place = 0; place < PLAT_PLACES; ++place) seam_search_place(place, nullptr);
    seam_dump_helper_time(-1);
    seam_fix_tick_count(nullptr);
    seam_fix_perf_counter(nullptr);
    seam_fail_perf_frequency(0);
    seam_fail_perf_counter(-1);
    seam_fix_intl(nullptr, nullptr);
    seam_capture_output(0);
    seam_drive_map(nullptr);
    seam_disk_space(-1);
    seam_whole_read_idle(-1);
    seam_no_unnamed_files(0);
    seam_answer_message_box(-1);
    seam_answer_dialog(-1);
    seam_ui_library(nullptr);
    seam_limit_cpu(~0u);
}
