// The kernel's error log: a ring of the newest error records.
#pragma once

#include "core/lock.h"
#include "vxrt.h"

struct VXErrorLog {
    uint16_t mode;  // non-zero while open; VXERRLOG_LOCKED: it has a lock of its own
    uint16_t capacity;
    uint16_t head;  // slot of the next record
    uint16_t tail;  // slot of the oldest record, VXERRLOG_EMPTY while empty
    VXErrorRecord records[VXERRLOG_CAPACITY];
    VXLock lock;
};

extern VXErrorLog vx_error_log;
// Guards opening and closing the error log and the threads' links to it;
// created by the state reset.
extern VXLock vx_errlist_lock;

// Adds a record to the calling thread's error log (nothing when it has none).
void vx_error_log_add(int32_t code, const char *detail, uint16_t flags, uint16_t language);
// Number of records held.
uint16_t vx_error_log_count(const VXErrorLog *log);
