#include "support/support.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace vxtest {

TempDir::TempDir(bool enter) {
    const char *base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vxrt-XXXXXX";
    char *made = mkdtemp(pattern.data());
    if (!made) abort();
    path_ = std::filesystem::canonical(made).string();
    if (enter) {
        previous_ = std::filesystem::current_path().string();
        std::filesystem::current_path(path_);
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    if (!previous_.empty()) std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(path_, ec);
}

std::string windows_path(const std::string &linux_path) {
    std::string out = "Z:";
    for (char c : linux_path) out += c == '/' ? '\\' : c;
    return out;
}

std::string TempDir::windows() const { return windows_path(path_); }
std::string TempDir::windows(const std::string &name) const { return windows_path(file(name)); }

void TempDir::write(const std::string &name, const std::string &content) const {
    std::ofstream(file(name), std::ios::binary) << content;
}

std::string TempDir::read(const std::string &name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool TempDir::exists(const std::string &name) const { return std::filesystem::exists(file(name)); }

void TempDir::mkdir(const std::string &name) const { std::filesystem::create_directories(file(name)); }

bool TempDir::sparse(const std::string &name, uint64_t size) const {
    int fd = open(file(name).c_str(), O_WRONLY | O_CREAT | O_LARGEFILE, 0600);
    if (fd < 0) return false;
    struct stat64 st;
    bool made = ftruncate64(fd, static_cast<off64_t>(size)) == 0 && fstat64(fd, &st) == 0 &&
                static_cast<uint64_t>(st.st_blocks) * 512 < size / 2;
    close(fd);
    return made;
}

volatile int running_child;

static int wait_for(pid_t pid) {
    running_child = pid;
    int status = 0;
    pid_t waited = waitpid(pid, &status, 0);
    running_child = 0;
    if (waited != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int in_child(const std::function<void()> &body) {
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        body();
        fflush(nullptr);
        _exit(testing::Test::HasFailure() ? 1 : 0);
    }
    return wait_for(pid);
}

// The test program's own file, found before any case changes directory.  Not
// /proc/self/exe: under valgrind that is valgrind's own tool.
static const std::string self_path = [] {
    char *path = realpath(program_invocation_name, nullptr);
    std::string found = path ? path : "/proc/self/exe";
    free(path);
    return found;
}();

int in_new_process(const std::function<void()> &body) {
    const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "." + info->name();
    const char *mark = getenv("VXTEST_NEW_PROCESS");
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
        _exit(127);
    }
    return wait_for(pid);
}

}  // namespace vxtest
