#include "platform/platform.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(__unix__)
#include <sys/syscall.h>
#include <unistd.h>
#else
#include <windows.h>
#endif

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs.h"
#if defined(__unix__)
#include "platform/posix/drives.h"
#endif
#include "platform/seam.h"
#include "support/support.h"

TEST(PlatformLock, IsRecursiveAndExcludesOtherThreads) {
    // Entered twice while the process has one thread; a second thread waits
    // until the owner has left as often as it entered.
    PlatMutex m;
    plat_lock_init(&m);
    plat_lock_enter(&m);
    plat_lock_enter(&m);
    std::atomic<int> left{0};
    int seen = -1;
    std::thread other([&] {
        plat_lock_enter(&m);
        seen = left;
        plat_lock_leave(&m);
    });
    left = 1;
    plat_lock_leave(&m);
    std::this_thread::yield();
    left = 2;
    plat_lock_leave(&m);
    other.join();
    EXPECT_EQ(2, seen);
    plat_lock_destroy(&m);
}

#if defined(__unix__)
// Whether thread `tid` of this process sleeps in the kernel.
static bool sleeping(long tid) {
    char path[64], stat[512] = "";
    snprintf(path, sizeof path, "/proc/self/task/%ld/stat", tid);
    FILE *f = fopen(path, "r");
    if (!f) return false;
    size_t n = fread(stat, 1, sizeof stat - 1, f);
    fclose(f);
    stat[n] = 0;
    const char *end = strrchr(stat, ')');  // the state follows the command name
    return end && end[1] == ' ' && end[2] == 'S';
}

TEST(LinuxLock, ASleepingWaiterIsWoken) {
    // The waiter is seen asleep on the lock word before the owner leaves, so
    // leaving must wake it; a lost wake-up leaves join() waiting, and the case
    // watchdog fails the case.
    PlatMutex m;
    plat_lock_init(&m);
    plat_lock_enter(&m);
    std::atomic<long> tid{0};
    int entered = 0;
    std::thread waiter([&] {
        tid = static_cast<long>(syscall(SYS_gettid));
        plat_lock_enter(&m);
        entered = 1;
        plat_lock_leave(&m);
    });
    while (tid == 0) std::this_thread::yield();
    std::atomic_ref<uint32_t> state(m.state);
    while (state.load() != PLAT_LOCK_WAITED || !sleeping(tid)) std::this_thread::yield();
    EXPECT_EQ(0, entered);
    plat_lock_leave(&m);
    waiter.join();
    EXPECT_EQ(1, entered);
    plat_lock_destroy(&m);
}

TEST(LinuxLock, EverySleepingWaiterIsWokenInTurn) {
    // Two waiters asleep at once: each leaving wakes one, which takes the
    // lock still marked as waited for, so that its own leaving wakes the
    // other; a lost wake-up leaves join() waiting.
    PlatMutex m;
    plat_lock_init(&m);
    plat_lock_enter(&m);
    constexpr int kWaiters = 2;
    std::atomic<long> tids[kWaiters] = {};
    std::atomic<int> entered{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i)
        waiters.emplace_back([&, i] {
            tids[i] = static_cast<long>(syscall(SYS_gettid));
            plat_lock_enter(&m);
            ++entered;
            plat_lock_leave(&m);
        });
    std::atomic_ref<uint32_t> state(m.state);
    auto all_asleep = [&] {
        for (auto &tid : tids)
            if (tid == 0 || !sleeping(tid)) return false;
        return true;
    };
    while (state.load() != PLAT_LOCK_WAITED || !all_asleep()) std::this_thread::yield();
    EXPECT_EQ(0, entered.load());
    plat_lock_leave(&m);
    for (std::thread &waiter : waiters) waiter.join();
    EXPECT_EQ(kWaiters, entered.load());
    EXPECT_EQ(PLAT_LOCK_FREE, state.load());
    plat_lock_destroy(&m);
}
#endif

TEST(PlatformLock, ThreadsTakeTurns) {
    PlatMutex m;
    plat_lock_init(&m);
    constexpr int kThreads = 4, kRounds = 100000;
    long counter = 0;  // guarded by the lock alone
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                plat_lock_enter(&m);
                plat_lock_enter(&m);
                ++counter;
                plat_lock_leave(&m);
                plat_lock_leave(&m);
            }
        });
    for (std::thread &thread : threads) thread.join();
    EXPECT_EQ(long{kThreads} * kRounds, counter);
    plat_lock_destroy(&m);
}

TEST(PlatformEnv, ReportsSetAndUnsetAndCuts) {
    char out[6];
    setenv("VXRT_TEST_VAR", "abcdefgh", 1);
    EXPECT_EQ(1, plat_env_get("VXRT_TEST_VAR", out, sizeof out));
    EXPECT_STREQ("abcde", out);
    unsetenv("VXRT_TEST_VAR");
    EXPECT_EQ(0, plat_env_get("VXRT_TEST_VAR", out, sizeof out));
    EXPECT_STREQ("", out);
}

TEST(PlatformProcess, ThreadIdsDiffer) {
    uint32_t mine = plat_thread_id(), theirs = 0;
    std::thread([&] { theirs = plat_thread_id(); }).join();
    EXPECT_NE(0u, mine);
    EXPECT_NE(mine, theirs);
}

#if defined(__unix__)
TEST(LinuxProcess, ThreadIdIsTheSystemsInThreadsAndForkedChildren) {
    // Each thread keeps its id after the first look; a child made by fork is
    // a thread of its own and must not keep its parent's.
    const auto system_id = [] { return static_cast<uint32_t>(syscall(SYS_gettid)); };
    EXPECT_EQ(system_id(), plat_thread_id());
    EXPECT_EQ(system_id(), plat_thread_id());
    uint32_t theirs = 0, theirs_seen = 0;
    std::thread([&] {
        theirs = plat_thread_id();
        theirs_seen = system_id();
    }).join();
    EXPECT_EQ(theirs_seen, theirs);
    const uint32_t parent = plat_thread_id();
    EXPECT_IN_CHILD([&] {
        EXPECT_NE(parent, plat_thread_id());
        EXPECT_EQ(system_id(), plat_thread_id());
    });
}
#endif

TEST(PlatformProcess, ModulePathIsAWindowsPath) {
    char out[256];
    ASSERT_EQ(PLAT_FS_OK, plat_module_path(out, sizeof out));
    EXPECT_EQ(0, strncmp(out, "Z:\\", 3)) << out;
    seam_module_path("");
    EXPECT_EQ(PLAT_FS_NOT_FOUND, plat_module_path(out, sizeof out));
    const std::string fits = "Z:\\" + std::string(252, 'f');
    seam_module_path(fits.c_str());
    EXPECT_EQ(PLAT_FS_OK, plat_module_path(out, sizeof out));
    EXPECT_EQ(fits, out);
    const std::string longer = fits + "g";
    seam_module_path(longer.c_str());
    EXPECT_EQ(PLAT_FS_TOO_LONG, plat_module_path(out, sizeof out));
    EXPECT_EQ(fits, out);  // what fits, for messages
    seam_module_path(nullptr);
}

#if defined(__unix__)
TEST(LinuxDrives, RootMapsToZ) {
    char out[256];
    ASSERT_EQ(PLAT_FS_OK, plat_path_from_host("/usr//lib/x", out, sizeof out));
    EXPECT_STREQ("Z:\\usr\\lib\\x", out);
    ASSERT_EQ(PLAT_FS_OK, plat_path_from_host("/", out, sizeof out));
    EXPECT_STREQ("Z:\\", out);
    EXPECT_EQ(PLAT_FS_INVALID_NAME, plat_path_from_host("relative", out, sizeof out));
}
#endif

TEST(PlatformBreak, WithoutDebuggerTheCallerContinues) {
    seam_debugger(0);
    uint32_t before = seam_break_count();
    plat_break();
    EXPECT_EQ(before + 1, seam_break_count());
    seam_debugger(-1);
}

#if defined(_WIN32)
static int filter_calls;

static LONG WINAPI breakpoint_filter(EXCEPTION_POINTERS *info) {
    if (info->ExceptionRecord->ExceptionCode == EXCEPTION_BREAKPOINT) ++filter_calls;
    return EXCEPTION_EXECUTE_HANDLER;
}

// Without a debugger the breakpoint goes to the unhandled-exception filter
// the process installed, and the caller goes on behind it.
TEST(WindowsBreak, TheFilterSeesTheBreakpointAndTheCallerGoesOn) {
    seam_debugger(0);
    LPTOP_LEVEL_EXCEPTION_FILTER previous = SetUnhandledExceptionFilter(breakpoint_filter);
    plat_break();
    plat_break();
    SetUnhandledExceptionFilter(previous);
    EXPECT_EQ(2, filter_calls);
    plat_break();  // without a filter: passed over
    EXPECT_EQ(2, filter_calls);
    seam_debugger(-1);
}
#endif

TEST(PlatformHeap, SeamFailsTheNextRequests) {
    seam_fail(SEAM_HEAP, 1);
    EXPECT_EQ(nullptr, plat_heap_alloc(8));
    void *p = plat_heap_alloc(8);
    EXPECT_NE(nullptr, p);
    plat_heap_free(p);
    int *z = static_cast<int *>(plat_global_alloc(64, 1));
    ASSERT_NE(nullptr, z);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(0, z[i]);
    plat_global_free(z);
}

// Every planned failure of the seam's table goes back to idle with the reset,
// so that a new row needs nothing but its line in the list.
TEST(Seam, ResetDisarmsEveryPlannedFailure) {
    for (int what = 0; what < SEAM_FAILURES; ++what) {
        const SeamFailure row = static_cast<SeamFailure>(what);
        seam_fail(row, 3);
        seam_fail_after(row, 0);
    }
    seam_reset();
    for (int what = 0; what < SEAM_FAILURES; ++what)
        EXPECT_EQ(0, seam_take(static_cast<SeamFailure>(what))) << "row " << what;
}

TEST(PlatformClock, SeamFixesTheLocalTime) {
    PlatClock fixed{2026, 3, 5, 4, 13, 7, 9, 250};
    seam_fix_clock(&fixed);
    PlatClock now;
    plat_local_time(&now);
    EXPECT_EQ(2026, now.year);
    EXPECT_EQ(250, now.millisecond);
    seam_fix_clock(nullptr);
    plat_local_time(&now);
    EXPECT_GE(now.year, 2024);
}
