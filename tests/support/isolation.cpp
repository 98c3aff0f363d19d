// Keeps the cases of a kernel test program independent of each other: a
// program run as a whole gives the results that ctest gets by running every
// case in a process of its own.  After each case the kernel is shut down, its
// state reset and released as the final shutdown leaves it, the test seam
// disarmed and the environment put back as the program found it.  What lasts
// for the process (the ini base name, the module list, the API settings read
// once) is not undone: cases that need it fresh run in a child process.  A case that does not end
// within VXTEST_CASE_SECONDS (30 by default) is taken for a deadlock: the program names it and
// exits, instead of waiting for ctest's timeout.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#else
#include <unistd.h>
#endif

#include "config/datadir.h"
#include "core/kernel.h"
#include "lifecycle/state.h"
#include "platform/seam.h"
#include "report/log.h"
#include "support/support.h"
#include "vxrt.h"

namespace {

char running_case[256];

// Safe in a signal handler.
void write_text(const char *text) {
#if defined(_WIN32)
    fputs(text, stderr);
#else
    for (size_t n = strlen(text); n > 0;) {
        ssize_t done = write(2, text, n);
        if (done <= 0) return;
        text += done;
        n -= static_cast<size_t>(done);
    }
#endif
}

void report_deadlock() {
    write_text("\n");
    write_text(running_case);
    write_text(" did not end in time (VXTEST_CASE_SECONDS): a deadlock?\n");
    fflush(stderr);
}

unsigned case_seconds() {
    const char *text = getenv("VXTEST_CASE_SECONDS");
    long seconds = text ? strtol(text, nullptr, 10) : 0;
    return seconds > 0 ? static_cast<unsigned>(seconds) : 30;
}

#if defined(_WIN32)
// Windows has no alarm: a watchdog thread waits for the case's end.
class Watchdog {
    std::mutex lock_;
    std::condition_variable changed_;
    bool started_ = false;
    bool armed_ = false;
    std::chrono::steady_clock::time_point deadline_;

    void watch() {
        std::unique_lock<std::mutex> hold(lock_);
        started_ = true;
        changed_.notify_all();
        for (;;) {
            if (!armed_) {
                changed_.wait(hold);
            } else if (changed_.wait_until(hold, deadline_) == std::cv_status::timeout && armed_) {
                if (DWORD child = static_cast<DWORD>(vxtest::running_child)) {
                    if (HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, child))
                        TerminateProcess(h, 137);
                }
                report_deadlock();
                _exit(124);
            }
        }
    }

public:
    // Returns once the thread runs.  32-bit Wine can kill the process with a
    // segmentation fault when it exits while a thread is still starting, and
    // a case that ends at once has the program exit right after this.
    void start() {
        std::thread([this] { watch(); }).detach();
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [this] { return started_; });
    }
    void arm(unsigned seconds) {
        std::lock_guard<std::mutex> hold(lock_);
        armed_ = true;
        deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        changed_.notify_one();
    }
    void disarm() {
        std::lock_guard<std::mutex> hold(lock_);
        armed_ = false;
        changed_.notify_one();
    }
};

// Never destroyed: its thread waits on it until the process ends.
Watchdog &watchdog = *new Watchdog;

std::vector<std::string> environment_now() {
    std::vector<std::string> entries;
    char *block = GetEnvironmentStringsA();
    for (const char *e = block; e && *e; e += strlen(e) + 1)
        if (e[0] != '=') entries.emplace_back(e);  // "=C:" entries are the drives' directories
    FreeEnvironmentStringsA(block);
    return entries;
}

void clear_environment() {
    for (const std::string &entry : environment_now())
        _putenv_s(entry.substr(0, entry.find('=')).c_str(), "");
}
#else
extern "C" char **environ;

void on_alarm(int) {
    if (vxtest::running_child > 0) kill(vxtest::running_child, SIGKILL);
    report_deadlock();
    _exit(124);
}

std::vector<std::string> environment_now() {
    std::vector<std::string> entries;
    for (char **e = environ; *e; ++e) entries.emplace_back(*e);
    return entries;
}

void clear_environment() { clearenv(); }
#endif

class Isolation : public testing::EmptyTestEventListener {
    std::vector<std::string> environment_;
    unsigned seconds_ = 30;

    void OnTestProgramStart(const testing::UnitTest &) override {
        environment_ = environment_now();
        seconds_ = case_seconds();
#if defined(_WIN32)
        watchdog.start();
#else
        signal(SIGALRM, on_alarm);
#endif
    }

    void OnTestStart(const testing::TestInfo &info) override {
        snprintf(running_case, sizeof running_case, "%s.%s", info.test_suite_name(), info.name());
#if defined(_WIN32)
        watchdog.arm(seconds_);
#else
        alarm(seconds_);
#endif
    }

    void OnTestEnd(const testing::TestInfo &) override {
#if defined(_WIN32)
        watchdog.disarm();
#else
        alarm(0);
#endif
        while (VXStartupState()->start_count > 0) VXShutdown(0);
        // What the final shutdown leaves, whatever the case set by hand.
        VXLogClose();
        VXErrorLogClose();
        vx_datadir_release();
        vx_state_reset();
        vx_state_release();
        VXCrashFilterRemove();  // the reset installed it; it outlives shutdowns
        vx_start.language = 0;
        seam_reset();
        clear_environment();
        for (const std::string &entry : environment_) {
            size_t eq = entry.find('=');
            if (eq != std::string::npos)
                setenv(entry.substr(0, eq).c_str(), entry.c_str() + eq + 1, 1);
        }
    }
};

const bool installed = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new Isolation);
    return true;
}();

}  // namespace
