/*
 * Gives test cases a scratch directory that cleans up after itself, and ways to run a function in
 * a separate process whose test failures come back as a nonzero exit status. Outside Windows
 * in_child forks, while in_new_process forks and then executes the test program afresh, filtered
 * to the current case; on Windows both start the program again. The environment variable
 * VXTEST_NEW_PROCESS tells the restarted case that it is the child, and running_child holds the
 * child's process id while the parent waits.
 */
#include "support/support.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#if defined(_WIN32)
#include <windows.h>

#include <random>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <sstream>

namespace vxtest {

#if defined(_WIN32)
// The system's temporary directory, as Windows tells it (TMP, TEMP, ...).
static std::string temp_directory() {
    char path[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof path, path);
    // On success the length excludes the NUL; a buffer too small gives the size needed instead,
    // hence the upper check.
    if (n == 0 || n >= sizeof path) abort();
    // make_temp_dir adds its own backslash, so a trailing one goes.
    if (path[n - 1] == '\\') path[n - 1] = 0;
    return path;
}

// A new directory of its own under `base` (mkdtemp's work).
static std::string make_temp_dir(const std::string &base) {
    static std::mt19937 random(std::random_device{}() ^ GetCurrentProcessId());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[16];
        snprintf(name, sizeof name, "vxrt-%06x", static_cast<unsigned>(random() & 0xffffff));
        std::string path = base + "\\" + name;
        if (_mkdir(path.c_str()) == 0) return path;
        // A name already taken is worth another try; other errors would repeat, so they lead
        // straight to abort.
        if (errno != EEXIST) break;
    }
    abort();
}
#endif

TempDir::TempDir(bool enter) {
    // An empty TMPDIR counts as unset.
    const char *base = getenv("TMPDIR");
#if defined(_WIN32)
    std::string made = make_temp_dir(base && *base ? base : temp_directory());
    path_ = std::filesystem::canonical(made).string();
#else
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vxrt-XXXXXX";
    // mkdtemp overwrites the six X's in place and returns the same buffer, so pattern must outlive
    // made.
    char *made = mkdtemp(pattern.data());
    if (!made) abort();
    path_ = std::filesystem::canonical(made).string();
#endif
    if (enter) {
        // previous_ stays empty when the directory is not entered; the destructor takes that as
        // the sign to leave the current directory alone.
        previous_ = std::filesystem::current_path().string();
        std::filesystem::current_path(path_);
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // Step out before removing, as Windows refuses to delete a process's current directory. The
    // error_code forms keep the destructor from throwing.
    if (!previous_.empty()) std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(path_, ec);
}

std::string windows_path(const std::string &linux_path) {
#if defined(_WIN32)
    std::string out;  // a Windows path already
#else
    std::string out = "Z:";
#endif
    for (char c : linux_path) out += c == '/' ? '\\' : c;
    return out;
}

std::string TempDir::windows() const { return windows_path(path_); }
std::string TempDir::windows(const std::string &name) const { return windows_path(file(name)); }

void TempDir::write(const std::string &name, const std::string &content) const {
    std::ofstream(file(name), std::ios::binary) << content;
}

// A file that cannot be opened reads as an empty string; exists tells it from an empty file.
std::string TempDir::read(const std::string &name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool TempDir::exists(const std::string &name) const { return std::filesystem::exists(file(name)); }

void TempDir::mkdir(const std::string &name) const {
    std::filesystem::create_directories(file(name));
}

bool TempDir::sparse(const std::string &name, uint64_t size) const {
#if defined(_WIN32)
    HANDLE h = CreateFileA(file(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD ignored;
    // The result is not needed: the allocated size measured below decides.
    DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    bool sized = SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h);
    CloseHandle(h);
    DWORD high = 0;
    DWORD low = GetCompressedFileSizeA(file(name).c_str(), &high);
    uint64_t allocated = (static_cast<uint64_t>(high) << 32) | low;
    // Sparse means less than half of size is allocated, so a size of 0 or 1 gives false.
    return sized && low != INVALID_FILE_SIZE && allocated < size / 2;
#else
    int fd = open(file(name).c_str(), O_WRONLY | O_CREAT | O_LARGEFILE, 0600);
    if (fd < 0) return false;
    struct stat64 st;
    // st_blocks counts units of 512 bytes, whatever the file system's block size.
    bool made = ftruncate64(fd, static_cast<off64_t>(size)) == 0 && fstat64(fd, &st) == 0 &&
                static_cast<uint64_t>(st.st_blocks) * 512 < size / 2;
    close(fd);
    return made;
#endif
}

volatile int running_child;

// Works only while a case runs: outside one, current_test_info is null.
static std::string case_name() {
    const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

#if defined(_WIN32)
// The test program's own file.
static const std::string self_path = [] {
    char path[MAX_PATH + 1];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    return n > 0 && n < sizeof path ? std::string(path) : std::string();
}();

// Windows has no fork: a child process is this program again, running the
// current case alone.  VXTEST_NEW_PROCESS names the case and which of its
// in_child and in_new_process calls the child is for ("Suite.Case#2"); the
// child passes over the calls before it, runs the body of that one and ends
// with its result, as a forked child does.
static int run_again(const std::function<void()> &body) {
    // Parent and child number the calls alike, from 1 in each case, so the same call gets the same
    // name in both processes.
    static std::string counted_case;
    static int calls;
    const std::string name = case_name();
    if (name != counted_case) {
        counted_case = name;
        calls = 0;
    }
    const std::string call = name + "#" + std::to_string(++calls);
    if (const char *mark = getenv("VXTEST_NEW_PROCESS")) {
        if (call != mark) return 0;  // another call's child: this one is the parent's
        body();
        fflush(nullptr);
        _exit(testing::Test::HasFailure() ? 1 : 0);
    }
    fflush(nullptr);
    std::string command = "\"" + self_path + "\" --gtest_filter=" + name;
    // The child copies the environment when it is created, so the mark is set just around that;
    // the empty value removes it again.
    _putenv_s("VXTEST_NEW_PROCESS", call.c_str());
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    BOOL started = CreateProcessA(self_path.c_str(), command.data(), nullptr, nullptr, TRUE, 0,
                                  nullptr, nullptr, &startup, &process);
    _putenv_s("VXTEST_NEW_PROCESS", "");
    if (!started) return -1;
    CloseHandle(process.hThread);
    running_child = static_cast<int>(process.dwProcessId);
    WaitForSingleObject(process.hProcess, INFINITE);
    running_child = 0;
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

int in_child(const std::function<void()> &body) { return run_again(body); }
int in_new_process(const std::function<void()> &body) { return run_again(body); }
#else
// The raw wait status of the child, or -1.
static int wait_status(pid_t pid) {
    running_child = pid;
    int status = 0;
    pid_t waited = waitpid(pid, &status, 0);
    running_child = 0;
    return waited == pid ? status : -1;
}

// A raw wait status as an exit status, a signal as 128 plus its number.
static int exit_status(int status) {
    if (status == -1) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int in_child_wait_status(const std::function<void()> &body) {
    // Output still buffered would be copied into the child by fork and written twice.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        body();
        fflush(nullptr);
        // _exit keeps the child from running the rest of the suite and the exit handlers; it
        // flushes no stdio buffers, hence the call before. A failure recorded before the fork is
        // copied too and also gives 1.
        _exit(testing::Test::HasFailure() ? 1 : 0);
    }
    return wait_status(pid);
}

int in_child(const std::function<void()> &body) { return exit_status(in_child_wait_status(body)); }

// The test program's own file, found before any case changes directory.  Not
// /proc/self/exe: under valgrind that is valgrind's own tool.
static const std::string self_path = [] {
    // With a null buffer realpath allocates the result, which is freed here; a name it cannot
    // resolve falls back to the link in /proc.
    char *path = realpath(program_invocation_name, nullptr);
    std::string found = path ? path : "/proc/self/exe";
    free(path);
    return found;
}();

int in_new_process(const std::function<void()> &body) {
    const std::string name = case_name();
    const char *mark = getenv("VXTEST_NEW_PROCESS");
    // The mark holds the case name without a call number, so every in_new_process call that the
    // restarted case reaches runs its body there. The child returns from here and goes on with the
    // case.
    if (mark && name == mark) {  // this is the new process
        body();
        return testing::Test::HasFailure() ? 1 : 0;
    }
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        setenv("VXTEST_NEW_PROCESS", name.c_str(), 1);
        const std::string filter = "--gtest_filter=" + name;
        execl(self_path.c_str(), self_path.c_str(), filter.c_str(), static_cast<char *>(nullptr));
        // Reached only when execl fails.
        _exit(127);
    }
    return exit_status(wait_status(pid));
}
#endif

}  // namespace vxtest
