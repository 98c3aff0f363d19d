#include "core/lock.h"

#include <string.h>

VXLock vx_startup_lock;

void vx_lock_create(VXLock *lock) {
    plat_lock_init(&lock->mutex);
    lock->created = 1;
}

// A lock that was never created, or deleted, is all zero bytes already.
void vx_lock_delete(VXLock *lock) {
    if (!lock->created) return;
    plat_lock_destroy(&lock->mutex);
    memset(lock, 0, sizeof *lock);
}
