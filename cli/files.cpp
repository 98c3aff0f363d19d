// The command's own files: files named on the command line ("-" for standard
// input), the Linux path beside the kernel's Windows form, scratch files that
// no message names, temporary files and directories, whole writes and links,
// on Linux and on Windows.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#if defined(_WIN32)
#include <direct.h>
#include <io.h>
#include <windows.h>
#endif
#include <unistd.h>

#include "cli/cli.h"

#if !defined(_WIN32)
#define O_BINARY 0
#endif

std::string linux_path(const std::string &kernel_path) {
#if defined(_WIN32)
    (void)kernel_path;  // the kernel's path is the system's own
    return "";
#else
    char path[4096];
    VXErrorSuppress();  // a path without a Linux name is no error of the command's
    int32_t rc = VXPathToSystem(kernel_path.c_str(), path, sizeof path);
    VXErrorResume();
    return rc == 0 ? path : "";
#endif
}

std::string both_forms(const std::string &kernel_path) {
    std::string linux = linux_path(kernel_path);
    return linux.empty() ? kernel_path : kernel_path + " (" + linux + ")";
}

bool read_input(const std::string &name, size_t limit, std::string *text) {
    int fd = name == "-" ? STDIN_FILENO : open(name.c_str(), O_RDONLY | O_BINARY);
    if (fd < 0) return false;
    char buffer[1 << 16];
    long got;
    text->clear();
    while ((got = read(fd, buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        text->append(buffer, static_cast<size_t>(got));
        if (text->size() > limit) break;
    }
    int saved = errno;
    if (fd != STDIN_FILENO) close(fd);
    errno = saved;
    return got == 0 || text->size() > limit;
}

ScratchFile::~ScratchFile() {
    if (!path.empty()) unlink(path.c_str());
}

bool ScratchFile::create(const std::string &pattern, const std::string &text) {
    std::string name = pattern;
    size_t suffix = name.size() - name.rfind("XXXXXX") - 6;
    int fd = create_temp_file(&name, static_cast<int>(suffix));
    if (fd < 0) return false;
    path = name;
    bool written = write_all(fd, text);
    int saved = errno;
    close(fd);
    errno = saved;
    return written;
}

std::string temp_dir() {
    const char *tmp = getenv("TMPDIR");
    if (tmp && *tmp) return tmp;
#if defined(_WIN32)
    char path[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof path, path);
    if (n > 0 && n < sizeof path) {
        if (path[n - 1] == '\\') path[n - 1] = 0;
        return path;
    }
    return ".";
#else
    return "/tmp";
#endif
}

int create_temp_file(std::string *pattern, int suffix_length) {
#if defined(_WIN32)
    // The six X before the suffix become a name no file has.
    const size_t at = pattern->size() - static_cast<size_t>(suffix_length) - 6;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = pattern->substr(0, at) + "XXXXXX";
        if (_mktemp_s(name.data(), name.size() + 1) != 0) return -1;
        std::string path = name + pattern->substr(at + 6);
        int fd =
            _open(path.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd >= 0 || errno != EEXIST) {
            if (fd >= 0) *pattern = path;
            return fd;
        }
    }
    return -1;
#else
    return mkstemps(pattern->data(), suffix_length);
#endif
}

bool create_temp_dir(std::string *pattern) {
#if defined(_WIN32)
    return _mktemp_s(pattern->data(), pattern->size() + 1) == 0 && _mkdir(pattern->c_str()) == 0;
#else
    return mkdtemp(pattern->data()) != nullptr;
#endif
}

bool write_all(int fd, const std::string &text) {
    const char *p = text.data();
    size_t left = text.size();
    while (left > 0) {
#if defined(_WIN32)
        // _write takes an unsigned count: a piece of at most 1 MiB fits.
        const unsigned piece = left < (1u << 20) ? static_cast<unsigned>(left) : 1u << 20;
        const int n = _write(fd, p, piece);
#else
        const ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
#endif
        if (n <= 0) return false;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

bool full_path(const char *file, std::string *path) {
#if defined(_WIN32)
    char *found = _fullpath(nullptr, file, 0);
#else
    char *found = realpath(file, nullptr);
#endif
    if (!found) return false;
    *path = found;
    free(found);
    return true;
}

bool is_regular_file(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool link_file(const std::string &target, const std::string &link) {
#if defined(_WIN32)
    // Links need a privilege on Windows: a copy serves while the command runs.
    return CopyFileA(target.c_str(), link.c_str(), TRUE) != 0;
#else
    return symlink(target.c_str(), link.c_str()) == 0;
#endif
}

bool replace_file(const std::string &from, const char *to) {
#if defined(_WIN32)
    if (MoveFileExA(from.c_str(), to, MOVEFILE_REPLACE_EXISTING)) return true;
    errno = EACCES;
    return false;
#else
    return rename(from.c_str(), to) == 0;
#endif
}
