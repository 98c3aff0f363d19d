// The state reset at the outermost start-up and its release at the final
// shutdown: each subsystem owns its state, its locks and its reset; this file
// only lists them.
#include "lifecycle/state.h"

#include "charset/charset.h"
#include "charset/locale.h"
#include "config/datadir.h"
#include "config/files.h"
#include "config/ini.h"
#include "core/kernel.h"
#include "errors/errors.h"
#include "errors/messages.h"
#include "memory/alloc.h"
#include "report/error_log.h"
#include "report/log.h"
#include "time/clock.h"

namespace {

VXLock *const per_start_locks[] = {
    &vx_thread_lock, &vx_errlist_lock, &vx_log_lock,    &vx_console_lock,
    &vx_stats_lock,  &vx_files_lock,   &vx_locale_lock,
};

// In this order; the error state comes last, once the locks exist.
void (*const subsystem_resets[])(void) = {
    vx_config_reset, vx_datadir_reset, vx_log_reset,     vx_messages_reset,
    vx_mem_reset,    vx_time_reset,    vx_charset_reset,
};

}  // namespace

const VXStartState *VXStartupState(void) { return &vx_start; }
const VXSettings *VXKernelSettings(void) { return &vx_settings; }

void vx_locks_create(void) {
    for (VXLock *lock : per_start_locks)
        if (!lock->created) vx_lock_create(lock);
    vx_pool_locks_create(1);
}

void vx_locks_delete(void) {
    for (VXLock *lock : per_start_locks) vx_lock_delete(lock);
    vx_pool_locks_delete();
}

void vx_state_reset(void) {
    vx_start.options = 0;
    vx_start.ini_path[0] = 0;
    vx_start.section[0] = 0;
    vx_start.prog_dir[0] = 0;
    vx_start.home_dir[0] = 0;
    vx_start.data_dir[0] = 0;
    vx_start.temp_dir[0] = 0;
    vx_start.ini_searched = 0;
    vx_start.ini_found = 0;
    vx_settings.log_trace = 0;
    vx_settings.log_errors = 0;
    vx_settings.break_on_error = 0;
    vx_settings.handle_count = 0;
    for (auto reset : subsystem_resets) reset();
    VXCrashFilterInstall();
    vx_locks_create();
    vx_errors_reset();
    vx_errors_ready = 1;
}

void vx_state_release(void) {
    vx_settings.log_trace = 0;
    vx_locks_delete();
    vx_errors_ready = 0;
}
