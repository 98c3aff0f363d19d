// Drive letters over the Linux file system, as Wine does it: each letter
// names a Linux directory, Z: is the root unless the map says otherwise, and
// the current directory is seen through the map.  Windows paths are resolved
// here and turned into Linux paths for the file calls.
#define _FILE_OFFSET_BITS 64

#include "platform/posix/drives.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/text.h"
#include "platform/fs.h"
#include "platform/posix/fs_memo.h"
#include "platform/seam.h"

namespace {

// Longest Windows path resolved on the way to a Linux path.
constexpr size_t full_max = 1024;

struct Drive {
    char host[1024];  // Linux directory without a trailing "/"; "" is the root
    bool mapped;
    int type;
};

Drive drive_map[26];

bool is_sep(char c) { return c == '\\' || c == '/'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

void map_default() {
    memset(drive_map, 0, sizeof drive_map);
    drive_map['Z' - 'A'].mapped = true;
    drive_map['Z' - 'A'].type = PLAT_DRIVE_FIXED;
}

// One entry "L=/dir" or "L=/dir:type" of a drive map; "L=" unmaps L:.
void map_entry(const char *entry, size_t n) {
    if (n < 2 || !is_letter(entry[0]) || entry[1] != '=') return;
    Drive &drive = drive_map[upper(entry[0]) - 'A'];
    const char *dir = entry + 2;
    size_t len = n - 2;
    int type = PLAT_DRIVE_FIXED;
    if (const char *colon = static_cast<const char *>(memrchr(dir, ':', len))) {
        const char *word = colon + 1;
        size_t word_len = len - static_cast<size_t>(word - dir);
        static const struct {
            const char *name;
            int type;
        } types[] = {{"fixed", PLAT_DRIVE_FIXED},
                     {"removable", PLAT_DRIVE_REMOVABLE},
                     {"cdrom", PLAT_DRIVE_CDROM}};
        for (const auto &t : types) {
            if (word_len == strlen(t.name) && vx_ascii_same(word, t.name, word_len)) {
                type = t.type;
                len = static_cast<size_t>(colon - dir);
                break;
            }
        }
    }
    if (len == 0) {
        drive = Drive{};
        return;
    }
    if (dir[0] != '/' || len >= sizeof drive.host) return;
    while (len > 0 && dir[len - 1] == '/') --len;  // the root becomes ""
    memcpy(drive.host, dir, len);
    drive.host[len] = 0;
    drive.mapped = true;
    drive.type = type;
}

void map_apply(const char *spec) {
    while (spec && *spec) {
        const char *end = strchr(spec, ';');
        size_t n = end ? static_cast<size_t>(end - spec) : strlen(spec);
        map_entry(spec, n);
        spec = end ? end + 1 : spec + n;
    }
}

void map_load() {
    map_default();
    map_apply(getenv("VXRT_DRIVES"));
}

// The map, read from the environment at the first use.  pthread_once rather
// than a local static, whose guard would tie the library to the C++ runtime.
Drive *drives() {
    static pthread_once_t loaded = PTHREAD_ONCE_INIT;
    pthread_once(&loaded, map_load);
    return drive_map;
}

// The current directory as a drive path ("Z:\home\u"): PLAT_FS_TOO_LONG
// when it does not fit, PLAT_FS_PATH_NOT_FOUND when the map does not hold it.
int current_dir(char *out, size_t size) {
    if (memo_cwd(out, size)) return PLAT_FS_OK;
    if (size) out[0] = 0;  // no drive known
    char host[DRIVE_HOST_MAX];
    if (!getcwd(host, sizeof host))
        return errno == ERANGE ? PLAT_FS_TOO_LONG : PLAT_FS_PATH_NOT_FOUND;
    int kind = plat_path_from_host(host, out, size);
    if (kind != PLAT_FS_OK && kind != PLAT_FS_TOO_LONG) kind = PLAT_FS_PATH_NOT_FOUND;
    if (kind == PLAT_FS_OK) memo_cwd_keep(out);
    return kind;
}

// A bounded text being built; `over` is set once something did not fit.
struct Builder {
    char *buf;
    size_t size;
    size_t len = 0;
    bool over = false;

    Builder(char *b, size_t s) : buf(b), size(s) { buf[0] = 0; }
    void put(const char *s, size_t n) {
        if (len + n >= size) {
            over = true;
            return;
        }
        memcpy(buf + len, s, n);
        len += n;
        buf[len] = 0;
    }
    void put(char c) { put(&c, 1); }
    char last() const { return len ? buf[len - 1] : 0; }
    void cut(size_t n) {
        len = n;
        buf[len] = 0;
    }
};

// "NUL" and "CON", with or without a final ":", name devices wherever they are.
const char *device_name(const char *path) {
    size_t n = strlen(path);
    if (n && path[n - 1] == ':') --n;
    if (n != 3) return nullptr;
    static const char *const devices[] = {"NUL", "CON"};
    for (const char *name : devices)
        if (vx_ascii_same(path, name, 3)) return name;
    return nullptr;
}

// Characters Windows refuses in a name.
bool name_allowed(const char *seg, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(seg[i]);
        if (c < 0x20 || strchr("<>:\"|?*", c)) return false;
    }
    return true;
}

// The last component of `host` (from `at`) does not exist: take an entry of
// its directory that differs only in case, the first in byte order.  The
// directory is read without the heap (getdents64, not opendir): the
// crash-dump filter composes its paths in a process whose heap may be broken.
void match_case(char *host, size_t at) {
    struct stat st;
    if (lstat(host, &st) == 0 || errno != ENOENT) return;
    host[at - 1] = 0;
    int fd = open(at == 1 ? "/" : host, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    host[at - 1] = '/';
    if (fd < 0) return;
    const char *want = host + at;
    char best[256] = "";
    alignas(8) char entries[4096];
    ssize_t n;
    while ((n = getdents64(fd, entries, sizeof entries)) > 0) {
        for (ssize_t pos = 0; pos < n;) {
            const struct dirent64 *entry = reinterpret_cast<const struct dirent64 *>(entries + pos);
            pos += entry->d_reclen;
            if (vx_ascii_casecmp(entry->d_name, want) == 0 &&
                (!best[0] || strcmp(entry->d_name, best) < 0))
                memcpy(best, entry->d_name, strlen(entry->d_name) + 1);
        }
    }
    close(fd);
    if (best[0]) memcpy(host + at, best, strlen(want));
}

// The case rule for the components of `host` from `from` on (each begins
// after a "/"), one after another, so that each is looked for in the
// directory its predecessors matched.  Names keep their lengths.
void match_components(char *host, size_t from) {
    for (size_t at = from; host[at] == '/';) {
        const size_t start = at + 1;
        size_t end = start;
        while (host[end] && host[end] != '/') ++end;
        const char next = host[end];
        host[end] = 0;
        match_case(host, start);
        host[end] = next;
        at = end;
    }
}

}  // namespace

void seam_drive_map(const char *spec) {
    drives();
    map_default();
    map_apply(spec ? spec : getenv("VXRT_DRIVES"));
}

int plat_path_from_host(const char *host_path, char *out, size_t size) {
    if (size == 0) return PLAT_FS_TOO_LONG;
    out[0] = 0;
    if (!host_path || host_path[0] != '/') return PLAT_FS_INVALID_NAME;
    const Drive *map = drives();
    int best = -1;
    size_t best_len = 0;
    for (int i = 0; i < 26; ++i) {
        if (!map[i].mapped) continue;
        size_t n = strlen(map[i].host);
        if (strncmp(host_path, map[i].host, n) != 0) continue;
        if (host_path[n] != '/' && host_path[n] != 0) continue;
        if (best < 0 || n > best_len) {
            best = i;
            best_len = n;
        }
    }
    if (best < 0) return PLAT_FS_INVALID_DRIVE;
    Builder b(out, size);
    const char root[] = {static_cast<char>('A' + best), ':', '\\'};
    b.put(root, sizeof root);
    for (const char *p = host_path + best_len; *p && !b.over; ++p) {
        if (*p != '/')
            b.put(*p);
        else if (b.last() != '\\')
            b.put('\\');
    }
    // A path that does not fit is no path: it fails, and what fits of it
    // stays in out for messages only.
    return b.over ? PLAT_FS_TOO_LONG : PLAT_FS_OK;
}

int plat_path_list_next(const char **list, char *dir, size_t size) {
    const char *p = *list;
    const char *sep = strchr(p, ':');
    size_t n = sep ? static_cast<size_t>(sep - p) : strlen(p);
    *list = sep ? sep + 1 : nullptr;
    if (size) dir[0] = 0;
    // A Linux directory is used as the drive map shows it; any other element
    // as it is written.
    if (p[0] == '/') {
        char host[DRIVE_HOST_MAX];
        if (n >= sizeof host) return 0;
        memcpy(host, p, n);
        host[n] = 0;
        return plat_path_from_host(host, dir, size) == PLAT_FS_OK;
    }
    if (n >= size) return 0;
    memcpy(dir, p, n);
    dir[n] = 0;
    return 1;
}

namespace {

// A full path being built: its text, how far ".." may go back (the root),
// and how much came from the current directory (left as it is).
struct FullPath {
    char buf[full_max];
    Builder b{buf, sizeof buf};
    size_t root = 3;
    size_t kept = 0;
};

// The start of the full path of `path`: a device, a UNC root, a drive with
// its current directory or its root, or the current directory.  *rest is
// what the components still to add begin with.
int full_path_start(const char *path, FullPath *f, const char **rest) {
    Builder &b = f->b;
    if (const char *device = device_name(path)) {
        b.put("\\\\.\\", 4);
        b.put(device, 3);
        f->root = f->kept = b.len;
        *rest = "";
        return PLAT_FS_OK;
    }
    if (is_sep(path[0]) && is_sep(path[1])) {
        // \\server\share is the root of a UNC name.
        const char *p = path + 2;
        b.put("\\\\", 2);
        while (*p && !is_sep(*p)) b.put(*p++);
        if (is_sep(*p)) {
            b.put('\\');
            ++p;
            while (*p && !is_sep(*p)) b.put(*p++);
        }
        f->root = f->kept = b.len;
        *rest = p;
        return PLAT_FS_OK;
    }
    char cwd[full_max];
    if (is_letter(path[0]) && path[1] == ':') {
        char drive = upper(path[0]);
        int cwd_kind = is_sep(path[2]) ? PLAT_FS_PATH_NOT_FOUND : current_dir(cwd, sizeof cwd);
        bool on_drive = cwd_kind != PLAT_FS_PATH_NOT_FOUND && cwd[0] == drive;
        // A current directory too long to tell its drive may be on this one.
        if (cwd_kind == PLAT_FS_TOO_LONG && (on_drive || !cwd[0])) return PLAT_FS_TOO_LONG;
        if (on_drive) {
            b.put(cwd, strlen(cwd));
        } else {
            const char root_text[] = {drive, ':', '\\'};
            b.put(root_text, 3);
        }
        f->kept = b.len;
        *rest = path + 2;
        return PLAT_FS_OK;
    }
    if (int kind = current_dir(cwd, sizeof cwd)) return kind;
    b.put(cwd, is_sep(path[0]) ? 3 : strlen(cwd));
    f->kept = b.len;
    *rest = path;
    return PLAT_FS_OK;
}

// Adds the components of `rest`: "." stays, ".." goes back (never below the
// root), a component ending in a single "." loses it.
void full_path_add(FullPath *f, const char *rest) {
    Builder &b = f->b;
    for (const char *q = rest; *q;) {
        if (is_sep(*q)) {
            ++q;
            continue;
        }
        const char *seg = q;
        while (*q && !is_sep(*q)) ++q;
        size_t n = static_cast<size_t>(q - seg);
        if (n == 1 && seg[0] == '.') continue;
        if (n == 2 && seg[0] == '.' && seg[1] == '.') {
            size_t len = b.len;
            while (len > f->root && f->buf[len - 1] != '\\') --len;
            if (len > f->root) --len;
            b.cut(len);
            if (f->kept > len) f->kept = len;
            continue;
        }
        if (n > 1 && seg[n - 1] == '.' && seg[n - 2] != '.') --n;
        if (b.last() != '\\') b.put('\\');
        b.put(seg, n);
    }
}

// A final separator stays; without one, final dots and blanks are dropped.
void full_path_end(FullPath *f, const char *path) {
    Builder &b = f->b;
    if (is_sep(path[strlen(path) - 1])) {
        if (b.last() != '\\') b.put('\\');
        return;
    }
    size_t len = b.len;
    size_t floor = f->kept > f->root ? f->kept : f->root;
    while (len > floor && (f->buf[len - 1] == '.' || f->buf[len - 1] == ' ')) --len;
    b.cut(len);
}

}  // namespace

int plat_full_path(const char *path, char *out, size_t size) {
    // out may be the buffer that holds path: it is written last.
    int kind = PLAT_FS_INVALID_NAME;
    FullPath f;
    const char *rest = "";
    if (path && path[0] && (kind = full_path_start(path, &f, &rest)) == PLAT_FS_OK) {
        full_path_add(&f, rest);
        full_path_end(&f, path);
        if (f.b.over || f.b.len >= size) kind = PLAT_FS_TOO_LONG;
    }
    if (kind != PLAT_FS_OK) {
        if (size) out[0] = 0;
        return kind;
    }
    memcpy(out, f.buf, f.b.len + 1);
    return PLAT_FS_OK;
}

int plat_drive_type(const char *root) {
    if (!root || !is_letter(root[0]) || root[1] != ':') return PLAT_DRIVE_NO_ROOT;
    const Drive &drive = drives()[upper(root[0]) - 'A'];
    return drive.mapped ? drive.type : PLAT_DRIVE_NO_ROOT;
}

namespace {

// drive_host_path, with the case rule when `look` is set.
int host_path(const char *path, char *host, size_t size, struct stat *seen, bool look) {
    if (seen) seen->st_mode = 0;
    char full[full_max];
    if (int r = plat_full_path(path, full, sizeof full)) return r;
    Builder b(host, size);
    if (full[0] == '\\') {
        // Of the names that begin "\\", only the devices reach something here.
        const char *device = vx_ascii_casecmp(full, "\\\\.\\NUL") == 0   ? "/dev/null"
                             : vx_ascii_casecmp(full, "\\\\.\\CON") == 0 ? "/dev/tty"
                                                                         : nullptr;
        if (!device) return PLAT_FS_PATH_NOT_FOUND;
        b.put(device, strlen(device));
        return b.over ? PLAT_FS_TOO_LONG : PLAT_FS_OK;
    }
    const Drive &drive = drives()[full[0] - 'A'];
    if (!drive.mapped) return PLAT_FS_INVALID_DRIVE;
    b.put(drive.host, strlen(drive.host));
    const size_t components = b.len;
    for (const char *q = full + 3; *q;) {
        const char *seg = q;
        while (*q && *q != '\\') ++q;
        size_t n = static_cast<size_t>(q - seg);
        if (*q) ++q;
        if (!name_allowed(seg, n)) return PLAT_FS_INVALID_NAME;
        b.put('/');
        b.put(seg, n);
        if (b.over) return PLAT_FS_TOO_LONG;
    }
    // A path that exists as written has every component as written: only a
    // missing one is looked for component by component.
    struct stat st;
    if (look && b.len > components) {
        if (lstat(host, &st) != 0)
            match_components(host, components);
        else if (seen)
            *seen = st;
    }
    size_t n = strlen(full);
    if (b.len == 0 || (n > 3 && full[n - 1] == '\\')) {
        b.put('/');
        if (seen) seen->st_mode = 0;  // the look was at the path without its '/'
    }
    return b.over ? PLAT_FS_TOO_LONG : PLAT_FS_OK;
}

}  // namespace

int drive_host_path(const char *path, char *host, size_t size, struct stat *seen) {
    return host_path(path, host, size, seen, true);
}

int drive_host_path_as_written(const char *path, char *host, size_t size) {
    return host_path(path, host, size, nullptr, false);
}

int plat_path_to_host(const char *path, char *out, size_t size) {
    int kind = drive_host_path(path, out, size);
    if (kind != PLAT_FS_OK && size) out[0] = 0;
    return kind;
}
