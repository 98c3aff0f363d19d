// The error ring.  Its invariants, checked by assertions in builds without
// NDEBUG as each record is added:
// - While open, the ring has VXERRLOG_CAPACITY slots; head, the slot of the
//   next record, is below the capacity.
// - tail is VXERRLOG_EMPTY while the ring holds nothing, else the slot of the
//   oldest record.  The records run from tail to head - 1, modulo the
//   capacity; tail equals head when the ring is full, and each new record
//   then overwrites the oldest.
// - In a ring with its own lock (VXERRLOG_LOCKED), records follow one
//   another in the order of their sequence numbers, each one past the one
//   before.
#include "report/error_log.h"

#include <assert.h>
#include <string.h>

#include <atomic>

#include "core/kernel.h"
#include "errors/errors.h"

VXLock vx_errlist_lock;

VXErrorLog vx_error_log;

// Process-wide: not reset by start-up, so sequence numbers never repeat.
static std::atomic<uint32_t> next_sequence{1};

#ifndef NDEBUG
static void check_ring(const VXErrorLog *log) {
    assert(log->capacity == VXERRLOG_CAPACITY);
    assert(log->head < log->capacity);
    assert(log->tail == VXERRLOG_EMPTY || log->tail < log->capacity);
}

// After a record was added at the slot before head.
static void check_newest(const VXErrorLog *log) {
    check_ring(log);
    assert(log->tail != VXERRLOG_EMPTY);
    const uint16_t newest = static_cast<uint16_t>((log->head + log->capacity - 1) % log->capacity);
    if (!(log->mode & VXERRLOG_LOCKED) || newest == log->tail) return;
    const uint16_t before = static_cast<uint16_t>((newest + log->capacity - 1) % log->capacity);
    // Sequence numbers wrap at 2^32.
    assert(static_cast<int32_t>(log->records[newest].sequence - log->records[before].sequence) > 0);
}
#else
static void check_ring(const VXErrorLog *) {}
static void check_newest(const VXErrorLog *) {}
#endif

uint16_t vx_error_log_count(const VXErrorLog *log) {
    if (log->tail == VXERRLOG_EMPTY) return 0;
    // tail < capacity and head <= capacity: both differences fit.
    if (log->tail < log->head) return static_cast<uint16_t>(log->head - log->tail);
    return static_cast<uint16_t>(log->capacity - log->tail + log->head);
}

int32_t VXErrorLogOpen(uint16_t mode) {
    VXLockGuard list(vx_errlist_lock);
    VXErrorLog *log = &vx_error_log;
    vx_lock_delete(&log->lock);
    // Only the slots written since the last clearing can hold anything: the
    // records fill the ring from slot 0, so they are those below head until
    // the ring has wrapped (tail no longer below head), and then all of them.
    // A head or tail out of range clears every slot.
    const bool wrapped = log->tail != VXERRLOG_EMPTY && log->tail >= log->head;
    const size_t written = wrapped || log->head > VXERRLOG_CAPACITY ? VXERRLOG_CAPACITY : log->head;
    memset(log->records, 0, written * sizeof log->records[0]);
    log->head = 0;
    log->capacity = VXERRLOG_CAPACITY;
    log->tail = VXERRLOG_EMPTY;
    if (mode & VXERRLOG_LOCKED) vx_lock_create(&log->lock);
    log->mode = mode ? mode : 1;
    vx_thread_state()->log = log;
    return 0;
}

void VXErrorLogClose(void) {
    VXLockGuard list(vx_errlist_lock);
    vx_thread_state()->log = nullptr;
    vx_lock_delete(&vx_error_log.lock);
    vx_error_log.mode = 0;
}

void vx_error_log_add(int32_t code, const char *detail, uint16_t flags, uint16_t language) {
    // The text needs a message lookup, which takes the start-up lock; no
    // error-log lock may be held while it is requested.
    char text[400];
    VXErrorFormat(text, sizeof text, code, flags & VXERR_ORIGIN, detail, language);

    VXThreadState *state = vx_thread_state();
    VXErrorLog *log;
    uint32_t sequence;
    {
        VXLockGuard list(vx_errlist_lock);
        log = state->log;
        if (!log || !log->mode) return;
        if (log->mode & VXERRLOG_LOCKED) vx_lock_enter(&log->lock);
        sequence = next_sequence++;
    }

    check_ring(log);
    VXErrorRecord *rec = &log->records[log->head];
    if (log->head == log->tail)
        log->tail = static_cast<uint16_t>((log->tail + 1) % log->capacity);
    else if (log->tail == VXERRLOG_EMPTY)
        log->tail = log->head;
    log->head = static_cast<uint16_t>((log->head + 1) % log->capacity);

    VXTime now;
    VXDate today;
    VXTimeNow(&now);
    VXDateToday(&today);
    rec->code = code;
    rec->sequence = sequence;
    rec->flags = flags;
    rec->hour = now.hour;
    rec->minute = now.minute;
    rec->second = now.second;
    rec->day = today.day;
    rec->month = today.month;
    rec->year = today.year;
    VXThreadIdText(rec->thread);
    vx_copy(rec->text, text);
    vx_copy(rec->detail, detail);

    check_newest(log);
    if (log->mode & VXERRLOG_LOCKED) vx_lock_leave(&log->lock);
}

const char *VXErrorChainText(uint16_t mode, uint16_t n) {
    VXThreadState *state = vx_thread_state();
    VXErrorLog *log = state->log ? state->log : &vx_error_log;
    if (!log->mode) return nullptr;
    VXLockGuard own(log->lock);
    uint16_t held = vx_error_log_count(log);
    for (uint16_t i = 0; i < held; ++i) {
        const VXErrorRecord *rec =
            &log->records[(log->head + log->capacity - 1 - i) % log->capacity];
        if (i == n) return rec->text;
        if (mode == 0 && (rec->flags & VXERR_ORIGIN)) break;
    }
    return nullptr;
}
