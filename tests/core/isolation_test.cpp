#include <gtest/gtest.h>
#include <stdlib.h>

#include <future>

#include "support/support.h"
#include "vxrt.h"

namespace {

TEST(CaseWatchdog, EndsACaseThatDoesNotEnd) {
    setenv("VXTEST_CASE_SECONDS", "1", 1);
    EXPECT_EQ(124, vxtest::in_new_process([] { std::promise<void>().get_future().wait(); }));
}

// These cases show what a program run by hand gets: the first leaves the
// kernel started, the ones after it find it shut down, and a new process
// finds even what lasts for a process fresh.  (Under ctest each case has a
// process of its own anyway.)
TEST(CaseIsolation, LeavesTheKernelStarted) {
    ASSERT_EQ(0, VXStartup("first", "1", "", VXSTART_INI_OPTIONAL, nullptr, nullptr));
    EXPECT_STREQ("FIRST", VXStartupState()->ini_base);
}

TEST(CaseIsolation, FindsTheKernelShutDown) { EXPECT_EQ(0u, VXStartupState()->start_count); }

TEST(CaseIsolation, NewProcessHasNoIniBaseName) {
    EXPECT_IN_NEW_PROCESS([] { EXPECT_STREQ("", VXStartupState()->ini_base); });
}

}  // namespace
