// The test seam's capture of debugger output and event reports, shared by
// the platform layers: plain C++, no system call.
#include <string.h>

#include <atomic>
#include <thread>

#include "core/text.h"
#include "platform/output.h"
#include "platform/seam.h"

// A spin lock, since std::mutex would tie the library to the C++ runtime
// (its lock throws); what it guards is a few copies.
static std::atomic_flag seam_busy = ATOMIC_FLAG_INIT;

namespace {
struct SeamHold {
    SeamHold() {
        while (seam_busy.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
    }
    ~SeamHold() { seam_busy.clear(std::memory_order_release); }
};
}  // namespace

static int capturing;
static char debug_text[64 * 1024];
static size_t debug_length;
static SeamEvent events[16];
static int event_count;

void seam_capture_output(int on) {
    SeamHold hold;
    capturing = on;
    debug_text[0] = 0;
    debug_length = 0;
    event_count = 0;
}

int seam_output_captured(void) {
    SeamHold hold;
    return capturing;
}

const char *seam_debug_output(void) { return debug_text; }

void seam_note_debug_output(const char *text) {
    SeamHold hold;
    size_t n = strnlen(text, sizeof debug_text - 1 - debug_length);
    memcpy(debug_text + debug_length, text, n);
    debug_length += n;
    debug_text[debug_length] = 0;
}

int seam_event_count(void) {
    SeamHold hold;
    return event_count;
}

const SeamEvent *seam_event(int index) {
    SeamHold hold;
    return index >= 0 && index < event_count && index < 16 ? &events[index] : nullptr;
}

static void note_event(const char *source, uint16_t type, uint16_t category, uint32_t id,
                       const char *text) {
    SeamHold hold;
    if (event_count < 16) {
        SeamEvent &e = events[event_count];
        vx_copy(e.source, source);
        e.type = type;
        e.category = category;
        e.id = id;
        vx_copy(e.text, text);
    }
    ++event_count;
}

int seam_event_report(const char *source, uint16_t type, uint16_t category, uint32_t id,
                      const char *text, uint32_t *error) {
    if (int failure = seam_take(SEAM_EVENT)) {
        *error = static_cast<uint32_t>(failure);
        return PLAT_EVENT_FAILED;
    }
    if (!seam_output_captured()) return -1;
    note_event(source, type, category, id, text);
    return PLAT_EVENT_OK;
}
