// The user-interface tests run on an X server of their own: Xvfb, started
// here unless a test program above this one started it (a case re-run in a
// new process), so that no developer's display is ever used and every run
// sees the same screen (1280 by 1024 at 96 dots per inch).
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

// Starts Xvfb on display `number` and returns its process, or -1 when it
// could not start there.  Xvfb writes the number to the pipe once it accepts
// clients, and exits at once when another server holds the display.  It may
// write the number again later (and dies when it cannot), so the pipe stays
// open as long as the server runs.
pid_t start_xvfb(int number) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive the tests
        close(ready[0]);
        if (FILE *quiet = freopen("/dev/null", "w", stderr)) (void)quiet;
        char display[16], fd[16];
        snprintf(display, sizeof display, ":%d", number);
        snprintf(fd, sizeof fd, "%d", ready[1]);
        execlp("Xvfb", "Xvfb", display, "-displayfd", fd, "-screen", "0", "1280x1024x24", "-dpi",
               "96", "-nolisten", "tcp", "-noreset", static_cast<char *>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    char written[16] = {};
    ssize_t n = pid > 0 ? read(ready[0], written, sizeof written - 1) : -1;
    if (n > 0) return pid;  // ready[0] stays open
    close(ready[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return -1;
}

// An X server on a display that no other is using; its number, or -1.
int start_own_server(pid_t *server) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int number = 1000 + static_cast<int>((getpid() + attempt * 7919L) % 30000);
        *server = start_xvfb(number);
        if (*server > 0) return number;
    }
    return -1;
}

}  // namespace

// Sanitizer suppressions for the toolkit's own libraries, which are not
// instrumented: fontconfig keeps the fonts it has matched for the life of the
// process, and Pango loads them on a thread of its own, under locks that
// ThreadSanitizer does not see.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char *__tsan_default_suppressions() {
    return "race:libfontconfig.so\ncalled_from_lib:libfontconfig.so\ndeadlock:libglib-2.0.so\n";
}

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    pid_t server = 0;
    if (!testing::GTEST_FLAG(list_tests) && !getenv("VXTEST_XVFB")) {
        const int number = start_own_server(&server);
        if (number < 0) {
            fprintf(stderr, "Xvfb could not be started (scripts/deps ui installs it)\n");
            return 1;
        }
        const std::string display = ":" + std::to_string(number);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("VXTEST_XVFB", display.c_str(), 1);
    }
    // The same toolkit set-up whatever the desktop: X11, the built-in theme,
    // no accessibility bus, settings kept in memory.
    unsetenv("WAYLAND_DISPLAY");
    setenv("GDK_BACKEND", "x11", 1);
    setenv("GTK_THEME", "Adwaita", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    int result = RUN_ALL_TESTS();
    if (server > 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }
    return result;
}
