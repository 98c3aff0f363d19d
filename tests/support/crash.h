// Helpers of the crash-dump tests: children that die of a fault on purpose.
#pragma once

#include <gtest/gtest.h>
#include <malloc.h>
#include <stdlib.h>
#include <string.h>

#if !defined(_WIN32)
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#endif

#include <functional>
#include <string>

#include "support/support.h"

namespace vxtest {

// Runs body in a forked child and returns its raw wait status; a child that
// returns from body exits with 0, or 1 after a test failure.  Windows cannot
// fork: there the child runs the case again (in_child), and the status is
// its exit code, which for a process that an unhandled exception ends is the
// exception's code.
#if defined(_WIN32)
inline int crash_in_child(const std::function<void()> &body) { return in_child(body); }
#else
inline int crash_in_child(const std::function<void()> &body) { return in_child_wait_status(body); }
#endif

#if !defined(_WIN32)
// What crash_within returns for a child that was still running when its
// time was up.
const int hung = -2;

// crash_in_child for a case where a fault might hang the process: a child
// (and whatever it started) still running after `seconds` is killed, and
// the result is `hung`.  The time is only an upper bound for a process that
// waits for ever, below the program's own limit for a case
// (VXTEST_CASE_SECONDS); a case never depends on how fast it ends.
inline int crash_within(int seconds, const std::function<void()> &body) {
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        setpgid(0, 0);
        body();
        fflush(nullptr);
        _exit(testing::Test::HasFailure() ? 1 : 0);
    }
    setpgid(pid, pid);
    running_child = pid;
    int status = hung;
    for (int waited = 0; waited < seconds * 100 && status == hung; ++waited) {
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        status = hung;
        const struct timespec moment = {0, 10 * 1000 * 1000};
        nanosleep(&moment, nullptr);
    }
    if (status == hung) {
        kill(-pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    running_child = 0;
    return status;
}
#endif

// A module that holds the instruction pointer of a thread in a system call:
// the C library, or the vDSO through which 32-bit processes make the call.
inline bool in_system_call(const std::string &module) {
    return module.find("/libc.so") != std::string::npos || module == "linux-gate.so";
}

#if !defined(_WIN32)
// Corrupts malloc's state in every small size class (to 1 KiB): in each, a
// block written past its end over the header and the free-list link of the
// freed block after it, so that the class's free list then holds that block
// and one more.  The second request of a size after this ends the process.
inline void corrupt_heap() {
    for (size_t size = 16; size <= 1024; size += 16) {
        for (;;) {  // drain the size class, until blocks come one after the other
            char *block = static_cast<char *>(malloc(size));
            const size_t stride = malloc_usable_size(block) + sizeof(size_t);
            char *next = static_cast<char *>(malloc(size));
            char *last = static_cast<char *>(malloc(size));
            if (next != block + stride || last != next + stride) continue;
            free(last);
            free(next);  // the list: next, then last
            memset(block, 0x5a, stride + 2 * sizeof(void *));
            break;
        }
    }
}
#endif

}  // namespace vxtest

// A case that lets a process die of a fault, or writes a dump of its own
// memory, cannot run where a sanitizer or valgrind handles the signals:
// valgrind runs the process's signal handlers itself and checks every byte a
// write takes, and a dump writes stack memory that was never set.
#ifdef VXTEST_SANITIZED
#define SKIP_WHERE_SIGNALS_ARE_TAKEN() \
    GTEST_SKIP() << "the sanitizer's own signal handling takes the faults this case raises"
#else
#define SKIP_WHERE_SIGNALS_ARE_TAKEN()                                                       \
    if (vxtest::under_valgrind())                                                            \
    GTEST_SKIP() << "valgrind's own signal handling takes the faults this case raises, and " \
                    "a dump writes memory valgrind takes for undefined"
#endif

// A function in a section of its own, so that a test can tell whether an
// address lies in it: [__start_NAME, __stop_NAME).  Windows' linker makes no
// such bounds: there the function is only kept whole.
#if defined(_WIN32)
#define CRASH_FUNCTION(name) __attribute__((noinline, used)) void name
#else
#define CRASH_FUNCTION(name) __attribute__((noinline, used, section(#name))) void name
#define CRASH_SECTION(name)                 \
    extern "C" const char __start_##name[]; \
    extern "C" const char __stop_##name[]
#endif
#define IN_SECTION(name, address)                                \
    ((address) >= reinterpret_cast<uintptr_t>(__start_##name) && \
     (address) < reinterpret_cast<uintptr_t>(__stop_##name))
