// The dump writer on Linux, as the fault filter uses it: the dump helper
// found, checked and started (a clone of this process), the channel to it
// and the wait for it, and the writer loaded into this process where no
// helper serves.  Also run-time library loading, the process as the writer
// takes it, and the dump file.
#include "platform/posix/dump_writer.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "core/text.h"
#include "platform/crash.h"
#include "platform/fs.h"
#include "platform/platform.h"
#include "platform/posix/drives.h"
#include "platform/posix/dump_helper.h"
#include "platform/seam.h"

namespace {

// The writer's file name, and the directory of the kernel's own file with
// its last slash, found when the filter is installed; empty when the kernel
// cannot tell its file.
const char writer_file[] = PLAT_DUMP_LIBRARY "." PLAT_DUMP_LIBRARY_EXT;
char kernel_dir[DRIVE_HOST_MAX];

}  // namespace

void dump_find_kernel_dir(void) {
    char own[DRIVE_HOST_MAX];
    kernel_dir[0] = 0;
    if (plat_module_path(own, sizeof own) != PLAT_FS_OK ||
        drive_host_path(own, kernel_dir, sizeof kernel_dir) != PLAT_FS_OK)
        return;
    char *slash = strrchr(kernel_dir, '/');
    if (slash)
        slash[1] = 0;
    else
        kernel_dir[0] = 0;
}

namespace {

// What only root or the process's user may change.
bool owned_by_user(const struct stat &st) {
    return (st.st_uid == 0 || st.st_uid == geteuid()) && !(st.st_mode & (S_IWGRP | S_IWOTH));
}

// `file` in `dir` (with its last slash) into `out` when the file is there
// as a regular file, not a link, and both it and the directory are
// owned_by_user: nobody else can put another program or library in its
// place.  Otherwise out is "".
bool trusted_file(const char *dir, const char *file, char *out) {
    out[0] = 0;
    const size_t dir_length = strlen(dir), file_length = strlen(file);
    if (!dir_length || dir_length + file_length >= DRIVE_HOST_MAX) return false;
    memcpy(out, dir, dir_length);
    out[dir_length] = 0;
    struct stat st;
    if (stat(out, &st) != 0 || !S_ISDIR(st.st_mode) || !owned_by_user(st)) return false;
    memcpy(out + dir_length, file, file_length + 1);
    if (lstat(out, &st) == 0 && S_ISREG(st.st_mode) && owned_by_user(st)) return true;
    out[0] = 0;
    return false;
}

// The trusted `file` beside the path `beside` (a file's host path, "" for
// none), else beside the kernel; false when neither is.
bool trusted_place(const char *beside, const char *file, char *out) {
    char dir[DRIVE_HOST_MAX];
    dir[0] = 0;
    if (const char *slash = strrchr(beside, '/')) {
        const size_t n = static_cast<size_t>(slash + 1 - beside);
        memcpy(dir, beside, n);
        dir[n] = 0;
    }
    return trusted_file(dir, file, out) || trusted_file(kernel_dir, file, out);
}

}  // namespace

void *plat_library_load(const char *path) {
    // A bare name goes to the system's own library search.
    if (!strpbrk(path, "\\/:")) return dlopen(path, RTLD_NOW | RTLD_LOCAL);
    char host[DRIVE_HOST_MAX];
    if (drive_host_path(path, host, sizeof host) != PLAT_FS_OK) return nullptr;
    return dlopen(host, RTLD_NOW | RTLD_LOCAL);
}

void *plat_library_symbol(void *library, const char *name) { return dlsym(library, name); }

void plat_library_free(void *library) { dlclose(library); }

void *plat_current_process(void) { return reinterpret_cast<void *>(static_cast<intptr_t>(-1)); }

uint32_t plat_process_id(void) { return static_cast<uint32_t>(getpid()); }

// 1 is the only state in which the system itself writes a core dump that the
// process's user may read.
int plat_process_dumpable(void) { return prctl(PR_GET_DUMPABLE, 0L, 0L, 0L, 0L) == 1; }

namespace {

// A directory of the process's user that nobody else may write, or a file
// of that user's that nobody else may open (one who opened it before would
// still read what is written) and that has no other name.
bool users_own(int fd, mode_t kind) {
    struct stat st;
    if (fstat(fd, &st) != 0 || (st.st_mode & S_IFMT) != kind || st.st_uid != geteuid())
        return false;
    if (kind == S_IFDIR) return !(st.st_mode & (S_IWGRP | S_IWOTH));
    return !(st.st_mode & (S_IRWXG | S_IRWXO)) && st.st_nlink == 1;
}

int open_dir(const char *host) { return open(host, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY); }

// `dir`, `own_dir` (null for none) and `name` joined with slashes into
// path, as much as fits.
void join_dump_path(char *path, size_t size, const char *dir, const char *own_dir,
                    const char *name) {
    vx_copy(path, dir, size);
    const char *parts[] = {own_dir, name};
    for (const char *part : parts) {
        if (!part) continue;
        size_t n = strlen(path);
        if (n && path[n - 1] != '/' && n + 1 < size) path[n++] = '/';
        vx_copy(path + n, part, size - n);
    }
}

}  // namespace

VXFile plat_dump_file_open(const char *dir, const char *own_dir, const char *name, char *path,
                           size_t path_size) {
    vx_copy(path, "", path_size);
    // The current directory by its name, so that the path told is a full one.
    char host[DRIVE_HOST_MAX];
    if (!*dir) {
        if (!getcwd(host, sizeof host)) strcpy(host, ".");
    } else if (drive_host_path(dir, host, sizeof host) != PLAT_FS_OK) {
        return VXFILE_INVALID;
    }
    int at = open_dir(host);
    if (at < 0 && errno == ENOENT && mkdir(host, 0700) == 0) at = open_dir(host);
    if (at < 0) return VXFILE_INVALID;
    if (own_dir) {
        const int made = mkdirat(at, own_dir, 0700);
        const int own =
            made == 0 || errno == EEXIST
                ? openat(at, own_dir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY)
                : -1;
        close(at);
        if (own < 0) return VXFILE_INVALID;
        at = own;
        if (!users_own(at, S_IFDIR)) {
            close(at);
            return VXFILE_INVALID;
        }
    }
    // Made new, else the user's own file emptied; a FIFO does not hold the
    // open up, and is then refused as a file of another kind.
    const int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = openat(at, name, flags | O_CREAT | O_EXCL, 0600);
    if (fd < 0 && errno == EEXIST) {
        fd = openat(at, name, flags);
        if (fd >= 0 && (!users_own(fd, S_IFREG) || ftruncate(fd, 0) != 0)) {
            close(fd);
            fd = -1;
        }
    }
    close(at);
    if (fd < 0) return VXFILE_INVALID;
    join_dump_path(path, path_size, host, own_dir, name);
    return fd;
}

// The dump writer.  Everything here runs in the fault filter: system calls
// and buffers of fixed size only, no heap.
struct PlatDumpWriter {
    char path[DRIVE_HOST_MAX];  // the trusted writer's host path, "" for none
    char name[256];
    pid_t helper;  // the dump helper, 0 while none runs
    int channel;   // this end of its socket pair
    int64_t deadline;
    void *library;  // the writer loaded into this process
    PlatDumpWrite write;
};

namespace {

// How long the helper may take to write a dump before it is stopped, so that
// a helper that hangs cannot keep a failing process from ending.
constexpr int64_t helper_milliseconds = 60 * 1000;

PlatDumpWriter dump_writer;

void copy_text(char *to, const char *from, size_t size) {
    size_t n = from ? strnlen(from, size - 1) : 0;
    memcpy(to, from ? from : "", n);
    to[n] = 0;
}

void put_decimal(char *out, uint32_t n) {
    char digits[12];
    int count = 0;
    do digits[count++] = static_cast<char>('0' + n % 10);
    while (n /= 10);
    while (count) *out++ = digits[--count];
    *out = 0;
}

int64_t monotonic_milliseconds(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Starts the helper: the trusted one beside the writer's path as the kernel
// gave it, else beside the kernel.  The child is a copy of this process made
// by the clone system call itself (fork would run the process's fork
// handlers and take the heap's locks), with no signal to the parent when it
// ends, so that a host's own wait for any child does not take it.
bool start_helper(PlatDumpWriter *writer, const char *given_host) {
    char helper[DRIVE_HOST_MAX];
    if (!trusted_place(given_host, PLAT_DUMP_HELPER, helper)) return false;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return false;
    char channel_text[12], pid_text[12];
    put_decimal(channel_text, static_cast<uint32_t>(pair[1]));
    put_decimal(pid_text, static_cast<uint32_t>(getpid()));
    char helper_name[] = PLAT_DUMP_HELPER;
    char *argv[] = {helper_name, channel_text, pid_text, writer->path, writer->name, nullptr};
    const long pid = syscall(SYS_clone, 0L, 0L, 0L, 0L, 0L);
    if (pid == 0) {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        fcntl(pair[1], F_SETFD, 0);
        execve(helper, argv, environ);
        _exit(127);
    }
    close(pair[1]);
    if (pid < 0) {
        close(pair[0]);
        return false;
    }
    writer->helper = static_cast<pid_t>(pid);
    writer->channel = pair[0];
    const int fixed = seam_dump_helper_time_override();
    writer->deadline = monotonic_milliseconds() + (fixed >= 0 ? fixed : helper_milliseconds);
    // Yama may let only a process's ancestors trace it: the helper is let in.
    prctl(PR_SET_PTRACER, static_cast<unsigned long>(pid), 0UL, 0UL, 0UL);
    return true;
}

// The helper's next answer; false when it ends without one (it did not
// start, or failed) or its time is up.
bool helper_answer(PlatDumpWriter *writer, int32_t *answer) {
    for (;;) {
        const int64_t left = writer->deadline - monotonic_milliseconds();
        if (left <= 0) return false;
        struct pollfd wait = {writer->channel, POLLIN, 0};
        const int ready = poll(&wait, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        return recv(writer->channel, answer, sizeof *answer, 0) == sizeof *answer;
    }
}

// The request and the dump file, sent without SIGPIPE should the helper have
// ended.
bool send_request(PlatDumpWriter *writer, intptr_t file, int32_t dump_type,
                  const PlatDumpException *exception) {
    DumpRequest request = {exception ? exception->thread_id : 0, dump_type,
                           exception ? reinterpret_cast<uintptr_t>(exception->fault) : 0};
    DumpMessage message;
    dump_message_init(&message, &request);
    struct cmsghdr *descriptor = CMSG_FIRSTHDR(&message.header);
    descriptor->cmsg_level = SOL_SOCKET;
    descriptor->cmsg_type = SCM_RIGHTS;
    descriptor->cmsg_len = CMSG_LEN(sizeof(int));
    const int fd = static_cast<int>(file);
    memcpy(CMSG_DATA(descriptor), &fd, sizeof fd);
    return sendmsg(writer->channel, &message.header, MSG_NOSIGNAL) == sizeof request;
}

// Waits for the helper to end (its end of the socket closes when it does),
// or stops it when its time is up.
void end_helper(PlatDumpWriter *writer) {
    int32_t more;
    while (helper_answer(writer, &more)) {
    }
    kill(writer->helper, SIGKILL);  // harmless once it has ended: it is not reaped yet
    waitpid(writer->helper, nullptr, __WALL);
    close(writer->channel);
    prctl(PR_SET_PTRACER, 0UL, 0UL, 0UL, 0UL);
    writer->helper = 0;
}

// The writer loaded into this process, as long as its heap still serves the
// library loader, and never for a process that may not be dumped.
bool load_here(PlatDumpWriter *writer) {
    if (!plat_process_dumpable()) return false;
    const char *places[] = {writer->path, writer->name};
    for (const char *each : places) {
        if (!*each) continue;
        void *library = dlopen(each, RTLD_NOW | RTLD_LOCAL);
        if (!library) continue;
        writer->write =
            reinterpret_cast<PlatDumpWrite>(plat_library_symbol(library, PLAT_DUMP_ENTRY));
        if (writer->write) {
            writer->library = library;
            return true;
        }
        plat_library_free(library);
    }
    return false;
}

}  // namespace

PlatDumpWriter *plat_dump_writer_load(const char *path, const char *name) {
    PlatDumpWriter *writer = &dump_writer;
    copy_text(writer->name, name, sizeof writer->name);
    writer->helper = 0;
    writer->library = nullptr;
    writer->write = nullptr;
    char host[DRIVE_HOST_MAX];
    if (!path || drive_host_path(path, host, sizeof host) != PLAT_FS_OK) host[0] = 0;
    trusted_place(host, writer_file, writer->path);
    if (start_helper(writer, host)) {
        int32_t answer;
        const bool answered = helper_answer(writer, &answer);
        if (answered && answer == DUMP_WRITER_LOADED) return writer;
        end_helper(writer);
        if (answered) return nullptr;  // it found no writer
    }
    return load_here(writer) ? writer : nullptr;
}

int32_t plat_dump_writer_write(PlatDumpWriter *writer, intptr_t file, int32_t dump_type,
                               const PlatDumpException *exception) {
    if (writer->helper) {
        int32_t answer;
        if (!send_request(writer, file, dump_type, exception) || !helper_answer(writer, &answer))
            return 0;
        if (answer != DUMP_NOT_TRACEABLE) return answer;
        // Not allowed to read this process (Yama, a container): the dump is
        // written from here after all.
        end_helper(writer);
        if (!load_here(writer)) return 0;
    }
    return writer->write(plat_current_process(), plat_process_id(), file, dump_type, exception,
                         nullptr, nullptr);
}

void plat_dump_writer_free(PlatDumpWriter *writer) {
    if (writer->helper) end_helper(writer);
    if (writer->library) plat_library_free(writer->library);
    writer->library = nullptr;
}
