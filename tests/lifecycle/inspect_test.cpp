// The read-only views of start-up's log and data-directory state.
#include <gtest/gtest.h>

#include "lifecycle/vxrt.h"
#include "support/kernel.h"

namespace {

using vxtest::KernelTest;

class Inspect : public KernelTest {};

TEST_F(Inspect, LogAsStartupSetItUp) {
    ASSERT_EQ(0, start("[TEST]\nLogFile=app\nLogThreadId=1\nLogMillisecs=1\nLogDebugger=1\n",
                       VXSTART_CONSOLE_ON));
    VXLogInfo info;
    VXLogStatus(&info);
    EXPECT_EQ(dir.windows("app.log"), info.file);
    EXPECT_EQ(VXLOG_THREADID | VXLOG_MILLISECS, info.options);
    EXPECT_EQ(1u, info.console);
    EXPECT_EQ(1u, info.debugger);

    VXShutdown(0);
    VXLogStatus(&info);
    EXPECT_STREQ("", info.file);  // closed by the final shutdown
    EXPECT_EQ(0u, info.console);
}

TEST_F(Inspect, NoLogFile) {
    ASSERT_EQ(0, start("[TEST]\n"));
    VXLogInfo info;
    VXLogStatus(&info);
    EXPECT_STREQ("", info.file);
    EXPECT_EQ(0u, info.options);
    VXLogStatus(nullptr);  // ignored
}

TEST_F(Inspect, DataDirectoriesInListOrder) {
    dir.mkdir("d1");
    dir.mkdir("d2");
    ASSERT_EQ(0, start("[TEST]\nDataDir=d1\n+d2\n"));
    ASSERT_NE(nullptr, VXDataDirEntry(0));
    EXPECT_EQ(dir.windows("d1"), VXDataDirEntry(0));
    EXPECT_EQ(dir.windows("d2"), VXDataDirEntry(1));
    EXPECT_EQ(nullptr, VXDataDirEntry(2));
    VXShutdown(0);
    EXPECT_EQ(nullptr, VXDataDirEntry(0));
}

TEST_F(Inspect, OemCharacterSet) {
    EXPECT_EQ(VXCHARSET_ANSI, VXCharsetOem());
    ASSERT_EQ(0, start("[TEST]\nOemCharacterSet=Ebcdic\n"));
    EXPECT_EQ(VXCHARSET_EBCDIC, VXCharsetOem());
}

}  // namespace
