// Recursive locks over a futex: the slow paths of platform/posix/lock.h.  A
// thread that finds the lock held spins for it or sleeps until it is woken.
#include <assert.h>
#include <linux/futex.h>
#include <linux/membarrier.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/platform.h"

__thread uint32_t plat_lock_slot __attribute__((tls_model("initial-exec"))) = PLAT_LOCK_NO_SLOT;

namespace {

// Pauses of a withdrawing thread before it yields to the biased one.
constexpr int kSpins = 10;
// Reads of the word by the spinning waiter, a pause apart, before it sleeps:
// a few microseconds, several short sections of another thread.
constexpr int kWaitSpins = 200;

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

// Slots of the bias (platform/posix/lock.h): 1 while a living thread has
// the slot.  A thread's slot goes back through its key's destructor when the
// thread ends, when the thread's flags are all 0 and it writes none again.
std::atomic<uint8_t> slot_taken[PLAT_LOCK_SLOTS];
pthread_key_t slot_key;
pthread_once_t slot_key_once = PTHREAD_ONCE_INIT;
bool slot_key_made = false;  // written once, under slot_key_once

void give_back_slot(void *slot_plus_one) {
    plat_lock_slot = PLAT_LOCK_NO_SLOT;
    const auto slot = reinterpret_cast<uintptr_t>(slot_plus_one) - 1;
    slot_taken[slot].store(0, std::memory_order_release);
}

void make_slot_key() { slot_key_made = pthread_key_create(&slot_key, give_back_slot) == 0; }

// The calling thread's slot + 1, taken now if it has none; PLAT_LOCK_NO_SLOT
// while every slot is taken.
uint32_t my_slot() {
    if (plat_lock_slot != PLAT_LOCK_NO_SLOT) return plat_lock_slot;
    pthread_once(&slot_key_once, make_slot_key);
    if (!slot_key_made) return PLAT_LOCK_NO_SLOT;
    for (uintptr_t slot = 0; slot < PLAT_LOCK_SLOTS; ++slot) {
        if (slot_taken[slot].exchange(1, std::memory_order_acquire) != 0) continue;
        if (pthread_setspecific(slot_key, reinterpret_cast<void *>(slot + 1)) != 0) {
            slot_taken[slot].store(0, std::memory_order_relaxed);
            return PLAT_LOCK_NO_SLOT;
        }
        plat_lock_slot = static_cast<uint32_t>(slot + 1);
        break;
    }
    return plat_lock_slot;
}

// Whether a thread holds the lock word: the caller, where the checks ask.
[[maybe_unused]] bool word_held(PlatMutex *m) {
    return std::atomic_ref<uint32_t>(m->state).load(std::memory_order_relaxed) != PLAT_LOCK_FREE;
}

// Whether no thread announces itself in the lock.
[[maybe_unused]] bool no_flag_set(const PlatMutex *m) {
    for (uint8_t flag : m->inside)
        if (flag) return false;
    return true;
}

}  // namespace

void plat_lock_init(PlatMutex *m) { *m = PlatMutex{}; }

// Nothing to free: the lock's bytes are the caller's (vx_lock_delete zeroes
// them).
void plat_lock_destroy([[maybe_unused]] PlatMutex *m) {
    assert(m->owner == 0 && m->depth == 0 && m->spinner == 0 && no_flag_set(m));
}

// The spinner (platform/posix/lock.h) reads the word between pauses and
// takes it when free, marked as waited for: a leaving thread may have left a
// sleeper to it.  When the spin ends it stops being the spinner before it
// marks the word, both sequentially consistent, as the leaving thread frees
// the word before it looks for a spinner: either that thread sees no spinner
// and wakes a sleeper, or the mark comes after the word was freed and the
// spinner takes the word.  A woken sleeper may become the spinner in turn.
// Sleeping at once instead measured twice as slow for eight threads on one
// pool class, each wake a system call on the leaving thread; all waiters
// spinning slower still, the word's line passed among them.
void plat_lock_wait(PlatMutex *m) {
    std::atomic_ref<uint32_t> state(m->state);
    std::atomic_ref<uint32_t> spinner(m->spinner);
    for (;;) {
        uint32_t none = 0;
        if (spinner.load(std::memory_order_relaxed) == 0 &&
            spinner.compare_exchange_strong(none, 1, std::memory_order_seq_cst,
                                            std::memory_order_relaxed)) {
            for (int spin = 0; spin < kWaitSpins; ++spin) {
                uint32_t seen = state.load(std::memory_order_relaxed);
                if (seen == PLAT_LOCK_FREE &&
                    state.compare_exchange_weak(seen, PLAT_LOCK_WAITED, std::memory_order_acquire,
                                                std::memory_order_relaxed)) {
                    spinner.store(0, std::memory_order_relaxed);
                    return;
                }
                cpu_pause();
            }
            spinner.store(0, std::memory_order_seq_cst);
        }
        if (state.exchange(PLAT_LOCK_WAITED, std::memory_order_seq_cst) == PLAT_LOCK_FREE) return;
        futex(&m->state, FUTEX_WAIT, PLAT_LOCK_WAITED);
    }
}

void plat_lock_wake(PlatMutex *m) {
    if (std::atomic_ref<uint32_t>(m->spinner).load(std::memory_order_seq_cst) == 0)
        futex(&m->state, FUTEX_WAKE, 1);
}

void plat_lock_withdraw(PlatMutex *m) {
    assert(word_held(m));
    std::atomic_ref<uint32_t> biased(m->biased);
    const uint32_t bias = biased.load(std::memory_order_relaxed);
    // After the barrier the biased thread either sees the bias gone or has
    // made its flag visible; it leaves soon, its section being short.
    biased.store(PLAT_LOCK_NO_BIAS, std::memory_order_relaxed);
    barrier_all_threads();
    std::atomic_ref<uint8_t> inside(m->inside[bias - 1]);
    for (int spin = 0; inside.load(std::memory_order_acquire); ++spin)
        if (spin < kSpins)
            cpu_pause();
        else
            sched_yield();
}

void plat_lock_bias(PlatMutex *m) {
    assert(m->last == plat_lock_self() && word_held(m));
    // A run that gets no bias counts again: a thread with no slot yet, or a
    // new thread that has the thread pointer of one that ended, tries anew.
    m->run = 0;
    if (!can_bias()) return;
    const uint32_t mine = my_slot();
    if (mine != PLAT_LOCK_NO_SLOT)
        std::atomic_ref<uint32_t>(m->biased).store(mine, std::memory_order_relaxed);
}
