// Files named on the command line: "-" for standard input, the Linux path
// beside the kernel's Windows form, and scratch files that no message names.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "cli/cli.h"

std::string linux_path(const std::string &kernel_path) {
    char path[4096];
    VXErrorSuppress();  // a path without a Linux name is no error of the command's
    int32_t rc = VXPathToSystem(kernel_path.c_str(), path, sizeof path);
    VXErrorResume();
    return rc == 0 ? path : "";
}

std::string both_forms(const std::string &kernel_path) {
    std::string linux = linux_path(kernel_path);
    return linux.empty() ? kernel_path : kernel_path + " (" + linux + ")";
}

bool read_input(const std::string &name, size_t limit, std::string *text) {
    int fd = name == "-" ? STDIN_FILENO : open(name.c_str(), O_RDONLY);
    if (fd < 0) return false;
    char buffer[1 << 16];
    ssize_t got;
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

std::string scratch_dir(void) {
    const char *tmp = getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

ScratchFile::~ScratchFile() {
    if (!path.empty()) unlink(path.c_str());
}

bool ScratchFile::create(const std::string &pattern, const std::string &text) {
    std::string name = pattern;
    size_t suffix = name.size() - name.rfind("XXXXXX") - 6;
    int fd = mkstemps(name.data(), static_cast<int>(suffix));
    if (fd < 0) return false;
    path = name;
    bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    int saved = errno;
    close(fd);
    errno = saved;
    return written;
}
