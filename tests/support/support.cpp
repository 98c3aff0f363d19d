#include "support/support.h"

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

int in_child(const std::function<void()> &body) { return in_child_within(0, body); }

int in_child_within(unsigned seconds, const std::function<void()> &body) {
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        alarm(seconds);
        body();
        fflush(nullptr);
        _exit(testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace vxtest
