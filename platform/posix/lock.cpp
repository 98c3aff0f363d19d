// Recursive locks over a futex: the slow paths of platform/posix/lock.h.  A
// thread that finds the lock held spins briefly before it sleeps.
#include <assert.h>
#include <linux/futex.h>
#include <linux/membarrier.h>
#include <sched.h>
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

long membarrier(int command) { return syscall(SYS_membarrier, command, 0, 0); }

// Whether the process may use the expedited membarrier, which a bias needs
// to be withdrawn: asked of the system once (1 yes, -1 no, 0 not yet).
std::atomic<int> barrier_ready{0};

bool can_bias() {
    int ready = barrier_ready.load(std::memory_order_relaxed);
    if (ready == 0) {
        ready = membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0 ? 1 : -1;
        barrier_ready.store(ready, std::memory_order_relaxed);
    }
    return ready > 0;
}

// Every running thread of the process passes a full memory barrier before
// this returns.  The registration is inherited by a child of fork; should it
// be missing, the slower global command does the same for every process.
void barrier_all_threads() {
    if (membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0) return;
    if (membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0 &&
        membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0)
        return;
    membarrier(MEMBARRIER_CMD_GLOBAL);
}

// Whether a thread holds the lock word: the caller, where the checks ask.
[[maybe_unused]] bool word_held(PlatMutex *m) {
    return std::atomic_ref<uint32_t>(m->state).load(std::memory_order_relaxed) != PLAT_LOCK_FREE;
}

}  // namespace

void plat_lock_init(PlatMutex *m) { *m = PlatMutex{}; }

void plat_lock_destroy(PlatMutex *m) {
    assert(m->owner == 0 && m->depth == 0 && m->inside == 0);
    *m = PlatMutex{};
}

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

void plat_lock_new_run(PlatMutex *m, uintptr_t me) {
    assert(m->last != me && word_held(m));
    m->last = me;
    m->run = 1;
    std::atomic_ref<uintptr_t> biased(m->biased);
    const uintptr_t bias = biased.load(std::memory_order_relaxed);
    if (bias == 0 || bias == PLAT_LOCK_WITHDRAWN) return;
    // After the barrier the biased thread either sees the bias gone or has
    // made `inside` visible; it leaves soon, its section being short.
    biased.store(PLAT_LOCK_WITHDRAWN, std::memory_order_relaxed);
    barrier_all_threads();
    std::atomic_ref<uint32_t> inside(m->inside);
    for (int spin = 0; inside.load(std::memory_order_acquire); ++spin)
        if (spin < kSpins)
            cpu_pause();
        else
            sched_yield();
}

void plat_lock_bias(PlatMutex *m, uintptr_t me) {
    assert(m->last == me && word_held(m));
    std::atomic_ref<uintptr_t> biased(m->biased);
    if (biased.load(std::memory_order_relaxed) == 0 && can_bias())
        biased.store(me, std::memory_order_relaxed);
}
