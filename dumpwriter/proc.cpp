// The writer's reading of the process it dumps, through system calls only.
#include "dumpwriter/proc.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/uio.h>
#include <unistd.h>

// Builds /proc paths, reads them with plain system calls into buffers the caller owns, and parses
// the numbers in them. The path builders pass along a pointer to the end of what is written so
// far, and the copy of the leaf name adds the NUL. A map is read by maps_open, then maps_next
// until it returns false, then maps_close; the reader keeps the descriptor and the unread bytes
// between calls.
static char *put_decimal(char *p, uint32_t n) {
    char digits[12];
    int count = 0;
    // Digits come out lowest first, so 305 is stored as 5, 0, 3 and copied out backwards; the do
    // loop gives 0 its one digit.
    do digits[count++] = static_cast<char>('0' + n % 10);
    while (n /= 10);
    while (count) *p++ = digits[--count];
    return p;
}

static char *put_process(char *path, uint32_t pid) {
    char *p = stpcpy(path, "/proc/");
    p = pid ? put_decimal(p, pid) : stpcpy(p, "self");
    *p++ = '/';
    return p;
}

void proc_file(char *path, uint32_t pid, const char *leaf) { strcpy(put_process(path, pid), leaf); }

void proc_thread_file(char *path, uint32_t pid, uint32_t id, const char *leaf) {
    char *p = put_decimal(stpcpy(put_process(path, pid), "task/"), id);
    *p++ = '/';
    strcpy(p, leaf);
}

long proc_read_text(const char *path, char *buf, size_t size) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    size_t length = 0;
    // One read may return only part of the file, so this goes on until the end, an error or a full
    // buffer. The size must be at least 1, as the NUL is written even when nothing was read.
    while (length + 1 < size) {
        ssize_t n = read(fd, buf + length, size - 1 - length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        length += static_cast<size_t>(n);
    }
    close(fd);
    buf[length] = 0;
    return static_cast<long>(length);
}

// Stops at the first character that is no digit of the base; with no digits at all the value is 0.
uint64_t parse_number(const char **text, int base) {
    const char *p = *text;
    if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
    uint64_t value = 0;
    for (;; ++p) {
        int digit;
        if (*p >= '0' && *p <= '9')
            digit = *p - '0';
        else if (base == 16 && *p >= 'a' && *p <= 'f')
            digit = *p - 'a' + 10;
        else if (base == 16 && *p >= 'A' && *p <= 'F')
            digit = *p - 'A' + 10;
        else
            break;
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    }
    while (*p == ' ') ++p;
    *text = p;
    return value;
}

bool maps_open(MapsReader *reader, uint32_t pid) {
    char path[64];
    proc_file(path, pid, "maps");
    reader->fd = open(path, O_RDONLY | O_CLOEXEC);
    reader->length = reader->at = 0;
    return reader->fd >= 0;
}

void maps_close(MapsReader *reader) {
    if (reader->fd >= 0) close(reader->fd);
    reader->fd = -1;
}

// The next line into text (cut to size - 1); false at the end.
static bool next_text(MapsReader *reader, char *text, size_t size) {
    size_t n = 0;
    for (;;) {
        if (reader->at == reader->length) {
            ssize_t got = read(reader->fd, reader->buf, sizeof reader->buf);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                text[n] = 0;
                // A last line without a newline still counts as a line.
                return n > 0;
            }
            reader->length = static_cast<size_t>(got);
            reader->at = 0;
        }
        char c = reader->buf[reader->at++];
        if (c == '\n') break;
        // The excess of a long line is read and dropped, so the next call starts at a new line.
        if (n + 1 < size) text[n++] = c;
    }
    text[n] = 0;
    return true;
}

// "start-end perms offset major:minor inode   path"
bool maps_next(MapsReader *reader, MapLine *line) {
    char text[700];
    if (!next_text(reader, text, sizeof text)) return false;
    const char *p = text;
    line->start = parse_number(&p, 16);
    if (*p == '-') ++p;
    line->end = parse_number(&p, 16);
    memcpy(line->perms, p, 4);
    line->perms[4] = 0;
    p += strnlen(p, 4);
    while (*p == ' ') ++p;
    line->offset = parse_number(&p, 16);
    while (*p && *p != ' ') ++p;  // the device
    while (*p == ' ') ++p;
    line->inode = parse_number(&p, 10);
    size_t n = strnlen(p, sizeof line->path - 1);
    memcpy(line->path, p, n);
    line->path[n] = 0;
    return true;
}

bool maps_find(uint32_t pid, uint64_t address, MapLine *line) {
    MapsReader reader;
    if (!maps_open(&reader, pid)) return false;
    bool found = false;
    while (!found && maps_next(&reader, line)) found = address < line->end && line->perms[0] == 'r';
    maps_close(&reader);
    return found;
}

bool memory_read(uint32_t pid, void *to, uint64_t from, size_t size) {
    struct iovec local = {to, size};
    struct iovec remote = {reinterpret_cast<void *>(static_cast<uintptr_t>(from)), size};
    const pid_t process = pid ? static_cast<pid_t>(pid) : getpid();
    // A partial copy returns a smaller count and so fails, though some bytes may already be in the
    // buffer.
    return process_vm_readv(process, &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}
