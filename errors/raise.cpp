// Raising errors: record, log line, debugger break.  A raise never fails and
// never allocates; every text is built in a fixed buffer.
#include <string.h>

#include <atomic>

#include "core/kernel.h"
#include "core/lock.h"
#include "errors/errors.h"
#include "errors/messages.h"
#include "platform/platform.h"

void (*vx_log_line_hook)(const char *text);
void (*vx_error_record_hook)(int32_t code, const char *detail, uint16_t flags, uint16_t language);
void (*vx_fatal_hook)(const char *text);

void vx_log_line(const char *text) {
    if (vx_log_line_hook) vx_log_line_hook(text);
}

void vx_fatal(const char *text) {
    if (vx_fatal_hook) vx_fatal_hook(text);
    plat_exit_process(1);
}

void VXErrorFormat(char *buffer, uint16_t size, int32_t code, int32_t origin, const char *detail,
                   uint16_t language) {
    if (size == 0) return;
    size_t room = size - 1u, n = 0;
    auto put = [&](char c) {
        if (n < room) buffer[n++] = c;
    };
    if (!origin) put('>');
    put('>');
    put(' ');
    char message[VX_MESSAGE_SIZE];
    vx_error_text_copy(message, sizeof message, code, language);
    for (const char *m = message; *m && n < room; ++m) put(*m);
    if (detail && *detail && room - n >= 2) {
        put(' ');
        put('(');
        while (*detail && n < room) put(*detail++);
        put(')');
    }
    buffer[n] = 0;
}

int32_t VXErrorRaiseEx(int32_t code, const char *detail, uint16_t flags, uint16_t language) {
    if (!vx_errors_ready || vx_quiet()) return code;
    VXThreadState *state = vx_thread_state();
    std::atomic_ref<int32_t> last_code(state->last_code);
    if (std::atomic_ref<uint16_t>(state->suppress).load() != 0) return code;
    bool origin = flags & VXERR_ORIGIN;
    // A consequence that only repeats the last code is not reported twice.
    if (!origin && code == last_code.load() && (!detail || !*detail)) return code;

    // What the raise itself meets (a log line that cannot be written) is
    // not raised again.
    vx_quiet_begin();
    if (vx_error_record_hook) vx_error_record_hook(code, detail, flags, language);
    if (vx_settings.log_errors) {
        char line[400];
        VXErrorFormat(line, 399, code, origin, detail, language);
        strcat(line, "\n");
        vx_log_line(line);
    }
    vx_quiet_end();

    if (vx_settings.break_on_error) plat_break();
    last_code.store(code);
    return code;
}

int32_t VXErrorRaise(int32_t code, const char *detail, uint16_t flags) {
    return VXErrorRaiseEx(code, detail, flags, 0);
}
