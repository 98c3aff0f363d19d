// Paths and drives on Windows: the system resolves them itself.  The test
// seam can give a drive another type ("E=:cdrom" in the form of the Linux
// layer's drive map); the rest of a map entry means nothing here.
#include <string.h>
#include <windows.h>

#include "platform/fs.h"
#include "platform/seam.h"

namespace {

int drive_types[26];  // 0: as Windows tells it

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool is_letter(char c) { return upper(c) >= 'A' && upper(c) <= 'Z'; }

// The type word at the end of one entry "L=...:type".
void type_entry(const char *entry, size_t n) {
    if (n < 2 || !is_letter(entry[0]) || entry[1] != '=') return;
    static const struct {
        const char *name;
        int type;
    } types[] = {{"fixed", PLAT_DRIVE_FIXED},
                 {"removable", PLAT_DRIVE_REMOVABLE},
                 {"cdrom", PLAT_DRIVE_CDROM}};
    const char *colon = entry + n;
    while (colon > entry + 2 && colon[-1] != ':') --colon;
    if (colon == entry + 2) return;
    size_t word = static_cast<size_t>(entry + n - colon);
    for (const auto &t : types)
        if (word == strlen(t.name) && _strnicmp(colon, t.name, word) == 0)
            drive_types[upper(entry[0]) - 'A'] = t.type;
}

}  // namespace

void seam_drive_map(const char *map) {
    memset(drive_types, 0, sizeof drive_types);
    while (map && *map) {
        const char *end = strchr(map, ';');
        size_t n = end ? static_cast<size_t>(end - map) : strlen(map);
        type_entry(map, n);
        map = end ? end + 1 : map + n;
    }
}

int plat_drive_type(const char *root) {
    if (!root || !is_letter(root[0]) || root[1] != ':') return PLAT_DRIVE_NO_ROOT;
    if (int fixed = drive_types[upper(root[0]) - 'A']) return fixed;
    const char drive[] = {root[0], ':', '\\', 0};
    return static_cast<int>(GetDriveTypeA(drive));
}

int plat_full_path(const char *path, char *out, size_t size) {
    // out may be the buffer that holds path: the result goes through buf,
    // and out is emptied only once path has been read.
    char buf[1024];
    DWORD n = path && path[0] ? GetFullPathNameA(path, sizeof buf, buf, nullptr) : 0;
    if (size) out[0] = 0;
    if (n == 0) return PLAT_FS_INVALID_NAME;
    if (n >= sizeof buf || n >= size) return PLAT_FS_TOO_LONG;
    memcpy(out, buf, n + 1);
    return PLAT_FS_OK;
}

int plat_path_list_next(const char **list, char *dir, size_t size) {
    const char *p = *list;
    const char *sep = strchr(p, ';');
    size_t n = sep ? static_cast<size_t>(sep - p) : strlen(p);
    *list = sep ? sep + 1 : nullptr;
    if (size) dir[0] = 0;
    if (n >= size) return 0;
    memcpy(dir, p, n);
    dir[n] = 0;
    return 1;
}

namespace {

// Gives each component of the full path `path` that exists the case it has
// on the disk, as far as the first one that does not.  Device names and
// short (8.3) names stay as they are written.
void restore_case(char *path) {
    char *at;
    if (is_letter(path[0]) && path[1] == ':' && path[2] == '\\') {
        at = path + 3;
    } else if (path[0] == '\\' && path[1] == '\\' && path[2] != '.' && path[2] != '?') {
        // \\server\share\: the server and the share are no names on a disk.
        at = strchr(path + 2, '\\');
        at = at ? strchr(at + 1, '\\') : nullptr;
        if (!at) return;
        ++at;
    } else {
        return;
    }
    while (*at) {
        char *end = strchr(at, '\\');
        const size_t n = end ? static_cast<size_t>(end - at) : strlen(at);
        if (n == 0 || strcspn(at, "*?") < n) return;
        const char kept = at[n];
        at[n] = 0;
        WIN32_FIND_DATAA found;
        HANDLE h = FindFirstFileA(path, &found);
        at[n] = kept;
        if (h == INVALID_HANDLE_VALUE) return;
        FindClose(h);
        if (strlen(found.cFileName) == n) memcpy(at, found.cFileName, n);
        if (!end) return;
        at = end + 1;
    }
}

}  // namespace

int plat_path_to_host(const char *path, char *out, size_t size) {
    int kind = plat_full_path(path, out, size);
    if (kind == PLAT_FS_OK && is_letter(out[0]) && out[1] == ':' &&
        plat_drive_type(out) == PLAT_DRIVE_NO_ROOT)
        kind = PLAT_FS_INVALID_DRIVE;
    if (kind != PLAT_FS_OK) {
        if (size) out[0] = 0;
        return kind;
    }
    restore_case(out);
    return PLAT_FS_OK;
}
