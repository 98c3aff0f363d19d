// VXShutdown: one call per VXStartup; the call that matches the outermost
// start-up stops the modules and takes the kernel's parts down.
#include "config/datadir.h"
#include "core/kernel.h"
#include "core/lock.h"
#include "lifecycle/modules.h"
#include "lifecycle/state.h"
#include "report/log.h"

static void report(int32_t code) {
    char caption[80] = "";
    if (const VXTextList *list = VXCurrentTextList())
        VXTextListEntry(list, VXTEXT_CAPTION, caption, sizeof caption);
    VXAppError(caption[0] ? caption : "Application error", code);
}

void VXShutdown(int32_t code) {
    // Before the lock, so that a kernel that is not started costs nothing.
    if (!vx_attached || vx_start_count().load() == 0) return;
    VXLockGuard guard(vx_startup_lock);
    if (vx_start.start_count == 0) return;  // another thread got here first
    if (code < 0) report(code);
    if (vx_start.start_count == 1) vx_modules_call(1, false);
    if (--vx_start_count() > 0) return;

    VXLocaleShutdown();
    vx_log_stop_console();
    vx_datadir_release();
    VXMemShutdown();
    VXLogClose();
    VXErrorLogClose();
    vx_state_release();
    vx_start.language = 0;
}
