// Debugger output and the event log, unless the test seam captures them.
#include "platform/output.h"

#include <stdio.h>
#include <windows.h>

#include "platform/seam.h"

void plat_debug_output(const char *text) {
    if (seam_output_captured()) {
        seam_note_debug_output(text);
        return;
    }
    OutputDebugStringA(text);
}

void plat_stdout_flush(void) { fflush(stdout); }

void plat_stderr_write(const char *text, size_t size) {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    // A process with no standard error has a null handle here, and the text is dropped.
    if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(error, text, static_cast<DWORD>(size), &written, nullptr);
}

int plat_event_report(const char *source, uint16_t type, uint16_t category, uint32_t id,
                      const char *text, uint32_t *error) {
    *error = 0;
    // Zero or more from the seam is the final result; a negative value goes on to the real event
    // log.
    int seam = seam_event_report(source, type, category, id, text, error);
    if (seam >= 0) return seam;
    HANDLE log = RegisterEventSourceA(nullptr, source);
    // Unlike a failed report below, this return stores no Windows code in error.
    if (!log) return PLAT_EVENT_NO_SOURCE;
    const char *strings[] = {text};
    int result = PLAT_EVENT_OK;
    // The last error is read before the source is deregistered, since that call may overwrite it.
    if (!ReportEventA(log, type, category, id, nullptr, 1, 0, strings, nullptr)) {
        *error = GetLastError();
        result = PLAT_EVENT_FAILED;
    }
    DeregisterEventSource(log);
    return result;
}
