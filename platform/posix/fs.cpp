// Files and directories with Windows rules over the Linux file system.  A
// file handle is the file descriptor itself.
//
// Sharing is kept in open file description locks, which tell apart every
// open of a file, in this process or another, and go away with it: each open
// holds read locks on marker bytes far beyond any data, one for each access
// it has and one for each access it refuses to share.  An open first sets its
// own markers and then looks for conflicting markers of other opens, so of
// two conflicting opens racing each other at least one sees the other.
#define _FILE_OFFSET_BITS 64

#include "platform/fs.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "platform/posix/drives.h"
#include "platform/posix/owner_only.h"
#include "platform/seam.h"

namespace {

// Descriptors that this layer opened on something other than a pipe, where a
// write cannot raise SIGPIPE: decided once at the open, so that their writes
// need no change of the signal mask.  Others (standard output, descriptors
// above the set) are written with SIGPIPE blocked.
constexpr int kQuietFds = 4096;
std::atomic<uint64_t> quiet_fds[kQuietFds / 64];

void set_quiet(int fd, bool quiet) {
    if (fd < 0 || fd >= kQuietFds) return;
    const uint64_t bit = uint64_t{1} << (fd % 64);
    if (quiet)
        quiet_fds[fd / 64].fetch_or(bit, std::memory_order_relaxed);
    else
        quiet_fds[fd / 64].fetch_and(~bit, std::memory_order_relaxed);
}

bool is_quiet(int fd) {
    return fd >= 0 && fd < kQuietFds &&
           (quiet_fds[fd / 64].load(std::memory_order_relaxed) >> (fd % 64) & 1);
}

enum Marker { HAS_READ, HAS_WRITE, DENIES_READ, DENIES_WRITE };
constexpr off_t marker_base = static_cast<off_t>(0x7fffffff00000000LL);

struct flock marker_lock(short type, Marker marker) {
    struct flock lock;
    memset(&lock, 0, sizeof lock);
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = marker_base + marker;
    lock.l_len = 1;
    return lock;
}

void hold_marker(int fd, Marker marker) {
    struct flock lock = marker_lock(F_RDLCK, marker);
    fcntl(fd, F_OFD_SETLK, &lock);
}

bool other_holds(int fd, Marker marker) {
    struct flock lock = marker_lock(F_WRLCK, marker);
    return fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

// Markers can only be set on a descriptor open for reading; one that is not
// (a file without read permission opened for writing) is only checked.
int claim_sharing(int fd, bool readable, uint32_t access, uint32_t share) {
    bool reads = access & PLAT_ACCESS_READ, writes = access & PLAT_ACCESS_WRITE;
    bool denies_read = !(share & PLAT_SHARE_READ), denies_write = !(share & PLAT_SHARE_WRITE);
    if (readable) {
        if (reads) hold_marker(fd, HAS_READ);
        if (writes) hold_marker(fd, HAS_WRITE);
        if (denies_read) hold_marker(fd, DENIES_READ);
        if (denies_write) hold_marker(fd, DENIES_WRITE);
    }
    if ((reads && other_holds(fd, DENIES_READ)) || (writes && other_holds(fd, DENIES_WRITE)) ||
        (denies_read && other_holds(fd, HAS_READ)) || (denies_write && other_holds(fd, HAS_WRITE)))
        return PLAT_FS_SHARING_VIOLATION;
    return PLAT_FS_OK;
}

int kind_of(int err) {
    switch (err) {
        case 0:
            return PLAT_FS_OK;
        case ENOENT:
            return PLAT_FS_NOT_FOUND;
        case ENOTDIR:
            return PLAT_FS_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
            return PLAT_FS_ACCESS_DENIED;
        case EMFILE:
        case ENFILE:
            return PLAT_FS_TOO_MANY_FILES;
        case EEXIST:
            return PLAT_FS_EXISTS;
        case ENOTEMPTY:
            return PLAT_FS_DIR_NOT_EMPTY;
        case ENAMETOOLONG:
            return PLAT_FS_TOO_LONG;
        case ENOSPC:
        case EDQUOT:
            return PLAT_FS_DISK_FULL;
        default:
            return PLAT_FS_FAILED;
    }
}

// A missing name: the file is not found when its directory exists, else
// the path is not found.
int missing_kind(int err, char *host) {
    if (err != ENOENT) return kind_of(err);
    char *slash = strrchr(host, '/');
    if (!slash) return PLAT_FS_NOT_FOUND;
    char saved = slash[1];
    slash[1] = 0;
    struct stat st;
    bool dir_exists = stat(host, &st) == 0 && S_ISDIR(st.st_mode);
    slash[1] = saved;
    return dir_exists ? PLAT_FS_NOT_FOUND : PLAT_FS_PATH_NOT_FOUND;
}

}  // namespace

int plat_file_open(const char *path, uint32_t access, uint32_t share, PlatDisposition disposition,
                   uint32_t flags, VXFile *file) {
    *file = VXFILE_INVALID;
    if (int kind = seam_take_open_failure()) return kind;
    char host[DRIVE_HOST_MAX];
    if (int r = drive_host_path(path, host, sizeof host)) return r;

    // Emptying waits until sharing allows it, so no O_TRUNC here.  The open
    // itself never waits: a FIFO opened for reading does not wait for a
    // writer, and one opened for writing fails at once without a reader.
    int oflags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (disposition != PLAT_OPEN_EXISTING) oflags |= O_CREAT;
    if (disposition == PLAT_CREATE_NEW) oflags |= O_EXCL;
    const bool owner_only = plat_owner_only();
    if (owner_only) oflags |= O_NOFOLLOW;
    const mode_t mode = owner_only ? 0600 : 0666;
    bool readable = true;
    int fd = open(host, oflags | (access & PLAT_ACCESS_WRITE ? O_RDWR : O_RDONLY), mode);
    if (fd < 0 && errno == EACCES && access == PLAT_ACCESS_WRITE) {
        readable = false;
        fd = open(host, oflags | O_WRONLY, mode);
    }
    if (fd < 0) return missing_kind(errno, host);
    if (owner_only && fchmod(fd, 0600) != 0) {  // a file that was there already
        int err = errno;
        close(fd);
        return kind_of(err);
    }

    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return PLAT_FS_ACCESS_DENIED;
    }
    if (S_ISFIFO(st.st_mode) && access == PLAT_ACCESS_WRITE && readable) {
        // Open for reading too, a FIFO would be its own reader and fill up
        // unread: written only, it needs a reader now or fails.
        close(fd);
        fd = open(host, (oflags & ~(O_CREAT | O_EXCL)) | O_WRONLY);
        if (fd < 0) return kind_of(errno);
    }
    // From here on reads and writes wait as they do on Windows.
    int status = fcntl(fd, F_GETFL);
    if (status == -1 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
        int err = errno;
        close(fd);
        return kind_of(err);
    }
    if (S_ISREG(st.st_mode)) {
        if (int r = claim_sharing(fd, readable, access, share)) {
            close(fd);
            return r;
        }
        if (disposition == PLAT_CREATE_ALWAYS && st.st_size > 0 && ftruncate(fd, 0) != 0) {
            int err = errno;
            close(fd);
            return kind_of(err);
        }
        if (flags & PLAT_OPEN_SEQUENTIAL) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    set_quiet(fd, !S_ISFIFO(st.st_mode));
    *file = fd;
    return PLAT_FS_OK;
}

void plat_file_close(VXFile file) {
    if (file == VXFILE_INVALID) return;
    set_quiet(static_cast<int>(file), false);
    close(static_cast<int>(file));
}

int plat_file_read(VXFile file, void *buffer, uint32_t count, uint32_t *done) {
    *done = 0;
    if (seam_take_read_failure()) return PLAT_FS_FAILED;
    ssize_t n;
    do n = read(static_cast<int>(file), buffer, count);
    while (n < 0 && errno == EINTR);
    if (n < 0) return kind_of(errno);
    *done = static_cast<uint32_t>(n);
    return PLAT_FS_OK;
}

namespace {

// Writes all of count bytes, as far as the test seam's disk space lets it;
// 0 or the errno that stopped it.
int write_all(int fd, const char *p, uint32_t count) {
    const uint32_t room = seam_take_disk_space(count);
    for (uint32_t left = room; left > 0;) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : ENOSPC;
        p += n;
        left -= static_cast<uint32_t>(n);
    }
    return room < count ? ENOSPC : 0;
}

}  // namespace

int plat_file_write(VXFile file, const void *buffer, uint32_t count) {
    if (seam_take_write_failure()) return PLAT_FS_FAILED;
    const int fd = static_cast<int>(file);
    const char *p = static_cast<const char *>(buffer);
    if (is_quiet(fd)) return kind_of(write_all(fd, p, count));
    // A pipe whose reader is gone fails the write, as on Windows, instead of
    // ending the process with SIGPIPE: the signal is blocked for this thread
    // alone meanwhile (the process's disposition stays the host's), and one
    // that the write raised is taken before the mask is restored.
    sigset_t pipe_signal, mask;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &mask);
    const int err = write_all(fd, p, count);
    if (err == EPIPE && !sigismember(&mask, SIGPIPE)) {
        const struct timespec no_wait = {0, 0};
        sigtimedwait(&pipe_signal, nullptr, &no_wait);
    }
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    return kind_of(err);
}

int plat_file_seek(VXFile file, int64_t offset, int origin, uint64_t *position) {
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2) return PLAT_FS_FAILED;
    off_t at = lseek(static_cast<int>(file), static_cast<off_t>(offset), whence[origin]);
    if (at < 0) return kind_of(errno);
    if (position) *position = static_cast<uint64_t>(at);
    return PLAT_FS_OK;
}

int plat_file_set_end(VXFile file) {
    off_t at = lseek(static_cast<int>(file), 0, SEEK_CUR);
    if (at < 0 || ftruncate(static_cast<int>(file), at) != 0) return kind_of(errno);
    return PLAT_FS_OK;
}

VXFile plat_file_stdout(void) { return STDOUT_FILENO; }

int plat_file_type(VXFile file, uint64_t *size) {
    if (size) *size = 0;
    struct stat st;
    if (file == VXFILE_INVALID || fstat(static_cast<int>(file), &st) != 0) return PLAT_FILE_UNKNOWN;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return PLAT_FILE_PIPE;
    if (!S_ISREG(st.st_mode)) return PLAT_FILE_DEVICE;
    if (size) *size = static_cast<uint64_t>(st.st_size);
    return PLAT_FILE_DISK;
}

int plat_file_attributes(const char *path, uint32_t *attributes) {
    *attributes = 0;
    char host[DRIVE_HOST_MAX];
    struct stat st;
    if (int r = drive_host_path(path, host, sizeof host, &st)) return r;
    // What the path walk saw of anything but a link is what stat would say.
    if ((st.st_mode == 0 || S_ISLNK(st.st_mode)) && stat(host, &st) != 0)
        return missing_kind(errno, host);
    if (S_ISDIR(st.st_mode)) *attributes |= PLAT_ATTR_DIRECTORY;
    if (!(st.st_mode & 0222)) *attributes |= PLAT_ATTR_READONLY;
    if (!*attributes) *attributes = PLAT_ATTR_NORMAL;
    return PLAT_FS_OK;
}

int plat_dir_create(const char *path) {
    char host[DRIVE_HOST_MAX];
    if (int r = drive_host_path(path, host, sizeof host)) return r;
    if (mkdir(host, plat_owner_only() ? 0700 : 0777) == 0) return PLAT_FS_OK;
    int err = errno;
    return err == ENOENT ? PLAT_FS_PATH_NOT_FOUND : kind_of(err);
}

int plat_dir_remove(const char *path) {
    char host[DRIVE_HOST_MAX];
    if (int r = drive_host_path(path, host, sizeof host)) return r;
    return rmdir(host) == 0 ? PLAT_FS_OK : missing_kind(errno, host);
}

int plat_file_delete(const char *path) {
    char host[DRIVE_HOST_MAX];
    if (int r = drive_host_path(path, host, sizeof host)) return r;
    return unlink(host) == 0 ? PLAT_FS_OK : missing_kind(errno, host);
}

// ---- Replacing a file whole ----

namespace {

// The length of the directory part of a path, its last separator included.
size_t dir_length(const char *path, const char *separators) {
    size_t n = strlen(path);
    while (n > 0 && !strchr(separators, path[n - 1])) --n;
    return n;
}

// Eight hex digits for a temporary name, random where the system can tell.
uint32_t temp_number() {
    static std::atomic<uint32_t> counter{0};
    uint32_t number;
    if (getrandom(&number, sizeof number, GRND_NONBLOCK) != sizeof number)
        number = static_cast<uint32_t>(getpid()) * 2654435761u + ++counter;
    return number;
}

}  // namespace

int plat_file_final_path(const char *path, char *out, size_t size) {
    if (size) out[0] = 0;
    char host[DRIVE_HOST_MAX];
    if (int r = drive_host_path(path, host, sizeof host)) return r;
    struct stat st;
    if (lstat(host, &st) != 0) return missing_kind(errno, host);
    if (!S_ISLNK(st.st_mode)) {
        if (strlen(path) >= size) return PLAT_FS_TOO_LONG;
        memcpy(out, path, strlen(path) + 1);
        return PLAT_FS_OK;
    }
    char real[PATH_MAX];
    if (!realpath(host, real)) return missing_kind(errno, host);
    // A file the drive map does not show cannot be named.
    if (int kind = plat_path_from_host(real, out, size)) {
        if (size) out[0] = 0;
        return kind;
    }
    return PLAT_FS_OK;
}

int plat_file_create_temp(const char *beside, char *temp, size_t size, VXFile *file) {
    *file = VXFILE_INVALID;
    if (size) temp[0] = 0;
    if (int kind = seam_take_temp_failure()) return kind;
    char host[DRIVE_HOST_MAX];
    if (int r = drive_host_path(beside, host, sizeof host)) return r;
    const size_t host_dir = dir_length(host, "/"), dir = dir_length(beside, "\\/");
    // O_EXCL never opens what is there, O_NOFOLLOW not even through a link;
    // a name that is taken is passed over for another.
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[16];
        snprintf(name, sizeof name, "~vx%08x.tmp", temp_number());
        const size_t n = strlen(name);
        if (host_dir + n >= sizeof host || dir + n >= size) return PLAT_FS_TOO_LONG;
        memcpy(host + host_dir, name, n + 1);
        int fd = open(host, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd >= 0) {
            memcpy(temp, beside, dir);
            memcpy(temp + dir, name, n + 1);
            *file = fd;
            return PLAT_FS_OK;
        }
        if (errno != EEXIST) return kind_of(errno);
    }
    return PLAT_FS_EXISTS;
}

int plat_file_copy_attributes(VXFile from, VXFile to) {
    struct stat st;
    if (fstat(static_cast<int>(from), &st) != 0) return kind_of(errno);
    return fchmod(static_cast<int>(to), st.st_mode & 07777) == 0 ? PLAT_FS_OK : kind_of(errno);
}

int plat_file_flush(VXFile file) {
    if (seam_take_flush_failure()) return PLAT_FS_FAILED;
    return fsync(static_cast<int>(file)) == 0 ? PLAT_FS_OK : kind_of(errno);
}

int plat_file_replace(const char *from, const char *to) {
    if (seam_take_replace_failure()) return PLAT_FS_FAILED;
    char host_from[DRIVE_HOST_MAX], host_to[DRIVE_HOST_MAX];
    if (int r = drive_host_path(from, host_from, sizeof host_from)) return r;
    if (int r = drive_host_path(to, host_to, sizeof host_to)) return r;
    if (rename(host_from, host_to) != 0) return kind_of(errno);
    // The new directory entry goes to the disk too.  The move is made; a
    // file system that cannot flush a directory does not undo it.
    const size_t dir = dir_length(host_to, "/");
    host_to[dir > 1 ? dir - 1 : dir] = 0;
    int fd = open(host_to, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
    return PLAT_FS_OK;
}
