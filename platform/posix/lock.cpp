#include "platform/platform.h"

void plat_lock_init(PlatMutex *m) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(m, &attr);
    pthread_mutexattr_destroy(&attr);
}

void plat_lock_destroy(PlatMutex *m) { pthread_mutex_destroy(m); }
void plat_lock_enter(PlatMutex *m) { pthread_mutex_lock(m); }
void plat_lock_leave(PlatMutex *m) { pthread_mutex_unlock(m); }
