// The fast paths of the recursive lock, inline since the kernel takes its
// locks around a few instructions: entering a lock the thread already holds
// or a free one, and leaving it.  Entering and leaving a free lock cost one
// atomic operation each, and none while the C library knows of no second
// thread (threads come from pthread_create; a thread started later sees the
// lock's state through its creation).  Waiting and waking are in lock.cpp.
#pragma once

#include <sys/single_threaded.h>

#include <atomic>

enum : uint32_t { PLAT_LOCK_FREE = 0, PLAT_LOCK_HELD = 1, PLAT_LOCK_WAITED = 2 };

// Takes a lock that another thread holds: spins briefly, then sleeps.
void plat_lock_wait(PlatMutex *m);
// Wakes one thread that sleeps in plat_lock_wait.
void plat_lock_wake(PlatMutex *m);

// True while the process has a single thread (glibc's flag, which
// pthread_create clears before the new thread runs).
inline bool plat_one_thread(void) { return __libc_single_threaded; }

inline void plat_lock_enter(PlatMutex *m) {
    // The thread pointer, which glibc's pthread_self also returns.
    const uintptr_t me = reinterpret_cast<uintptr_t>(__builtin_thread_pointer());
    std::atomic_ref<uintptr_t> owner(m->owner);
    if (owner.load(std::memory_order_relaxed) == me) {
        ++m->depth;
        return;
    }
    std::atomic_ref<uint32_t> state(m->state);
    uint32_t expected = PLAT_LOCK_FREE;
    if (plat_one_thread())
        state.store(PLAT_LOCK_HELD, std::memory_order_relaxed);
    else if (!state.compare_exchange_strong(expected, PLAT_LOCK_HELD, std::memory_order_acquire,
                                            std::memory_order_relaxed))
        plat_lock_wait(m);
    owner.store(me, std::memory_order_relaxed);
    m->depth = 1;
}

inline void plat_lock_leave(PlatMutex *m) {
    if (--m->depth != 0) return;
    std::atomic_ref<uintptr_t>(m->owner).store(0, std::memory_order_relaxed);
    std::atomic_ref<uint32_t> state(m->state);
    if (plat_one_thread())
        state.store(PLAT_LOCK_FREE, std::memory_order_relaxed);
    else if (state.exchange(PLAT_LOCK_FREE, std::memory_order_release) == PLAT_LOCK_WAITED)
        plat_lock_wake(m);
}
