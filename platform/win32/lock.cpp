/*
 * Runs each lock operation on a critical section built inside the caller's PlatMutex, which must
 * be initialised before it is entered and destroyed only when no thread holds it.
 */
#include <windows.h>

#include "platform/platform.h"

// A smaller PlatMutex would let InitializeCriticalSection write past its end.
static_assert(sizeof(PlatMutex) == sizeof(CRITICAL_SECTION), "PlatMutex holds a critical section");
static_assert(alignof(PlatMutex) >= alignof(CRITICAL_SECTION),
              "PlatMutex holds a critical section");

static CRITICAL_SECTION *section(PlatMutex *m) {
    return reinterpret_cast<CRITICAL_SECTION *>(m->section);
}

void plat_lock_init(PlatMutex *m) { InitializeCriticalSection(section(m)); }
void plat_lock_destroy(PlatMutex *m) { DeleteCriticalSection(section(m)); }
void plat_lock_enter(PlatMutex *m) { EnterCriticalSection(section(m)); }
void plat_lock_leave(PlatMutex *m) { LeaveCriticalSection(section(m)); }
