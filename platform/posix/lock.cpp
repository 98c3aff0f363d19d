// Recursive locks over a futex.  Entering a free lock and leaving it again
// cost one atomic operation each, and none while the C library knows of no
// second thread (threads come from pthread_create).  A thread that finds the
// lock held spins briefly before it sleeps, since the kernel holds its locks
// for a few instructions only.
#include <linux/futex.h>
#include <sys/single_threaded.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "platform/platform.h"

namespace {

constexpr uint32_t kFree = 0, kHeld = 1, kWaited = 2;
constexpr int kSpins = 10;

std::atomic_ref<uint32_t> state(PlatMutex *m) { return std::atomic_ref<uint32_t>(m->state); }
std::atomic_ref<uintptr_t> owner(PlatMutex *m) { return std::atomic_ref<uintptr_t>(m->owner); }

void futex(uint32_t *word, int op, uint32_t value) {
    syscall(SYS_futex, word, op | FUTEX_PRIVATE_FLAG, value, nullptr, nullptr, 0);
}

void cpu_pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

void acquire(PlatMutex *m) {
    for (int spin = 0; spin < kSpins; ++spin) {
        uint32_t expected = kFree;
        if (state(m).load(std::memory_order_relaxed) == kFree &&
            state(m).compare_exchange_weak(expected, kHeld, std::memory_order_acquire,
                                           std::memory_order_relaxed))
            return;
        cpu_pause();
    }
    // From here on the word says that someone waits, so that leaving wakes one.
    while (state(m).exchange(kWaited, std::memory_order_acquire) != kFree)
        futex(&m->state, FUTEX_WAIT, kWaited);
}

void release(PlatMutex *m) {
    if (state(m).exchange(kFree, std::memory_order_release) == kWaited)
        futex(&m->state, FUTEX_WAKE, 1);
}

// The calling thread: its thread pointer, which glibc's pthread_self also
// returns, read without a call.
uintptr_t current_thread() { return reinterpret_cast<uintptr_t>(__builtin_thread_pointer()); }

}  // namespace

void plat_lock_init(PlatMutex *m) { *m = PlatMutex{}; }
void plat_lock_destroy(PlatMutex *m) { *m = PlatMutex{}; }

void plat_lock_enter(PlatMutex *m) {
    const uintptr_t me = current_thread();
    if (owner(m).load(std::memory_order_relaxed) == me) {
        ++m->depth;
        return;
    }
    // No other thread can be waiting while there is none (a thread started
    // later sees this store through its creation).
    if (__libc_single_threaded)
        state(m).store(kHeld, std::memory_order_relaxed);
    else
        acquire(m);
    owner(m).store(me, std::memory_order_relaxed);
    m->depth = 1;
}

void plat_lock_leave(PlatMutex *m) {
    if (--m->depth != 0) return;
    owner(m).store(0, std::memory_order_relaxed);
    if (__libc_single_threaded)
        state(m).store(kFree, std::memory_order_relaxed);
    else
        release(m);
}
