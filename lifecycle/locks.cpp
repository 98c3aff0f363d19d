/*
 * Holds the kernel's locks and creates or deletes the per-start group as a whole. The start-up and
 * provider locks stay out of that group, since process attach and detach handle them.
 */
#include "lifecycle/locks.h"

#include <string.h>

VXLock vx_startup_lock;
VXLock vx_provider_lock;
VXLock vx_thread_lock;
VXLock vx_errlist_lock;
VXLock vx_log_lock;
VXLock vx_console_lock;
VXLock vx_pool_lock;
VXLock vx_stats_lock;
VXLock vx_files_lock;
VXLock vx_locale_lock;

static VXLock *const per_start_locks[] = {
    &vx_thread_lock, &vx_errlist_lock, &vx_log_lock,   &vx_console_lock,
    &vx_pool_lock,   &vx_stats_lock,   &vx_files_lock, &vx_locale_lock,
};

void vx_lock_create(VXLock *lock) {
    plat_lock_init(&lock->mutex);
    lock->created = 1;
}

void vx_lock_delete(VXLock *lock) {
    if (lock->created) plat_lock_destroy(&lock->mutex);
    // Zeroing clears the created mark, so a repeated delete skips the destroy and vx_locks_create
    // can set the lock up again.
    memset(lock, 0, sizeof *lock);
}

void vx_locks_create(void) {
    for (VXLock *lock : per_start_locks)
        if (!lock->created) vx_lock_create(lock);
}

void vx_locks_delete(void) {
    for (VXLock *lock : per_start_locks) vx_lock_delete(lock);
}
