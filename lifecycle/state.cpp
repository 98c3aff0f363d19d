// The kernel's global state, and its reset at the outermost start-up and
// release at the final shutdown.
#include "charset/charset.h"
#include "config/datadir.h"
#include "config/ini.h"
#include "errors/errors.h"
#include "errors/log.h"
#include "errors/messages.h"
#include "lifecycle/kernel.h"
#include "lifecycle/locks.h"
#include "memory/alloc.h"
#include "time/clock.h"

VXStartState vx_start;
VXSettings vx_settings;

const VXStartState *VXStartupState(void) { return &vx_start; }
const VXSettings *VXKernelSettings(void) { return &vx_settings; }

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
    vx_config_reset();
    vx_datadir_reset();
    vx_log_reset();
    vx_settings.log_trace = 0;
    vx_settings.log_errors = 0;
    vx_settings.break_on_error = 0;
    vx_settings.handle_count = 0;
    vx_messages_reset();
    vx_mem_reset();
    vx_time_reset();
    vx_oem_charset = VXCHARSET_ANSI;
    vx_locks_create();
    vx_errors_reset();
    vx_errors_ready = 1;
}

void vx_state_release(void) {
    vx_settings.log_trace = 0;
    vx_locks_delete();
    vx_errors_ready = 0;
}
