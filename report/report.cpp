// Reports of errors to the log and the user, and the fatal error path.
#include <stdio.h>

#include <atomic>

#include "core/kernel.h"
#include "core/lock.h"
#include "errors/errors.h"
#include "errors/messages.h"
#include "platform/platform.h"
#include "platform/ui.h"
#include "report/error_log.h"

// The layers below reach the report through the hooks of errors/errors.h,
// set as the library loads, so that they hold before anything can raise.
__attribute__((constructor)) static void report_hooks_install(void) {
    vx_log_line_hook = VXLogPrint;
    vx_error_record_hook = vx_error_log_add;
    vx_fatal_hook = VXFatal;
}

static const uint32_t kErrorBoxStyle = PLAT_MB_TASKMODAL | PLAT_MB_ICONWARNING;

// The error dialog, or a message box when the dialog shows nothing.
static void show(const char *text, int32_t offer_details) {
    if (!VXErrorDialog(text, offer_details)) plat_message_box(text, vx_start.title, kErrorBoxStyle);
}

void VXErrorUiSet(int32_t available) { vx_ui_available = available != 0; }

void VXErrorShow(const char *text, int32_t code) {
    if (!vx_ui_available) return;
    char shown[512];
    if (code != 0) {
        char message[VX_MESSAGE_SIZE];
        snprintf(shown, sizeof shown, "%s -- %s", text,
                 vx_error_text_copy(message, sizeof message, code, 0));
    } else {
        vx_copy(shown, text);
    }
    show(shown, code < 0);
}

void VXErrorReport(const char *caption, int32_t code) {
    char line[256], message[VX_MESSAGE_SIZE];
    const char *text = code != 0 ? VXErrorChainText(0, 0) : nullptr;
    if (!text) text = vx_error_text_copy(message, sizeof message, code, 0);
    snprintf(line, sizeof line, "%s: %s -- %.200s\n", vx_start.program, caption, text);
    VXLogPrint(line);
    if (code == 0) return;
    for (uint16_t n = 1;; ++n) {
        const char *older = VXErrorChainText(0, n);
        if (!older) break;
        snprintf(line, sizeof line, "%.250s\n", older);
        VXLogPrint(line);
    }
}

void VXAppError(const char *caption, int32_t code) {
    vx_quiet_begin();
    if (vx_ui_available) VXErrorShow(caption, code);
    VXErrorReport(caption, code);
    vx_quiet_end();
}

void VXFatal(const char *text) {
    static std::atomic<int> handling{0};
    if (handling.exchange(1)) plat_exit_thread(1);
    vx_start_count() = 1;

    char line[200];
    snprintf(line, sizeof line, "%s: %s\n", vx_start.program, text ? text : "");
    vx_settings.log_errors = 0;
    // No lock: the fatal path may run while another kernel lock is held.
    VXLogWrite(VXLW_CONSOLE | VXLW_NOLOCK | VXLW_EACHLINE, line);

    if (vx_ui_available) {
        char shown[512], message[VX_MESSAGE_SIZE];
        snprintf(shown, sizeof shown, "%s -- %s", line,
                 vx_error_text_copy(message, sizeof message, VXERR_FATAL, 0));
        show(shown, 1);
    }
    plat_exit_process(1);
}
