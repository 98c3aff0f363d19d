// Recursive locks on Windows: a critical section.  It is kept as storage of
// its size, so that the kernel's headers need no system header; lock.cpp
// checks that the two agree.
#pragma once

struct PlatMutex {
    alignas(void *) unsigned char section[sizeof(void *) == 8 ? 40 : 24];
};

void plat_lock_enter(PlatMutex *m);
void plat_lock_leave(PlatMutex *m);

// Windows does not tell whether a process has a single thread (the system
// starts threads of its own in any process), so every caller takes the path
// that is safe with many.
inline bool plat_one_thread(void) { return false; }

// A critical section has no bias to a thread: short sections take the lock
// as every other section does.
inline uint8_t *plat_lock_enter_short(PlatMutex *) { return nullptr; }
inline void plat_lock_leave_short(uint8_t *) {}
