// Recursive locks over a futex: the slow paths of platform/posix/lock.h.  A
// thread that finds the lock held spins before it sleeps, long enough for
// the kernel's short sections with several threads ahead of it.  The lock is never handed to a
// waiter: whoever finds the held bit clear takes it, the thread that just left it too, while its
// cache still holds what the section touched.
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/platform.h"

namespace {

// Pauses a waiter spends spinning before it sleeps, and the longest pause
// between two looks at the lock word.
constexpr int kSpinPauses = 20000;
constexpr int kMaxPause = 1024;

void futex(uint32_t *word, int op, uint32_t value) {
    syscall(SYS_futex, word, op | FUTEX_PRIVATE_FLAG, value, nullptr, nullptr, 0);
}

void cpu_pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

void plat_lock_init(PlatMutex *m) { *m = PlatMutex{}; }
void plat_lock_destroy(PlatMutex *m) { *m = PlatMutex{}; }

void plat_lock_wait(PlatMutex *m) {
    std::atomic_ref<uint32_t> state(m->state);
    // Between looks at the word a waiter pauses twice as long each time, up
    // to a bound: the fewer looks, the longer the holder keeps the word's
    // cache line and may take the lock again with it.
    int pause = 1;
    for (int spent = 0; spent < kSpinPauses; spent += pause) {
        uint32_t word = state.load(std::memory_order_relaxed);
        if (!(word & PLAT_LOCK_HELD) &&
            state.compare_exchange_weak(word, word | PLAT_LOCK_HELD, std::memory_order_acquire,
                                        std::memory_order_relaxed))
            return;
        for (int i = 0; i < pause; ++i) cpu_pause();
        if (pause < kMaxPause) pause *= 2;
    }
    // Counted among the sleepers until it takes the lock, so that every
    // leaving meanwhile wakes one of them.  The futex sleeps only while the
    // word is still what was read, so a leaving in between is not missed.
    uint32_t word =
        state.fetch_add(PLAT_LOCK_SLEEPER, std::memory_order_relaxed) + PLAT_LOCK_SLEEPER;
    for (;;) {
        if (!(word & PLAT_LOCK_HELD)) {
            if (state.compare_exchange_weak(word, (word - PLAT_LOCK_SLEEPER) | PLAT_LOCK_HELD,
                                            std::memory_order_acquire, std::memory_order_relaxed))
                return;
            continue;
        }
        futex(&m->state, FUTEX_WAIT, word);
        word = state.load(std::memory_order_relaxed);
    }
}

void plat_lock_wake(PlatMutex *m) { futex(&m->state, FUTEX_WAKE, 1); }
