// Helpers shared by the fuzz targets.  Each target is one
// LLVMFuzzerTestOneInput over the public interface; the same file builds
// against libFuzzer or against replay.cpp, which feeds it the corpus.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "platform/seam.h"
#include "vxrt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace vxfuzz {

// An input cut into pieces at NUL bytes: next() gives the text up to the
// next NUL (all of the rest when there is none), rest() all that is left.
class Pieces {
public:
    Pieces(const uint8_t *data, size_t size) : left_(reinterpret_cast<const char *>(data), size) {}
    std::string next() {
        size_t nul = left_.find('\0');
        std::string piece(left_.substr(0, nul));
        left_.remove_prefix(nul == std::string_view::npos ? left_.size() : nul + 1);
        return piece;
    }
    std::string_view rest() {
        std::string_view all = left_;
        left_ = {};
        return all;
    }
    bool empty() const { return left_.empty(); }
    // The first byte as a number (0 when none is left), taken off.
    unsigned byte() {
        if (left_.empty()) return 0;
        unsigned b = static_cast<unsigned char>(left_[0]);
        left_.remove_prefix(1);
        return b;
    }
    // Two bytes, low one first.
    uint16_t word() {
        unsigned low = byte();
        return static_cast<uint16_t>(low | byte() << 8);
    }

private:
    std::string_view left_;
};

// The kernel's view of the file system for a fuzz process: drive Z: is a
// fresh directory, which is also the current directory, so that whatever
// path an input names stays inside it.  Output meant for the debugger and
// the system log is kept in memory.  clear() empties the directory after an
// input; the directory goes when the process exits.
class Sandbox {
public:
    static Sandbox &get() {
        static Sandbox box;
        return box;
    }

    void write(const char *name, std::string_view text) const {
        std::string file = path_ + "/" + name;
        int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) abort();
        if (!text.empty() && write_all(fd, text) != 0) abort();
        close(fd);
    }
    std::string read(const char *name) const {
        std::string text;
        int fd = open((path_ + "/" + name).c_str(), O_RDONLY);
        if (fd < 0) return text;
        char buf[4096];
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
        close(fd);
        return text;
    }
    void mkdir(const char *name) const { ::mkdir((path_ + "/" + name).c_str(), 0755); }
    void clear() const { remove_inside(path_); }

private:
    std::string path_;

    Sandbox() {
        const char *base = getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/vxfuzz-XXXXXX";
        char *made = mkdtemp(pattern.data());
        if (!made) abort();
        char *real = realpath(made, nullptr);
        path_ = real;
        free(real);
        if (chdir(path_.c_str()) != 0) abort();
        seam_drive_map(("Z=" + path_).c_str());
        seam_capture_output(1);
        // The library's own directory as the kernel sees it.
        seam_module_path("Z:\\vxrt.so");
        setenv("PATH", path_.c_str(), 1);
        unsetenv("VXINI");
        unsetenv("TEMP");
        unsetenv("TMPDIR");
        // Date formats come from the settings, never from the user's locale.
        unsetenv("LC_ALL");
        unsetenv("LC_TIME");
        unsetenv("LANG");
    }
    ~Sandbox() { remove_all(path_); }

    static int write_all(int fd, std::string_view text) {
        while (!text.empty()) {
            ssize_t n = ::write(fd, text.data(), text.size());
            if (n <= 0) return -1;
            text.remove_prefix(size_t(n));
        }
        return 0;
    }
    static void remove_inside(const std::string &dir) {
        DIR *d = opendir(dir.c_str());
        if (!d) return;
        while (dirent *e = readdir(d)) {
            if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
            remove_all(dir + "/" + e->d_name);
        }
        closedir(d);
    }
    static void remove_all(const std::string &path) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) return;
        if (S_ISDIR(st.st_mode)) {
            chmod(path.c_str(), 0700);
            remove_inside(path);
            rmdir(path.c_str());
        } else {
            unlink(path.c_str());
        }
    }
};

// The start of the ini text of a target that writes its own: the settings
// section, with the crash filter off.  A fault then meets the sanitizer
// alone, as it does in every target (sanitizer_options.cpp).
#define FUZZ_SETTINGS "[FUZZ]\nDebugDumpOnException=0\n"

// A kernel started for one input on the ini text given (as fuzz.ini in the
// sandbox), shut down and the sandbox emptied when the object goes.
class Kernel {
public:
    explicit Kernel(std::string_view ini = FUZZ_SETTINGS, uint32_t options = 0) {
        Sandbox &box = Sandbox::get();
        box.write("fuzz.ini", ini);
        result = VXStartup("FUZZ", "1.0", "", options, "Z:\\fuzz.ini", nullptr);
    }
    ~Kernel() {
        while (VXStartupState()->start_count > 0) VXShutdown(0);
        Sandbox::get().clear();
    }
    Kernel(const Kernel &) = delete;
    Kernel &operator=(const Kernel &) = delete;

    int32_t result;
};

// A fault the sanitizers would not see: the input broke a rule of the
// interface.
#define FUZZ_CHECK(cond)                                                             \
    do {                                                                             \
        if (!(cond)) {                                                               \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            abort();                                                                 \
        }                                                                            \
    } while (0)

}  // namespace vxfuzz
