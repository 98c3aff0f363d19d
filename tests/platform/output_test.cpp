#include "platform/output.h"

#include <gtest/gtest.h>

#include "support/support.h"

#if defined(__unix__)
#include <fcntl.h>
#include <unistd.h>

// Linux has no debugger output of its own: standard error stands in.
TEST(PlatformOutput, DebuggerOutputGoesToStandardErrorOnLinux) {
    vxtest::TempDir dir;
    int saved = dup(2);
    int fd = open(dir.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 2);
    close(fd);
    plat_debug_output("to the debugger\n");
    dup2(saved, 2);
    close(saved);
    EXPECT_EQ("to the debugger\n", dir.read("stderr"));
}
#endif
