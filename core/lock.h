// Kernel lock objects: a created flag and a recursive lock.  A lock that has
// not been created (before the first start-up, after the final shutdown) is
// passed over by VXLockGuard, so code that may run then needs no special case.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

struct VXLock {
    uint32_t created;
    PlatMutex mutex;
};

void vx_lock_create(VXLock *lock);
// Deletes the lock and zeroes the whole object, so it reads as never created.
void vx_lock_delete(VXLock *lock);
inline void vx_lock_enter(VXLock *lock) { plat_lock_enter(&lock->mutex); }
inline void vx_lock_leave(VXLock *lock) { plat_lock_leave(&lock->mutex); }
// A section that cannot enter the lock again, taken without an atomic
// operation where the lock is biased to the calling thread: the token that
// vx_lock_leave_short takes; null (and not entered) otherwise, or when the
// lock has not been created.
inline uint8_t *vx_lock_enter_short(VXLock *lock) { return plat_lock_enter_short(&lock->mutex); }
inline void vx_lock_leave_short(uint8_t *token) { plat_lock_leave_short(token); }

class VXLockGuard {
public:
    explicit VXLockGuard(VXLock &lock) : lock_(lock.created ? &lock : nullptr) {
        if (lock_) vx_lock_enter(lock_);
    }
    ~VXLockGuard() {
        if (lock_) vx_lock_leave(lock_);
    }
    VXLockGuard(const VXLockGuard &) = delete;
    VXLockGuard &operator=(const VXLockGuard &) = delete;

private:
    VXLock *lock_;
};

// Process-wide, created at process attach: it serialises start-up, shutdown,
// the module list, API trace output and every message text lookup.
extern VXLock vx_startup_lock;
