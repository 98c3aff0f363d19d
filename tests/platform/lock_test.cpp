// The Linux lock's bias: a lock taken many times in a row by one thread is
// then entered by it without an atomic operation, and every other thread
// still waits for it.  Its waiting: no thread that sleeps for the lock is
// left asleep once the lock is free.
#if defined(__unix__)
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace {

// A process with a second thread, where the lock takes its word (and a bias)
// instead of the one-thread path.
class BiasedLock : public ::testing::Test {
protected:
    void SetUp() override {
        std::thread([] {}).join();
        ASSERT_FALSE(plat_one_thread());
        plat_lock_init(&m);
    }
    void TearDown() override { plat_lock_destroy(&m); }

    // Takes the lock word often enough in a row for the bias.
    void bias_to_me() {
        for (uint32_t i = 0; i < PLAT_LOCK_BIAS_RUN; ++i) {
            plat_lock_enter(&m);
            plat_lock_leave(&m);
        }
    }

    uint32_t biased() { return std::atomic_ref<uint32_t>(m.biased).load(); }
    uint32_t state() { return std::atomic_ref<uint32_t>(m.state).load(); }
    // Whether any thread announces itself in the lock.
    bool announced() {
        for (uint8_t &flag : m.inside)
            if (std::atomic_ref<uint8_t>(flag).load()) return true;
        return false;
    }

    PlatMutex m;
};

TEST_F(BiasedLock, ARunOfOneThreadBiasesTheLockToIt) {
    plat_lock_enter(&m);
    plat_lock_leave(&m);
    EXPECT_EQ(PLAT_LOCK_NO_BIAS, biased());
    bias_to_me();
    ASSERT_TRUE(plat_lock_biased_to_me(&m));
    // Entered through the bias, recursively: the word stays free.
    plat_lock_enter(&m);
    plat_lock_enter(&m);
    EXPECT_EQ(PLAT_LOCK_FREE, state());
    EXPECT_EQ(plat_lock_self(), m.owner);
    plat_lock_leave(&m);
    EXPECT_EQ(plat_lock_self(), m.owner);
    plat_lock_leave(&m);
    EXPECT_EQ(0u, m.owner);
    EXPECT_FALSE(announced());
}

TEST_F(BiasedLock, AnotherThreadRunBreaksTheBias) {
    // A run cut short by another thread starts again: no bias.
    for (uint32_t i = 0; i + 1 < PLAT_LOCK_BIAS_RUN; ++i) {
        plat_lock_enter(&m);
        plat_lock_leave(&m);
    }
    std::thread([&] {
        plat_lock_enter(&m);
        plat_lock_leave(&m);
    }).join();
    plat_lock_enter(&m);
    plat_lock_leave(&m);
    EXPECT_EQ(PLAT_LOCK_NO_BIAS, biased());
}

// The bias is withdrawn while its thread holds the lock through it: the
// other thread takes the word, then waits until the biased thread has left.
// Each case holds the lock through the bias in its own way.
struct HeldBy {
    const char *name;
    bool (*enter)(PlatMutex *);
    void (*leave)(PlatMutex *);
};
uint8_t *short_flag;  // the flag of the short section that held_by entered
const HeldBy held_by[] = {
    {"enter", [](PlatMutex *m) { return plat_lock_enter(m), true; }, plat_lock_leave},
    {"enter_short", [](PlatMutex *m) { return (short_flag = plat_lock_enter_short(m)) != nullptr; },
     [](PlatMutex *) { plat_lock_leave_short(short_flag); }},
};

class WithdrawnBias : public BiasedLock, public ::testing::WithParamInterface<HeldBy> {};

TEST_P(WithdrawnBias, OtherThreadWaitsForTheBiasedOne) {
    bias_to_me();
    ASSERT_TRUE(GetParam().enter(&m));
    std::atomic<int> entered{0};
    std::thread other([&] {
        plat_lock_enter(&m);
        entered = 1;
        plat_lock_leave(&m);
    });
    // The other thread has taken the word and withdrawn the bias; it must
    // now wait for this one to leave, however long that takes.
    while (state() == PLAT_LOCK_FREE || biased() != PLAT_LOCK_NO_BIAS) std::this_thread::yield();
    for (int i = 0; i < 1000 && !entered; ++i) std::this_thread::yield();
    EXPECT_EQ(0, entered.load());
    GetParam().leave(&m);
    other.join();
    EXPECT_EQ(1, entered.load());
    // Now on the word like any thread, and without a bias left over.
    EXPECT_FALSE(plat_lock_enter_short(&m));
    plat_lock_enter(&m);
    EXPECT_EQ(PLAT_LOCK_HELD, state());
    plat_lock_leave(&m);
    EXPECT_EQ(PLAT_LOCK_FREE, state());
}
INSTANTIATE_TEST_SUITE_P(Lock, WithdrawnBias, ::testing::ValuesIn(held_by),
                         [](const ::testing::TestParamInfo<HeldBy> &info) {
                             return info.param.name;
                         });

TEST_F(BiasedLock, AWithdrawnBiasIsGrantedAgainToTheNextRun) {
    // Biased to this thread, withdrawn by another thread's run, which biases
    // the lock to that thread; then this thread's next run biases it back.
    bias_to_me();
    bool other_biased = false, other_short = false;
    std::thread([&] {
        bias_to_me();
        other_biased = plat_lock_biased_to_me(&m);
        uint8_t *flag = plat_lock_enter_short(&m);
        other_short = flag != nullptr;
        if (flag) plat_lock_leave_short(flag);
    }).join();
    EXPECT_TRUE(other_biased);
    EXPECT_TRUE(other_short);
    EXPECT_FALSE(plat_lock_biased_to_me(&m));
    EXPECT_FALSE(plat_lock_enter_short(&m));
    bias_to_me();
    EXPECT_TRUE(plat_lock_biased_to_me(&m));
    uint8_t *flag = plat_lock_enter_short(&m);
    ASSERT_NE(nullptr, flag);
    EXPECT_EQ(PLAT_LOCK_FREE, state());
    plat_lock_leave_short(flag);
    EXPECT_FALSE(announced());
}

TEST_F(BiasedLock, LateAnnouncementOfTheLosingThreadLeavesTheNewBiasAlone) {
    // This thread loses the bias to `other`, which then holds the lock
    // through its own bias.  A late announcement of this thread (it read the
    // bias just before it went) fails and must not clear other's: a third
    // thread that wants the lock still waits until other has left.
    bias_to_me();
    std::atomic<int> step{0}, entered{0};
    bool other_short = false;
    std::thread other([&] {
        bias_to_me();
        uint8_t *flag = plat_lock_enter_short(&m);
        other_short = flag != nullptr;
        step = 1;
        while (step != 2) std::this_thread::yield();
        if (flag) plat_lock_leave_short(flag);
    });
    while (step != 1) std::this_thread::yield();
    ASSERT_TRUE(other_short);
    EXPECT_FALSE(plat_lock_announce(&m, plat_lock_slot));
    std::thread third([&] {
        plat_lock_enter(&m);
        entered = 1;
        plat_lock_leave(&m);
    });
    while (state() == PLAT_LOCK_FREE || biased() != PLAT_LOCK_NO_BIAS) std::this_thread::yield();
    for (int i = 0; i < 1000 && !entered; ++i) std::this_thread::yield();
    EXPECT_EQ(0, entered.load());
    step = 2;
    other.join();
    third.join();
    EXPECT_EQ(1, entered.load());
    EXPECT_FALSE(announced());
}

TEST_F(BiasedLock, ThreadsThatEndGiveTheirSlotsBack) {
    // More threads in turn than a lock has announcement flags, each biasing
    // the lock to itself and ending: every one gets a slot for its bias.
    for (uint32_t t = 0; t < 2 * PLAT_LOCK_SLOTS; ++t) {
        SCOPED_TRACE(t);
        bool biased_to_it = false;
        std::thread([&] {
            bias_to_me();
            biased_to_it = plat_lock_biased_to_me(&m);
        }).join();
        EXPECT_TRUE(biased_to_it);
        if (!biased_to_it) break;
    }
}

TEST_F(BiasedLock, ShortSectionsOnlyThroughTheCallersBias) {
    EXPECT_FALSE(plat_lock_enter_short(&m));  // no bias yet
    bias_to_me();
    bool other_entered = true;
    std::thread([&] { other_entered = plat_lock_enter_short(&m) != nullptr; }).join();
    EXPECT_FALSE(other_entered);
    plat_lock_enter(&m);
    EXPECT_FALSE(plat_lock_enter_short(&m));  // held already
    plat_lock_leave(&m);
    uint8_t *flag = plat_lock_enter_short(&m);
    ASSERT_EQ(&m.inside[plat_lock_slot - 1], flag);
    EXPECT_EQ(0u, m.owner);
    plat_lock_leave_short(flag);
    EXPECT_FALSE(announced());
}

TEST_F(BiasedLock, RunsOfEachThreadInTurnKeepTheCount) {
    // Each thread takes the lock in runs long enough for the bias, in short
    // sections where it can: the first to be biased loses the bias to the
    // others while they want the lock, and all count on the word after that.
    constexpr int kThreads = 4, kRuns = 8;
    constexpr uint32_t kRun = 2 * PLAT_LOCK_BIAS_RUN;
    long counter = 0;  // guarded by the lock alone
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int run = 0; run < kRuns; ++run) {
                for (uint32_t i = 0; i < kRun; ++i) {
                    if (uint8_t *flag = plat_lock_enter_short(&m)) {
                        ++counter;
                        plat_lock_leave_short(flag);
                        continue;
                    }
                    plat_lock_enter(&m);
                    plat_lock_enter(&m);
                    ++counter;
                    plat_lock_leave(&m);
                    plat_lock_leave(&m);
                }
                std::this_thread::yield();
            }
        });
    for (std::thread &thread : threads) thread.join();
    EXPECT_EQ(long{kThreads} * kRuns * kRun, counter);
    EXPECT_EQ(PLAT_LOCK_FREE, state());
    EXPECT_FALSE(announced());
}

TEST_F(BiasedLock, EveryWaiterOfABurstIsWoken) {
    // Rounds in which all threads want the lock at once, each taking it once
    // and holding it for a while that varies with the round, so that waiters
    // spin, sleep and are woken in every order; nothing takes the lock
    // between rounds.  A leave that wakes nobody while a thread sleeps and
    // none spins leaves that thread asleep on a free lock: its round never
    // ends, which the test harness reports as a deadlock.
    constexpr int kThreads = 8, kRounds = 300;
    std::atomic<int> started{0};
    long counter = 0;       // guarded by the lock alone
    volatile int busy = 0;  // the work of a section, under the lock
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                started.fetch_add(1);
                while (started.load() < (round + 1) * kThreads) std::this_thread::yield();
                plat_lock_enter(&m);
                ++counter;
                for (int spin = 0; spin < ((round + t) % 4) * 2000; ++spin) busy = busy + 1;
                if ((round + t) % 7 == 0) std::this_thread::yield();
                plat_lock_leave(&m);
            }
        });
    for (std::thread &thread : threads) thread.join();
    EXPECT_EQ(long{kThreads} * kRounds, counter);
    EXPECT_EQ(PLAT_LOCK_FREE, state());
    EXPECT_EQ(0u, std::atomic_ref<uint32_t>(m.spinner).load());
}

// In builds without NDEBUG the states written in platform/posix/lock.h are
// checked: a lock whose owner, count or bias state is damaged stops the
// process at its next use instead of letting two threads in.
TEST_F(BiasedLock, DamagedLockStopsAtItsNextUse) {
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are compiled out";
#else
    struct Case {
        const char *damage;
        bool biased;  // the lock is biased to the thread first
        void (*run)(PlatMutex *m);
    };
    // plat_lock_self() + 64 is no thread's pointer.
    const Case cases[] = {
        {"left without being held", false, [](PlatMutex *m) { plat_lock_leave(m); }},
        {"left by a thread that does not own it", false,
         [](PlatMutex *m) {
             m->owner = plat_lock_self() + 64;
             m->depth = 1;
             plat_lock_leave(m);
         }},
        {"an owner without entries", false,
         [](PlatMutex *m) {
             m->owner = plat_lock_self();
             plat_lock_enter(m);
         }},
        {"an owner left behind on a free lock", false,
         [](PlatMutex *m) {
             m->owner = plat_lock_self() + 64;
             plat_lock_enter(m);
         }},
        {"entries left behind on a free lock", false,
         [](PlatMutex *m) {
             m->depth = 1;
             plat_lock_enter(m);
         }},
        {"held through the bias without its announcement", true,
         [](PlatMutex *m) {
             plat_lock_enter(m);
             m->inside[m->by_bias - 1] = 0;
             plat_lock_leave(m);
         }},
        {"a short section left twice", true,
         [](PlatMutex *m) {
             uint8_t *flag = plat_lock_enter_short(m);
             if (!flag) return;
             plat_lock_leave_short(flag);
             plat_lock_leave_short(flag);
         }},
        {"destroyed while held", false,
         [](PlatMutex *m) {
             plat_lock_enter(m);
             plat_lock_destroy(m);
         }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.damage);
        EXPECT_DEATH(
            {
                if (k.biased) bias_to_me();
                k.run(&m);
            },
            "Assertion");
    }
#endif
}

}  // namespace
#endif
