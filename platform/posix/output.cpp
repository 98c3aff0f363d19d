// Debugger output goes to standard error and the event log is the system
// log, unless the test seam captures them.
#include "platform/output.h"

#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <syslog.h>
#include <unistd.h>

#include "core/text.h"
#include "platform/seam.h"

void plat_stdout_flush(void) { fflush(stdout); }

void plat_debug_output(const char *text) {
    if (seam_output_captured()) {
        seam_note_debug_output(text);
        return;
    }
    size_t left = strlen(text);
    while (left > 0) {
        ssize_t n = write(STDERR_FILENO, text, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

int plat_event_report(const char *source, uint16_t type, uint16_t category, uint32_t id,
                      const char *text, uint32_t *error) {
    *error = 0;
    if (uint32_t failure = seam_take_event_failure()) {
        *error = failure;
        return PLAT_EVENT_FAILED;
    }
    if (seam_output_captured()) {
        seam_note_event(source, type, category, id, text);
        return PLAT_EVENT_OK;
    }
    int priority = type == PLAT_EVENT_ERROR ? LOG_ERR : LOG_WARNING;
    openlog(source, LOG_PID, LOG_USER);
    syslog(priority, "event 0x%08lX category %u: %s", static_cast<unsigned long>(id),
           static_cast<unsigned>(category), text);
    closelog();
    return PLAT_EVENT_OK;
}

// Test seam for the output above.

static pthread_mutex_t seam_lock = PTHREAD_MUTEX_INITIALIZER;
static int capturing;
static char debug_text[64 * 1024];
static size_t debug_length;
static SeamEvent events[16];
static int event_count;
static uint32_t event_failure;

void seam_capture_output(int on) {
    pthread_mutex_lock(&seam_lock);
    capturing = on;
    debug_text[0] = 0;
    debug_length = 0;
    event_count = 0;
    pthread_mutex_unlock(&seam_lock);
}

int seam_output_captured(void) {
    pthread_mutex_lock(&seam_lock);
    int on = capturing;
    pthread_mutex_unlock(&seam_lock);
    return on;
}

const char *seam_debug_output(void) { return debug_text; }

void seam_note_debug_output(const char *text) {
    pthread_mutex_lock(&seam_lock);
    size_t n = strnlen(text, sizeof debug_text - 1 - debug_length);
    memcpy(debug_text + debug_length, text, n);
    debug_length += n;
    debug_text[debug_length] = 0;
    pthread_mutex_unlock(&seam_lock);
}

int seam_event_count(void) {
    pthread_mutex_lock(&seam_lock);
    int n = event_count;
    pthread_mutex_unlock(&seam_lock);
    return n;
}

const SeamEvent *seam_event(int index) {
    pthread_mutex_lock(&seam_lock);
    const SeamEvent *event =
        index >= 0 && index < event_count && index < 16 ? &events[index] : nullptr;
    pthread_mutex_unlock(&seam_lock);
    return event;
}

void seam_note_event(const char *source, uint16_t type, uint16_t category, uint32_t id,
                     const char *text) {
    pthread_mutex_lock(&seam_lock);
    if (event_count < 16) {
        SeamEvent &e = events[event_count];
        vx_copy(e.source, source);
        e.type = type;
        e.category = category;
        e.id = id;
        vx_copy(e.text, text);
    }
    ++event_count;
    pthread_mutex_unlock(&seam_lock);
}

void seam_fail_event(uint32_t error) {
    pthread_mutex_lock(&seam_lock);
    event_failure = error;
    pthread_mutex_unlock(&seam_lock);
}

uint32_t seam_take_event_failure(void) {
    pthread_mutex_lock(&seam_lock);
    uint32_t error = event_failure;
    event_failure = 0;
    pthread_mutex_unlock(&seam_lock);
    return error;
}
