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
#include <unistd.h>

#include <string>
#include <vector>

#include "config/datadir.h"
#include "core/kernel.h"
#include "errors/log.h"
#include "lifecycle/state.h"
#include "lifecycle/vxrt.h"
#include "platform/seam.h"
#include "support/support.h"

extern char **environ;

namespace {

char running_case[256];

void write_text(const char *text) {
    for (size_t n = strlen(text); n > 0;) {
        ssize_t done = write(2, text, n);
        if (done <= 0) return;
        text += done;
        n -= static_cast<size_t>(done);
    }
}

void on_alarm(int) {
    if (vxtest::running_child > 0) kill(vxtest::running_child, SIGKILL);
    write_text("\n");
    write_text(running_case);
    write_text(" did not end in time (VXTEST_CASE_SECONDS): a deadlock?\n");
    _exit(124);
}

unsigned case_seconds() {
    const char *text = getenv("VXTEST_CASE_SECONDS");
    long seconds = text ? strtol(text, nullptr, 10) : 0;
    return seconds > 0 ? static_cast<unsigned>(seconds) : 30;
}

class Isolation : public testing::EmptyTestEventListener {
    std::vector<std::string> environment_;
    unsigned seconds_ = 30;

    void OnTestProgramStart(const testing::UnitTest &) override {
        for (char **e = environ; *e; ++e) environment_.emplace_back(*e);
        seconds_ = case_seconds();
        signal(SIGALRM, on_alarm);
    }

    void OnTestStart(const testing::TestInfo &info) override {
        snprintf(running_case, sizeof running_case, "%s.%s", info.test_suite_name(), info.name());
        alarm(seconds_);
    }

    void OnTestEnd(const testing::TestInfo &) override {
        alarm(0);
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
        clearenv();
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
