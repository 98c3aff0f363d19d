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

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "platform/posix/drives.h"
#include "platform/posix/fs_memo.h"
#include "platform/save_name.h"
#include "platform/seam.h"

namespace {

// What this layer's open found of each descriptor it made, so that neither a
// write nor a question about the kind needs to ask the system again.  A
// descriptor that is not a pipe cannot raise SIGPIPE: its writes need no
// change of the signal mask.  Others (standard output, descriptors above the
// table) are written with SIGPIPE blocked and asked with fstat.
constexpr int kKnownFds = 4096;
enum FdFact : uint8_t {
    FD_QUIET = 1,  // no pipe: a write cannot raise SIGPIPE
    FD_DISK = 2,   // a regular file
    FD_LARGE = 4,  // a regular file beyond the default read-ahead window at the open
};
std::atomic<uint8_t> fd_facts[kKnownFds];

void set_facts(int fd, uint8_t facts) {
    if (fd >= 0 && fd < kKnownFds) fd_facts[fd].store(facts, std::memory_order_relaxed);
}

uint8_t facts_of(int fd) {
    return fd >= 0 && fd < kKnownFds ? fd_facts[fd].load(std::memory_order_relaxed) : 0;
}

// The calling thread's newest open of a regular file, until it is closed,
// and the size that open saw (plat_file_type_at_open).
struct NewestOpen {
    int fd;
    uint64_t size;
};
thread_local NewestOpen newest_open = {-1, 0};

// The hint widens the read-ahead, which a file within the default window
// (128 KiB) cannot use.
constexpr off_t read_ahead_window = 128 * 1024;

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

// Whether another open holds any of the markers from `first` to `last`.
bool other_holds(int fd, Marker first, Marker last) {
    struct flock lock = marker_lock(F_WRLCK, first);
    lock.l_len = last - first + 1;
    return fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

// Whether another open holds any marker of `wanted` (a bit per Marker): one
// question for each run of neighbouring markers.
bool others_hold(int fd, unsigned wanted) {
    for (int first = HAS_READ; first <= DENIES_WRITE; ++first) {
        if (!(wanted & (1u << first))) continue;
        int last = first;
        while (last < DENIES_WRITE && (wanted & (1u << (last + 1)))) ++last;
        if (other_holds(fd, static_cast<Marker>(first), static_cast<Marker>(last))) return true;
        first = last;
    }
    return false;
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
    const unsigned conflicting =
        (reads ? 1u << DENIES_READ : 0) | (writes ? 1u << DENIES_WRITE : 0) |
        (denies_read ? 1u << HAS_READ : 0) | (denies_write ? 1u << HAS_WRITE : 0);
    return others_hold(fd, conflicting) ? PLAT_FS_SHARING_VIOLATION : PLAT_FS_OK;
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
    if (int kind = seam_take(SEAM_OPEN)) return kind;

    // Emptying waits until sharing allows it, so no O_TRUNC here.  The open
    // itself never waits: a FIFO opened for reading does not wait for a
    // writer, and one opened for writing fails at once without a reader.
    int oflags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (disposition != PLAT_OPEN_EXISTING) oflags |= O_CREAT;
    if (disposition == PLAT_CREATE_NEW) oflags |= O_EXCL;
    const int read_write = access & PLAT_ACCESS_WRITE ? O_RDWR : O_RDONLY;
    const mode_t mode = 0666;
    bool readable = true;
    // A file there as written opens without the case rule's look at the
    // path, and without O_CREAT, so that what it opens is what the rule
    // would have found.  Any failure takes the long way, which decides.
    char host[DRIVE_HOST_MAX];
    int fd = -1;
    if (disposition != PLAT_CREATE_NEW &&
        drive_host_path_as_written(path, host, sizeof host) == PLAT_FS_OK)
        fd = open(host, (oflags & ~O_CREAT) | read_write);
    if (fd < 0) {
        if (int r = drive_host_path(path, host, sizeof host)) return r;
        fd = open(host, oflags | read_write, mode);
        if (fd < 0 && errno == EACCES && access == PLAT_ACCESS_WRITE) {
            readable = false;
            fd = open(host, oflags | O_WRONLY, mode);
        }
        if (fd < 0) return missing_kind(errno, host);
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
    // From here on reads and writes wait as they do on Windows.  A regular
    // file's reads and writes never take the flag into account.
    if (!S_ISREG(st.st_mode)) {
        int status = fcntl(fd, F_GETFL);
        if (status == -1 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
            int err = errno;
            close(fd);
            return kind_of(err);
        }
    } else {
        if (int r = claim_sharing(fd, readable, access, share)) {
            close(fd);
            return r;
        }
        if (disposition == PLAT_CREATE_ALWAYS && st.st_size > 0 && ftruncate(fd, 0) != 0) {
            int err = errno;
            close(fd);
            return kind_of(err);
        }
        if ((flags & PLAT_OPEN_SEQUENTIAL) && st.st_size > read_ahead_window)
            posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    uint8_t facts = S_ISFIFO(st.st_mode) ? 0 : FD_QUIET;
    if (S_ISREG(st.st_mode)) facts |= FD_DISK | (st.st_size > read_ahead_window ? FD_LARGE : 0);
    set_facts(fd, facts);
    if (S_ISREG(st.st_mode)) newest_open = {fd, static_cast<uint64_t>(st.st_size)};
    *file = fd;
    return PLAT_FS_OK;
}

int plat_file_reopen(VXFile *file, const char *path, uint32_t access, uint32_t share,
                     uint32_t flags) {
    const int fd = static_cast<int>(*file);
    const uint8_t facts = facts_of(fd);
    if (access != PLAT_ACCESS_READ || !(facts & FD_DISK)) {
        plat_file_close(*file);
        return plat_file_open(path, access, share, PLAT_OPEN_EXISTING, flags, file);
    }
    int kind = seam_take(SEAM_OPEN);
    // The read marker has been held since the first open, so an open that
    // refuses readers has seen it, or was seen then: only the refusals that
    // the new sharing adds are claimed and checked.
    if (!kind) kind = claim_sharing(fd, true, 0, share | PLAT_SHARE_READ);
    if (kind) {
        plat_file_close(*file);
        *file = VXFILE_INVALID;
        return kind;
    }
    if ((flags & PLAT_OPEN_SEQUENTIAL) && (facts & FD_LARGE))
        posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return PLAT_FS_OK;
}

void plat_file_close(VXFile file) {
    if (file == VXFILE_INVALID) return;
    set_facts(static_cast<int>(file), 0);
    if (newest_open.fd == static_cast<int>(file)) newest_open.fd = -1;
    close(static_cast<int>(file));
}

int plat_file_read(VXFile file, void *buffer, uint32_t count, uint32_t *done) {
    *done = 0;
    if (seam_take(SEAM_READ)) return PLAT_FS_FAILED;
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
    if (seam_take(SEAM_WRITE)) return PLAT_FS_FAILED;
    const int fd = static_cast<int>(file);
    const char *p = static_cast<const char *>(buffer);
    if (facts_of(fd) & FD_QUIET) return kind_of(write_all(fd, p, count));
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

int plat_file_type_at_open(VXFile file, uint64_t *size) {
    if (file == VXFILE_INVALID || newest_open.fd != static_cast<int>(file))
        return plat_file_type(file, size);
    if (size) *size = newest_open.size;
    return PLAT_FILE_DISK;
}

int plat_file_type(VXFile file, uint64_t *size) {
    if (size) *size = 0;
    // A regular file stays one while it is open.
    if (!size && (facts_of(static_cast<int>(file)) & FD_DISK)) return PLAT_FILE_DISK;
    struct stat st;
    if (file == VXFILE_INVALID || fstat(static_cast<int>(file), &st) != 0) return PLAT_FILE_UNKNOWN;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return PLAT_FILE_PIPE;
    if (!S_ISREG(st.st_mode)) return PLAT_FILE_DEVICE;
    if (size) *size = static_cast<uint64_t>(st.st_size);
    return PLAT_FILE_DISK;
}

namespace {

int64_t monotonic_ms(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

// One read of the non-blocking fd that waits at most idle_ms for data; 0 or
// the errno that stopped it (ETIMEDOUT for the wait).  A FIFO that never had
// a writer is at its end at once, as a blocking read finds it: poll would
// wait for a writer there.
int read_within(int fd, void *buffer, uint32_t count, int idle_ms, uint32_t *done) {
    const int64_t deadline = monotonic_ms() + idle_ms;
    for (;;) {
        ssize_t n = read(fd, buffer, count);
        if (n >= 0) {
            *done = static_cast<uint32_t>(n);
            return 0;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return errno;
        const int64_t left = deadline - monotonic_ms();
        if (left <= 0) return ETIMEDOUT;
        struct pollfd ready = {fd, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left)) < 0 && errno != EINTR) return errno;
    }
}

}  // namespace

int plat_file_read_whole(VXFile file, void *buffer, uint32_t count, uint64_t taken,
                         uint32_t *done) {
    *done = 0;
    const int fd = static_cast<int>(file);
    struct stat st;
    if (file == VXFILE_INVALID || fstat(fd, &st) != 0) return PLAT_FS_FAILED;
    if (S_ISREG(st.st_mode)) return plat_file_read(file, buffer, count, done);
    if (seam_take(SEAM_READ)) return PLAT_FS_FAILED;
    // Past the limit one byte tells a pipe that ends there from one that goes on.
    const bool past = taken >= PLAT_WHOLE_SIZE_LIMIT;
    if (past)
        count = 1;
    else if (count > PLAT_WHOLE_SIZE_LIMIT - taken)
        count = static_cast<uint32_t>(PLAT_WHOLE_SIZE_LIMIT - taken);
    const int fixed = seam_whole_read_idle_override();
    // The descriptor is the reader's own (plat_file_open made it), so its
    // status flags may change for the read.
    const int status = fcntl(fd, F_GETFL);
    if (status == -1 || fcntl(fd, F_SETFL, status | O_NONBLOCK) == -1) return kind_of(errno);
    const int err = read_within(fd, buffer, count, fixed >= 0 ? fixed : PLAT_WHOLE_IDLE_MS, done);
    fcntl(fd, F_SETFL, status);
    if (err) return err == ETIMEDOUT ? PLAT_FS_TIMED_OUT : kind_of(err);
    if (past && *done) {
        *done = 0;
        return PLAT_FS_TOO_LARGE;
    }
    return PLAT_FS_OK;
}

int plat_file_attributes(const char *path, uint32_t *attributes) {
    if (memo_dir(path, attributes)) return PLAT_FS_OK;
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
    if (S_ISDIR(st.st_mode)) memo_dir_keep(path, *attributes);
    return PLAT_FS_OK;
}

int plat_dir_create(const char *path) {
    char host[DRIVE_HOST_MAX];
    if (int r = drive_host_path(path, host, sizeof host)) return r;
    memo_dirs_forget();
    if (mkdir(host, 0777) == 0) return PLAT_FS_OK;
    int err = errno;
    return err == ENOENT ? PLAT_FS_PATH_NOT_FOUND : kind_of(err);
}

int plat_dir_remove(const char *path) {
    char host[DRIVE_HOST_MAX];
    if (int r = drive_host_path(path, host, sizeof host)) return r;
    memo_dirs_forget();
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

// ---- Saving a file whole ----

namespace {

enum SaveHow { SAVE_UNNAMED, SAVE_NAMED, SAVE_IN_PLACE };

// A save holds a write lock on this byte of its file beside the target for
// as long as it lasts; a leftover that no save holds can be taken away.
constexpr off_t saving_marker = marker_base + 8;

bool lock_saving(int fd, short type) {
    struct flock lock;
    memset(&lock, 0, sizeof lock);
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = saving_marker;
    lock.l_len = 1;
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Files beside a target (platform/save_name.h) end in ".tmp", or ".old" for
// the copy of the old text that an in-place save keeps: the only whole text
// once such a save is killed, which no later save removes.

bool is_beside_name(const char *name, const char *prefix) {
    return strlen(name) == kBesideNameLength && strncmp(name, prefix, kBesidePrefixLength) == 0 &&
           strspn(name + kBesidePrefixLength, "0123456789abcdef") == 8 &&
           strcmp(name + kBesideNameLength - 4, ".tmp") == 0;
}

bool is_removable(const struct stat &st) {
    return S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1;
}

// Removes what earlier saves of the target left in `dir`: the process
// user's own regular files with one link that no save holds.  A save's
// lock is taken before the name is checked again, so that a save creating
// such a file either sees the lock of this one or is not seen.
void remove_leftovers(const char *dir, const char *prefix) {
    DIR *scan = opendir(dir);
    if (!scan) return;
    const int at = dirfd(scan);
    while (const struct dirent *entry = readdir(scan)) {
        struct stat seen, held;
        if (!is_beside_name(entry->d_name, prefix) ||
            fstatat(at, entry->d_name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !is_removable(seen))
            continue;
        int fd =
            openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        if (fstat(fd, &held) == 0 && is_removable(held) && lock_saving(fd, F_RDLCK) &&
            fstatat(at, entry->d_name, &seen, AT_SYMLINK_NOFOLLOW) == 0 &&
            seen.st_dev == held.st_dev && seen.st_ino == held.st_ino)
            unlinkat(at, entry->d_name, 0);
        close(fd);
    }
    closedir(scan);
}

// A new name beside the target in save->temp, whose first `dir` bytes are
// the target's directory.
void name_beside(PlatSave *save, size_t dir, const char *prefix, const char *suffix) {
    snprintf(save->temp + dir, sizeof save->temp - dir, "%s%08x%s", prefix, temp_number(), suffix);
}

// Creates an owner-only file of its own beside the target, held by this
// save, named in save->temp.  O_EXCL never opens what is there, O_NOFOLLOW
// not even through a link; a name that is taken, or that a removal of
// leftovers took meanwhile, is passed over for another.
int create_beside(PlatSave *save, size_t dir, const char *prefix, const char *suffix, int *fd) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name_beside(save, dir, prefix, suffix);
        *fd = open(save->temp, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        if (*fd < 0) {
            if (errno == EEXIST) continue;
            const int err = errno;
            save->temp[0] = 0;
            return kind_of(err);
        }
        // A file system without locks has no holder to tell either.
        struct stat made, named;
        const bool taken = !lock_saving(*fd, F_WRLCK) && (errno == EAGAIN || errno == EACCES);
        if (!taken && fstat(*fd, &made) == 0 && lstat(save->temp, &named) == 0 &&
            named.st_dev == made.st_dev && named.st_ino == made.st_ino)
            return PLAT_FS_OK;
        close(*fd);
    }
    *fd = -1;
    save->temp[0] = 0;
    return PLAT_FS_EXISTS;
}

// Gives the file `to` the extended attributes of the file `from`, ACLs
// among them, and takes away those `from` does not have (a default ACL of
// the directory, inherited); false when one cannot be set or taken away.
bool copy_xattrs(int from, int to) {
    constexpr size_t kMax = 65536;  // the largest list and the largest value
    const ssize_t own = flistxattr(from, nullptr, 0);
    if (own < 0 && errno != ENOTSUP) return false;
    if (own <= 0 && flistxattr(to, nullptr, 0) <= 0) return true;  // the usual case
    char *list = static_cast<char *>(malloc(3 * kMax));
    if (!list) return false;
    char *other = list + kMax, *value = other + kMax;
    const ssize_t length = own > 0 ? flistxattr(from, list, kMax) : 0;
    bool ok = length >= 0;
    for (ssize_t at = 0; ok && at < length; at += strlen(list + at) + 1) {
        const ssize_t n = fgetxattr(from, list + at, value, kMax);
        ok = n >= 0 && fsetxattr(to, list + at, value, static_cast<size_t>(n), 0) == 0;
    }
    const ssize_t extra = ok ? flistxattr(to, other, kMax) : -1;
    ok = extra >= 0;
    for (ssize_t at = 0; ok && at < extra; at += strlen(other + at) + 1) {
        bool found = false;
        for (ssize_t in = 0; !found && in < length; in += strlen(list + in) + 1)
            found = strcmp(list + in, other + at) == 0;
        ok = found || fremovexattr(to, other + at) == 0;
    }
    free(list);
    return ok;
}

// Gives the new file the old one's owner and group, extended attributes and
// permission bits, in that order: a change of owner clears set-id bits and
// file capabilities.  False when it cannot have all of them.
bool keep_attributes(int old, const struct stat &st, int fd) {
    struct stat made;
    if (fstat(fd, &made) != 0) return false;
    if ((made.st_uid != st.st_uid || made.st_gid != st.st_gid) &&
        fchown(fd, st.st_uid, st.st_gid) != 0)
        return false;
    return copy_xattrs(old, fd) && fchmod(fd, st.st_mode & 07777) == 0;
}

// Copies the file `from` whole to the start of `to` and flushes it; 0 or
// the errno that stopped it.
int copy_whole(int from, int to) {
    char buffer[16384];
    for (off_t at = 0;;) {
        ssize_t n = pread(from, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        for (ssize_t put = 0; put < n;) {
            ssize_t m = pwrite(to, buffer + put, static_cast<size_t>(n - put), at + put);
            if (m < 0 && errno == EINTR) continue;
            if (m <= 0) return m < 0 ? errno : ENOSPC;
            put += m;
        }
        at += n;
    }
    return fsync(to) == 0 ? 0 : errno;
}

// The in-place save: a copy of the old text beside the target, then the
// target itself emptied for the new text.
int begin_in_place(PlatSave *save, int old, size_t dir, const char *prefix) {
    save->how = SAVE_IN_PLACE;
    int copy;
    if (int r = create_beside(save, dir, prefix, ".old", &copy)) return r;
    int target = fcntl(old, F_DUPFD_CLOEXEC, 0);
    int err = target < 0 ? errno : copy_whole(target, copy);
    if (!err && (ftruncate(target, 0) != 0 || lseek(target, 0, SEEK_SET) != 0)) err = errno;
    if (err) {
        if (target >= 0) close(target);
        close(copy);
        unlink(save->temp);
        save->temp[0] = 0;
        return kind_of(err);
    }
    save->beside = copy;
    save->file = target;
    set_facts(target, FD_QUIET | FD_DISK);
    return PLAT_FS_OK;
}

// Puts the old text back from the copy; the copy stays when that fails.
void put_back(PlatSave *save) {
    const int target = static_cast<int>(save->file), copy = static_cast<int>(save->beside);
    if (ftruncate(target, 0) == 0 && copy_whole(copy, target) == 0) unlink(save->temp);
    close(copy);
}

void close_save(PlatSave *save) {
    plat_file_close(save->file);
    save->file = VXFILE_INVALID;
    save->beside = VXFILE_INVALID;
    save->temp[0] = 0;
}

// Flushes the directory of `path` (the host path of a file in it), so that
// a new entry reaches the disk; a file system that cannot does not undo it.
void flush_dir(const char *path) {
    char dir[DRIVE_HOST_MAX];
    const size_t n = dir_length(path, "/");
    memcpy(dir, path, n > 1 ? n - 1 : n);
    dir[n > 1 ? n - 1 : n] = 0;
    int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// Gives an unnamed file the name in save->temp; a name that is taken is
// passed over for another.
int name_unnamed(PlatSave *save) {
    const size_t dir = dir_length(save->target, "/");
    char prefix[kBesidePrefixLength + 1];
    beside_prefix(save->target + dir, prefix);
    memcpy(save->temp, save->target, dir);
    char self[32];
    snprintf(self, sizeof self, "/proc/self/fd/%d", static_cast<int>(save->file));
    for (int attempt = 0; attempt < 100; ++attempt) {
        name_beside(save, dir, prefix, ".tmp");
        if (linkat(AT_FDCWD, self, AT_FDCWD, save->temp, AT_SYMLINK_FOLLOW) == 0) return PLAT_FS_OK;
        if (errno != EEXIST) break;
    }
    const int err = errno;
    save->temp[0] = 0;
    return err == EEXIST ? PLAT_FS_EXISTS : kind_of(err);
}

}  // namespace

int plat_save_begin(const char *target, VXFile old, PlatSave *save) {
    save->file = save->beside = VXFILE_INVALID;
    save->how = SAVE_UNNAMED;
    save->temp[0] = 0;
    if (int kind = seam_take(SEAM_TEMP)) return kind;
    if (int r = drive_host_path(target, save->target, sizeof save->target)) return r;
    const int from = static_cast<int>(old);
    struct stat st;
    if (fstat(from, &st) != 0) return kind_of(errno);
    const size_t dir = dir_length(save->target, "/");
    if (dir + kBesideNameLength >= sizeof save->temp) return PLAT_FS_TOO_LONG;
    char prefix[kBesidePrefixLength + 1];
    beside_prefix(save->target + dir, prefix);
    memcpy(save->temp, save->target, dir);
    save->temp[dir] = 0;
    remove_leftovers(save->temp, prefix);
    // A file with other names, or whose owner or attributes a new file
    // cannot have, is written in place.
    if (st.st_nlink > 1) return begin_in_place(save, from, dir, prefix);

    // Unnamed until it is whole, where the file system allows and /proc is
    // there to name it then (linkat without it needs a privilege): a save
    // that never ends leaves nothing behind.
    const bool unnamed = !seam_unnamed_files_missing() && access("/proc/self/fd", F_OK) == 0;
    int fd = unnamed ? open(save->temp, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600) : -1;
    if (fd >= 0) {
        save->temp[0] = 0;
        lock_saving(fd, F_WRLCK);
    } else if (!unnamed || errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
        save->how = SAVE_NAMED;
        if (int r = create_beside(save, dir, prefix, ".tmp", &fd)) return r;
    } else {
        const int err = errno;
        save->temp[0] = 0;
        return kind_of(err);
    }
    if (keep_attributes(from, st, fd)) {
        save->file = fd;
        set_facts(fd, FD_QUIET | FD_DISK);
        return PLAT_FS_OK;
    }
    close(fd);
    if (save->temp[0]) unlink(save->temp);
    memcpy(save->temp, save->target, dir);
    return begin_in_place(save, from, dir, prefix);
}

int plat_save_commit(PlatSave *save) {
    if (save->how == SAVE_IN_PLACE) {
        unlink(save->temp);
        close(static_cast<int>(save->beside));
        close_save(save);
        return PLAT_FS_OK;
    }
    if (seam_take(SEAM_REPLACE)) {
        plat_save_abandon(save);
        return PLAT_FS_FAILED;
    }
    int r = save->how == SAVE_UNNAMED ? name_unnamed(save) : PLAT_FS_OK;
    if (r == PLAT_FS_OK && rename(save->temp, save->target) != 0) r = kind_of(errno);
    if (r) {
        plat_save_abandon(save);
        return r;
    }
    // Held until its name is the target's.
    close_save(save);
    flush_dir(save->target);
    return PLAT_FS_OK;
}

void plat_save_abandon(PlatSave *save) {
    if (save->how == SAVE_IN_PLACE)
        put_back(save);
    else if (save->temp[0])
        unlink(save->temp);
    close_save(save);
}

int plat_file_flush(VXFile file) {
    if (seam_take(SEAM_FLUSH)) return PLAT_FS_FAILED;
    return fsync(static_cast<int>(file)) == 0 ? PLAT_FS_OK : kind_of(errno);
}
