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
// leaves with plain stores.
//
// The bias protocol.  A thread that is to be biased first takes a slot, a
// small number of its own that no other living thread has (lock.cpp; a
// slot is given back when its thread ends).  Each lock has one announcement
// flag per slot, `inside[slot]`, written by the thread of that slot alone.
// - Granting: the thread that holds the lock word, at the end of its run,
//   stores its slot in `biased` while `biased` is PLAT_LOCK_NO_BIAS.
// - Entering through the bias: the thread reads `biased`; if it names its
//   slot, it stores 1 in its own flag, then reads `biased` again (the
//   compiler keeps the two in order).  If it still names its slot the thread
//   is in; if not, it stores 0 in its flag and takes the word instead.
//   Leaving stores 0 in its flag.
// - Withdrawing: a thread that has taken the word withdraws a bias that it
//   finds before it goes on, so that no thread holds the word while the lock
//   is biased to another; grants and withdrawals never overlap, being made
//   by the holder of the word alone.  The withdrawer reads the slot in
//   `biased`, stores PLAT_LOCK_NO_BIAS, makes every thread of the process
//   pass a full memory barrier (membarrier) and waits until that slot's flag
//   is 0.  After the barrier the biased thread has either made its 1 visible
//   (and the withdrawer waits for its 0) or will read `biased` after the
//   store and see no bias; so when the wait ends it is not inside through
//   the bias, and it holds the word like any other thread if it enters.
// - Granting again: a withdrawn lock may be biased again, to any thread.
//   The thread that lost the bias may have read `biased` just before the
//   withdrawal and write its flag (1, then 0) after the withdrawer has
//   stopped watching it.  Those late writes touch its own flag only, which
//   no other thread writes and only a withdrawal of a bias to that same slot
//   reads; such a bias can only be granted by that thread itself, after its
//   late writes in its own order.  A slot is taken by another thread only
//   after its thread has ended, with every flag of it at 0; a lock still
//   biased to that slot is then biased to the new thread, which is as safe,
//   since any thread that takes the word withdraws it first.
//
// Waiting for the word (lock.cpp).  Of the threads that find the word held,
// one at a time spins awake, reading the word until it is free or a bound
// of pauses has passed; the others sleep on it.  A thread that leaves the
// word marked as waited for wakes a sleeper unless a spinner is awake: the
// spinner takes that duty over, since it ends either holding the word
// marked as waited for or asleep after marking it so, and the next to leave
// wakes one then.  So a sleeper is woken whenever the lock is left with no
// thread awake to take it, as with a plain futex lock, and the threads that
// take turns on a lock mostly pass it on without a system call.
//
// Builds without NDEBUG check the states the fields below describe: a lock
// is entered anew only without an owner or entries, and left only by its
// owner, through the bias only while announced.
#pragma once

#include <assert.h>
#include <sys/single_threaded.h>

#include <atomic>

// Announcement flags per lock: what is left of the bias line.
constexpr uint32_t PLAT_LOCK_SLOTS = 60;

struct PlatMutex {
    // The lock line: written by every thread that takes the word.
    alignas(64) uint32_t state;  // 0 free, 1 held, 2 held and maybe waited for
    uint32_t depth;              // how often the owner has entered
    uintptr_t owner;             // the owning thread, 0 while free
    uintptr_t last;              // the thread that took the lock word last
    uint32_t run;                // how often in a row `last` took it, towards the bias
    uint32_t by_bias;            // while the owner holds it through the bias: its slot + 1
    uint32_t spinner;            // 1 while a waiter spins awake for the word (lock.cpp)
    // The bias line: read by every thread that enters, written where a bias
    // is granted or withdrawn and by a biased thread in its own flag.
    alignas(64) uint32_t biased;      // the slot + 1 of the biased thread, or PLAT_LOCK_NO_BIAS
    uint8_t inside[PLAT_LOCK_SLOTS];  // 1 while the slot's thread enters or holds it by the bias
};

static_assert(sizeof(PlatMutex) == 128, "the lock line and the bias line");

enum : uint32_t { PLAT_LOCK_FREE = 0, PLAT_LOCK_HELD = 1, PLAT_LOCK_WAITED = 2 };

// Takings of the lock word in a row by one thread that bias the lock to it.
constexpr uint32_t PLAT_LOCK_BIAS_RUN = 4096;
// `biased` of a lock that has no bias (never had one, or it was withdrawn).
constexpr uint32_t PLAT_LOCK_NO_BIAS = 0;
// The calling thread's slot + 1 (lock.cpp), PLAT_LOCK_NO_SLOT until it takes
// one, which no `biased` ever equals.  Initial-exec, so that reading it is
// one load relative to the thread pointer in the shared library too.
constexpr uint32_t PLAT_LOCK_NO_SLOT = 0xFFFFFFFFu;
extern __thread uint32_t plat_lock_slot __attribute__((tls_model("initial-exec")));

// Takes a lock that another thread holds: spinning while no other waiter
// does, then sleeping until it is woken.
void plat_lock_wait(PlatMutex *m);
// Wakes one thread that sleeps in plat_lock_wait, unless a waiter spins
// awake; called after leaving a word marked as waited for.
void plat_lock_wake(PlatMutex *m);
// Withdraws the lock's bias; called with the lock word taken.
void plat_lock_withdraw(PlatMutex *m);
// Biases the lock to the calling thread, which holds the lock word and has
// taken it PLAT_LOCK_BIAS_RUN times in a row, where the lock has no bias and
// the system can withdraw one; else the run starts again.
void plat_lock_bias(PlatMutex *m);

// True while the process has a single thread (glibc's flag, which
// pthread_create clears before the new thread runs).
inline bool plat_one_thread(void) { return __libc_single_threaded; }

// The thread pointer, which glibc's pthread_self also returns.
inline uintptr_t plat_lock_self(void) {
    return reinterpret_cast<uintptr_t>(__builtin_thread_pointer());
}

// Whether the lock is biased to the calling thread.
inline bool plat_lock_biased_to_me(PlatMutex *m) {
    return std::atomic_ref<uint32_t>(m->biased).load(std::memory_order_relaxed) == plat_lock_slot;
}

// The announcement flag of slot + 1 `mine`, widened before the subtraction
// so that its address is one addition.
inline uint8_t *plat_lock_flag(PlatMutex *m, uint32_t mine) {
    return &m->inside[static_cast<size_t>(mine) - 1];
}

// Announces the calling thread, whose slot the lock was biased to, in its
// flag; false when the bias has been withdrawn meanwhile.
inline bool plat_lock_announce(PlatMutex *m, uint32_t mine) {
    std::atomic_ref<uint8_t> inside(*plat_lock_flag(m, mine));
    inside.store(1, std::memory_order_relaxed);
    // Only the compiler must keep the store before the load: the thread that
    // withdraws the bias orders them for the processor with membarrier.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (std::atomic_ref<uint32_t>(m->biased).load(std::memory_order_relaxed) == mine) return true;
    inside.store(0, std::memory_order_relaxed);
    return false;
}

// For a section that cannot enter the lock again: enters it through its bias
// to the calling thread without an atomic operation and without recording
// an owner, and returns the thread's announcement flag, which
// plat_lock_leave_short takes; null when the lock is not biased to the
// thread or the thread is inside it through the bias already.  The caller
// runs none inside a section of the same lock that it holds through the
// word (the pool's sections never nest).  Everything it reads is on the
// bias line, and the flag it returns spares leaving the slot's lookup.
inline uint8_t *plat_lock_enter_short(PlatMutex *m) {
    const uint32_t mine = plat_lock_slot;
    if (std::atomic_ref<uint32_t>(m->biased).load(std::memory_order_relaxed) != mine)
        return nullptr;
    uint8_t *flag = plat_lock_flag(m, mine);
    if (std::atomic_ref<uint8_t>(*flag).load(std::memory_order_relaxed) != 0 ||
        !plat_lock_announce(m, mine))
        return nullptr;
    return flag;
}

inline void plat_lock_leave_short(uint8_t *flag) {
    std::atomic_ref<uint8_t> inside(*flag);
    assert(inside.load(std::memory_order_relaxed) == 1);
    inside.store(0, std::memory_order_release);
}

// Takes the lock word, or enters again a lock that the caller holds (false
// then, the depth counted).  The exchange comes first and the owner after:
// a failed exchange is where the caller may hold the lock already (through
// the word, or through a bias being withdrawn), and the owner is read from
// the line the exchange brought.  A bias to another thread is withdrawn
// before the caller goes on; the run's bookkeeping shares the lock line.
inline bool plat_lock_take_word(PlatMutex *m, uintptr_t me) {
    std::atomic_ref<uint32_t> state(m->state);
    uint32_t expected = PLAT_LOCK_FREE;
    if (!state.compare_exchange_strong(expected, PLAT_LOCK_HELD, std::memory_order_acquire,
                                       std::memory_order_relaxed)) {
        if (std::atomic_ref<uintptr_t>(m->owner).load(std::memory_order_relaxed) == me) {
            assert(m->depth > 0);
            ++m->depth;
            return false;
        }
        plat_lock_wait(m);
    }
    if (std::atomic_ref<uint32_t>(m->biased).load(std::memory_order_relaxed) != PLAT_LOCK_NO_BIAS)
        plat_lock_withdraw(m);
    if (m->last != me) {
        m->last = me;
        m->run = 1;
    } else if (++m->run == PLAT_LOCK_BIAS_RUN) {
        plat_lock_bias(m);
    }
    return true;
}

inline void plat_lock_enter(PlatMutex *m) {
    const uintptr_t me = plat_lock_self();
    std::atomic_ref<uintptr_t> owner(m->owner);
    if (plat_one_thread()) {
        if (owner.load(std::memory_order_relaxed) == me) {
            assert(m->depth > 0);
            ++m->depth;
            return;
        }
        std::atomic_ref<uint32_t>(m->state).store(PLAT_LOCK_HELD, std::memory_order_relaxed);
    } else if (plat_lock_biased_to_me(m)) {
        if (owner.load(std::memory_order_relaxed) == me) {
            assert(m->depth > 0);
            ++m->depth;
            return;
        }
        if (plat_lock_announce(m, plat_lock_slot))
            m->by_bias = plat_lock_slot;
        else if (!plat_lock_take_word(m, me))
            return;
    } else if (!plat_lock_take_word(m, me)) {
        return;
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
    if (const uint32_t mine = m->by_bias) {
        std::atomic_ref<uint8_t> inside(m->inside[mine - 1]);
        assert(inside.load(std::memory_order_relaxed) == 1);
        m->by_bias = 0;
        inside.store(0, std::memory_order_release);
        return;
    }
    std::atomic_ref<uint32_t> state(m->state);
    assert(state.load(std::memory_order_relaxed) != PLAT_LOCK_FREE);
    // Sequentially consistent, so that plat_lock_wake's look for a spinner
    // comes after the word is free (lock.cpp).
    if (plat_one_thread())
        state.store(PLAT_LOCK_FREE, std::memory_order_relaxed);
    else if (state.exchange(PLAT_LOCK_FREE, std::memory_order_seq_cst) == PLAT_LOCK_WAITED)
        plat_lock_wake(m);
}
