// Helpers shared by the test suites.
#pragma once

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <string>

#include "support/portable.h"

// A build with AddressSanitizer or ThreadSanitizer, whose runtime takes the
// fault signals and stands behind the heap.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VXTEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VXTEST_SANITIZED 1
#endif
#endif

namespace vxtest {

// Whether the process runs under valgrind, whose own heap and signal
// handling stand behind the C library's.
inline bool under_valgrind() {
    const char *preload = getenv("LD_PRELOAD");
    return preload && strstr(preload, "vgpreload");
}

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

// The Windows view of a Linux path under drive Z: ("/a/b" -> "Z:\a\b"); on
// Windows the path itself, with backslashes.
std::string windows_path(const std::string &linux_path);

// What separates the elements of PATH, whose elements are the system's paths.
#if defined(_WIN32)
constexpr const char *path_list_separator = ";";
#else
constexpr const char *path_list_separator = ":";
#endif

// Runs body in a forked child process and returns its exit status: 0 when
// body ran without a test failure.  For cases that need a second process
// beside this one (sharing between processes, rlimits, a changed locale).
// Windows cannot fork: there the child runs the case again up to this call
// (in a directory of its own) and then body, as in_new_process does.
int in_child(const std::function<void()> &body);
#if !defined(_WIN32)
// in_child's fork and wait: the child's raw wait status, or -1.
int in_child_wait_status(const std::function<void()> &body);
#endif
// Runs the current case again in a new process of this program, which runs
// body, and returns its exit status.  For cases that need what lasts for a
// process fresh (the ini base name, the API settings read once), whatever the
// cases before them did.
int in_new_process(const std::function<void()> &body);
// The child in_child waits for (its process id), 0 while none.
extern volatile int running_child;

}  // namespace vxtest

#define EXPECT_IN_CHILD(body) EXPECT_EQ(0, vxtest::in_child(body))
#define EXPECT_IN_NEW_PROCESS(body) EXPECT_EQ(0, vxtest::in_new_process(body))
