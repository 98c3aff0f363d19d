// The fast paths of the recursive lock, inline since the kernel takes its
// locks around a few instructions: entering a lock the thread already holds
// or a free one, and leaving it.  Waiting, waking and the bias are in
// lock.cpp.
//
// Entering and leaving a free lock cost one atomic operation each, and none
// while the C library knows of no second thread (threads come from
// pthread_create; a thread started later sees the lock's state through its
// creation).  A lock that one thread has taken many times in a row with no
// other thread in between is biased to that thread: it then enters and
// leaves with plain stores, announcing itself in `inside` and reading the
// bias again after that.  Another thread that wants the lock takes the lock
// word as usual, withdraws the bias, makes every thread of the process pass
// a full memory barrier (membarrier) and waits until `inside` is 0: the
// biased thread has then either left, or it sees the bias gone and takes the
// lock word like any other thread.  A withdrawn bias is never granted again
// (until the lock is made anew): the thread that lost it may have read the
// bias just before and still write `inside` later, which would wipe out the
// announcement of a thread biased after it.
//
// Builds without NDEBUG check the states the fields below describe: a lock
// is entered anew only without an owner or entries, and left only by its
// owner, through the bias only while announced.
#pragma once

#include <assert.h>
#include <sys/single_threaded.h>

#include <atomic>

struct PlatMutex {
    uint32_t state;    // 0 free, 1 held, 2 held and maybe waited for
    uint32_t depth;    // how often the owner has entered
    uintptr_t owner;   // the owning thread, 0 while free
    uintptr_t biased;  // the thread the lock is biased to, 0 none yet, PLAT_LOCK_WITHDRAWN
    uint32_t inside;   // 1 while the biased thread enters or holds it through the bias
    uint32_t by_bias;  // 1 while the owner holds it through the bias
    uintptr_t last;    // the thread that took the lock word last
    uint32_t run;      // how often in a row `last` took it, up to the bias
};

enum : uint32_t { PLAT_LOCK_FREE = 0, PLAT_LOCK_HELD = 1, PLAT_LOCK_WAITED = 2 };

// Takings of the lock word in a row by one thread that bias the lock to it.
constexpr uint32_t PLAT_LOCK_BIAS_RUN = 4096;
// `biased` once a bias has been withdrawn: no thread pointer is 1.
constexpr uintptr_t PLAT_LOCK_WITHDRAWN = 1;

// Takes a lock that another thread holds: spins briefly, then sleeps.
void plat_lock_wait(PlatMutex *m);
// Wakes one thread that sleeps in plat_lock_wait.
void plat_lock_wake(PlatMutex *m);
// Called with the lock word taken by a thread other than the last one:
// withdraws a bias to another thread and starts the new run.
void plat_lock_new_run(PlatMutex *m, uintptr_t me);
// Biases the lock to the calling thread, which holds the lock word, where
// the lock has had no bias yet and the system can withdraw one.
void plat_lock_bias(PlatMutex *m, uintptr_t me);

// True while the process has a single thread (glibc's flag, which
// pthread_create clears before the new thread runs).
inline bool plat_one_thread(void) { return __libc_single_threaded; }

// The thread pointer, which glibc's pthread_self also returns.
inline uintptr_t plat_lock_self(void) {
    return reinterpret_cast<uintptr_t>(__builtin_thread_pointer());
}

// Announces the calling thread, to which the lock is biased, in `inside`;
// false when the bias has been withdrawn meanwhile.
inline bool plat_lock_announce(PlatMutex *m, uintptr_t me) {
    std::atomic_ref<uint32_t> inside(m->inside);
    inside.store(1, std::memory_order_relaxed);
    // Only the compiler must keep the store before the load: the thread that
    // withdraws the bias orders them for the processor with membarrier.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (std::atomic_ref<uintptr_t>(m->biased).load(std::memory_order_relaxed) == me) return true;
    inside.store(0, std::memory_order_relaxed);
    return false;
}

// For a section that cannot enter the lock again: enters it through its bias
// to the calling thread without an atomic operation and without recording
// an owner; false when the lock is not biased to the thread or the thread
// holds it already.  plat_lock_leave_short leaves it.
inline bool plat_lock_enter_short(PlatMutex *m) {
    const uintptr_t me = plat_lock_self();
    return std::atomic_ref<uintptr_t>(m->biased).load(std::memory_order_relaxed) == me &&
           std::atomic_ref<uintptr_t>(m->owner).load(std::memory_order_relaxed) != me &&
           plat_lock_announce(m, me);
}

inline void plat_lock_leave_short(PlatMutex *m) {
    assert(std::atomic_ref<uint32_t>(m->inside).load(std::memory_order_relaxed) == 1);
    std::atomic_ref<uint32_t>(m->inside).store(0, std::memory_order_release);
}

inline void plat_lock_enter(PlatMutex *m) {
    const uintptr_t me = plat_lock_self();
    std::atomic_ref<uintptr_t> owner(m->owner);
    if (owner.load(std::memory_order_relaxed) == me) {
        assert(m->depth > 0);
        ++m->depth;
        return;
    }
    std::atomic_ref<uint32_t> state(m->state);
    if (plat_one_thread()) {
        state.store(PLAT_LOCK_HELD, std::memory_order_relaxed);
    } else if (std::atomic_ref<uintptr_t>(m->biased).load(std::memory_order_relaxed) == me &&
               plat_lock_announce(m, me)) {
        m->by_bias = 1;
    } else {
        uint32_t expected = PLAT_LOCK_FREE;
        if (!state.compare_exchange_strong(expected, PLAT_LOCK_HELD, std::memory_order_acquire,
                                           std::memory_order_relaxed))
            plat_lock_wait(m);
        if (m->last != me)
            plat_lock_new_run(m, me);
        else if (++m->run == PLAT_LOCK_BIAS_RUN)
            plat_lock_bias(m, me);
    }
    assert(owner.load(std::memory_order_relaxed) == 0 && m->depth == 0);
    owner.store(me, std::memory_order_relaxed);
    m->depth = 1;
}

inline void plat_lock_leave(PlatMutex *m) {
    assert(std::atomic_ref<uintptr_t>(m->owner).load(std::memory_order_relaxed) ==
               plat_lock_self() &&
           m->depth > 0);
    if (--m->depth != 0) return;
    std::atomic_ref<uintptr_t>(m->owner).store(0, std::memory_order_relaxed);
    if (m->by_bias) {
        assert(std::atomic_ref<uint32_t>(m->inside).load(std::memory_order_relaxed) == 1);
        m->by_bias = 0;
        std::atomic_ref<uint32_t>(m->inside).store(0, std::memory_order_release);
        return;
    }
    std::atomic_ref<uint32_t> state(m->state);
    assert(state.load(std::memory_order_relaxed) != PLAT_LOCK_FREE);
    if (plat_one_thread())
        state.store(PLAT_LOCK_FREE, std::memory_order_relaxed);
    else if (state.exchange(PLAT_LOCK_FREE, std::memory_order_release) == PLAT_LOCK_WAITED)
        plat_lock_wake(m);
}
