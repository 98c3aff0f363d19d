// Helpers shared by the test suites.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>

namespace vxtest {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.  With enter set, it is also the
// current directory while the object lives.
class TempDir {
public:
    explicit TempDir(bool enter = true);
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return path_; }
    // Linux path of a name inside the directory.
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    // The directory as the kernel sees it ("Z:\tmp\...").
    std::string windows() const;
    std::string windows(const std::string &name) const;

    void write(const std::string &name, const std::string &content) const;
    std::string read(const std::string &name) const;
    bool exists(const std::string &name) const;
    void mkdir(const std::string &name) const;
    // Makes `name` `size` bytes long without writing them (a sparse file,
    // costing no disk); false where the file system cannot.
    bool sparse(const std::string &name, uint64_t size) const;

private:
    std::string path_;
    std::string previous_;
};

// The Windows view of a Linux path under drive Z: ("/a/b" -> "Z:\a\b").
std::string windows_path(const std::string &linux_path);

// Runs body in a forked child process and returns its exit status: 0 when
// body ran without a test failure.  For cases that need a process of their
// own (the ini base name, environment variables).
int in_child(const std::function<void()> &body);
// The same with a watchdog: a child still running after `seconds` is ended
// by SIGALRM, so that a case that would hang fails instead.
int in_child_within(unsigned seconds, const std::function<void()> &body);

}  // namespace vxtest

#define EXPECT_IN_CHILD(body) EXPECT_EQ(0, vxtest::in_child(body))
// A child that must be done within ten seconds, even in the sanitizer builds.
#define EXPECT_IN_CHILD_WITHIN_10S(body) EXPECT_EQ(0, vxtest::in_child_within(10, body))
