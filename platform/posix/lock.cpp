// Recursive locks over a futex: the slow paths of platform/posix/lock.h.  A
// thread that finds the lock held spins briefly before it sleeps.
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/platform.h"

namespace {

constexpr int kSpins = 10;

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
    for (int spin = 0; spin < kSpins; ++spin) {
        cpu_pause();
        uint32_t expected = PLAT_LOCK_FREE;
        if (state.load(std::memory_order_relaxed) == PLAT_LOCK_FREE &&
            state.compare_exchange_weak(expected, PLAT_LOCK_HELD, std::memory_order_acquire,
                                        std::memory_order_relaxed))
            return;
    }
    // From here on the word says that someone waits, so that leaving wakes one.
    while (state.exchange(PLAT_LOCK_WAITED, std::memory_order_acquire) != PLAT_LOCK_FREE)
        futex(&m->state, FUTEX_WAIT, PLAT_LOCK_WAITED);
}

void plat_lock_wake(PlatMutex *m) { futex(&m->state, FUTEX_WAKE, 1); }
