#include "platform/output.h"

#include <gtest/gtest.h>

#include "support/support.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#if defined(__unix__)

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

// The fault filter's line: exactly the bytes asked for, which need no NUL,
// straight to the process's standard error (the descriptor on Linux, the
// handle on Windows).
TEST(PlatformOutput, StandardErrorTakesTheBytesAsked) {
    vxtest::TempDir dir;
    const char text[] = "vxrt: one line\nand not this";
#if defined(_WIN32)
    HANDLE saved = GetStdHandle(STD_ERROR_HANDLE);
    HANDLE file = CreateFileA(dir.file("stderr").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    SetStdHandle(STD_ERROR_HANDLE, file);
    plat_stderr_write(text, 15);
    SetStdHandle(STD_ERROR_HANDLE, saved);
    CloseHandle(file);
#else
    int saved = dup(2);
    int fd = open(dir.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 2);
    close(fd);
    plat_stderr_write(text, 15);
    dup2(saved, 2);
    close(saved);
#endif
    EXPECT_EQ("vxrt: one line\n", dir.read("stderr"));
}
