// Debugger output goes to standard error and the event log is the system
// log, unless the test seam captures them.
#include "platform/output.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include "core/text.h"
#include "platform/seam.h"

void plat_stdout_flush(void) { fflush(stdout); }

void plat_debug_output(const char *text) {
    // Captured text stays in the seam's buffer and never reaches the descriptor.
    if (seam_output_captured()) {
        seam_note_debug_output(text);
        return;
    }
    size_t left = strlen(text);
    while (left > 0) {
        // One write may accept only part of the text, so the loop moves on by what was taken: 10
        // bytes with 4 accepted leaves 6. An interrupted call is repeated; other failures, or a
        // count of 0, drop the rest silently.
        ssize_t n = write(STDERR_FILENO, text, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

void plat_stderr_write(const char *text, size_t size) {
    // SIGPIPE is held back while writing, so that a pipe nobody reads any
    // more cannot end the process in place of the fault it is ending of; one
    // that this write raised is taken off again, one that was waiting before
    // stays.
    sigset_t pipe_signal, before, waiting;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigpending(&waiting);
    const bool was_waiting = sigismember(&waiting, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
    bool broken = false;
    while (size > 0) {
        ssize_t n = write(STDERR_FILENO, text, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            broken = n < 0 && errno == EPIPE;
            break;
        }
        text += n;
        size -= static_cast<size_t>(n);
    }
    if (broken && !was_waiting) {
        const struct timespec now = {0, 0};
        sigtimedwait(&pipe_signal, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

int plat_event_report(const char *source, uint16_t type, uint16_t category, uint32_t id,
                      const char *text, uint32_t *error) {
    *error = 0;
    int seam = seam_event_report(source, type, category, id, text, error);
    // A result of 0 or more is final, with *error already set on failure; -1 passes the event on
    // to the system log.
    if (seam >= 0) return seam;
    int priority = type == PLAT_EVENT_ERROR ? LOG_ERR : LOG_WARNING;
    openlog(source, LOG_PID, LOG_USER);
    // The text is an argument and not the format, so percent signs in it are logged as they stand.
    syslog(priority, "event 0x%08lX category %u: %s", static_cast<unsigned long>(id),
           static_cast<unsigned>(category), text);
    closelog();
    return PLAT_EVENT_OK;
}
