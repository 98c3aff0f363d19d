// Thread error states and the thread table.  The table is searched by thread
// id with the found entry moved to the front; threads without an entry share
// the start-up thread's state.
#include <stdio.h>
#include <string.h>

#include <atomic>

#include "core/lock.h"
#include "errors/errors.h"
#include "platform/platform.h"

VXLock vx_thread_lock;

uint32_t vx_errors_ready;
uint32_t vx_ui_available;

namespace {

constexpr int kThreadTableSize = 8;

struct ThreadEntry {
    uint32_t thread;
    VXThreadState *state;
};

VXThreadState startup_record;
ThreadEntry table[kThreadTableSize];
int table_count;

}  // namespace

VXThreadState *vx_thread_state(void) {
    if (!vx_errors_ready) return &startup_record;
    uint32_t me = plat_thread_id();
    VXLockGuard guard(vx_thread_lock);
    for (int i = 0; i < table_count; ++i) {
        if (table[i].thread != me) continue;
        ThreadEntry found = table[i];
        memmove(&table[1], &table[0], sizeof table[0] * i);
        table[0] = found;
        return found.state;
    }
    return &startup_record;
}

void vx_errors_reset(void) {
    VXLockGuard guard(vx_thread_lock);
    memset(&startup_record, 0, sizeof startup_record);
    table[0] = {plat_thread_id(), &startup_record};
    table_count = 1;
    vx_ui_available = 0;
}

static thread_local uint16_t quiet_depth;

void vx_quiet_begin(void) { ++quiet_depth; }
void vx_quiet_end(void) { --quiet_depth; }
bool vx_quiet(void) { return quiet_depth != 0; }

void VXErrorSuppress(void) { std::atomic_ref<uint16_t>(vx_thread_state()->suppress).fetch_add(1); }

void VXErrorResume(void) { std::atomic_ref<uint16_t>(vx_thread_state()->suppress).fetch_sub(1); }

void VXThreadIdText(char *buffer) {
    snprintf(buffer, 30, "#%lu", static_cast<unsigned long>(plat_thread_id()));
}
