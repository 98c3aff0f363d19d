// Path routines: full paths, directory checks, the composition of a file's
// full path from a name and the kernel's known directories, and the prompt
// for a missing removable disk.
#include "config/paths.h"

#include <stdio.h>
#include <string.h>

#include "config/datadir.h"
#include "core/kernel.h"
#include "errors/errors.h"
#include "platform/fs.h"
#include "platform/ui.h"

namespace {

constexpr size_t component_max = 254;
// One byte of the buffer is left for the NUL.
constexpr size_t path_max = VX_PATH_SIZE - 1;

bool option(uint32_t bit) { return (vx_start.options & bit) != 0; }

// The code of a failed look at a directory.
int32_t dir_code(int kind) {
    switch (kind) {
        case PLAT_FS_ACCESS_DENIED:
            return VXERR_DISK_READ;
        case PLAT_FS_INVALID_DRIVE:
            return VXERR_INVALID_DRIVE;
        default:
            return VXERR_INVALID_DIR;
    }
}

// 0 when the path is an existing directory, else its code (not raised).
int32_t dir_state(const char *path) {
    uint32_t attributes;
    int kind = plat_file_attributes(path, &attributes);
    if (kind != PLAT_FS_OK) return dir_code(kind);
    // A plain file of that name gets the same code as a missing directory.
    return attributes & PLAT_ATTR_DIRECTORY ? 0 : VXERR_INVALID_DIR;
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Builds a path in a 256-byte buffer, carrying on from what it holds:
// separators come out as "\", each component (text between "\", "/" and
// ":") is cut to 254 characters and the whole to 255.
class PathWriter {
public:
    explicit PathWriter(char *buf) : buf_(buf), len_(strlen(buf)) {
        // Counts the characters of the last component already in the buffer, so that the cut at
        // 254 covers old and new text together: "C:\ab" starts at 2.
        for (size_t i = len_; i > 0 && !ends_component(buf_[i - 1]); --i) ++component_;
    }
    void put(char c) {
        if (len_ >= path_max) return;
        if (ends_component(c)) {
            component_ = 0;
            if (c == '/') c = '\\';
        } else if (component_ >= component_max) {
            // Only the excess is dropped; the next separator resets the count, so a component of
            // 300 characters keeps 254 and the rest of the path still follows.
            return;
        } else {
            ++component_;
        }
        buf_[len_++] = c;
        buf_[len_] = 0;
    }
    void put(const char *s, size_t n) {
        for (size_t i = 0; i < n; ++i) put(s[i]);
    }
    size_t length() const { return len_; }
    // The last character written is neither ":" nor a separator.
    bool ends_ordinary() const { return len_ && !ends_component(buf_[len_ - 1]); }

private:
    static bool ends_component(char c) { return vx_is_sep(c) || c == ':'; }
    char *buf_;
    size_t len_;
    size_t component_ = 0;
};

// Appends within the 255-character limit only.
void append(char *out, const char *text) {
    size_t len = strlen(out);
    vx_copy(out + len, text, VX_PATH_SIZE - len);
}

// The default extension rules, on the file part that begins at `file`.
void apply_extension(char *out, char *file, const char *ext) {
    // With "ini", "a" becomes "a.ini", "a.txt" stays, and "a." loses its dot and gets no
    // extension. With "!ini", "a.txt" becomes "a.ini".
    char *dot = strrchr(file, '.');
    if (!dot) {
        if (!ext || !*ext) return;
        if (*ext == '!') ++ext;
        if (*ext != '.') append(out, ".");
        append(out, ext);
    } else if (ext && *ext == '!') {
        ++ext;
        if (*ext == '.') ++ext;
        dot[1] = 0;
        append(out, ext);
    } else if (!dot[1]) {
        *dot = 0;
    }
}

// Start-up has checked the known directories when it set them.
bool known_dir(const char *path) {
    if (vx_same_path(path, vx_start.home_dir) || vx_same_path(path, vx_start.prog_dir) ||
        vx_same_path(path, vx_start.temp_dir))
        return true;
    // Without a list of data directories the single data_dir is compared instead.
    if (vx_datadirs.count == 0) return vx_same_path(path, vx_start.data_dir);
    for (uint16_t i = 0; i < vx_datadirs.count; ++i)
        if (vx_same_path(path, vx_datadirs.entry[i])) return true;
    return false;
}

}  // namespace

int32_t VXFullPath(char *out, const char *dir, char **end) {
    const char *path = dir && *dir ? dir : ".";
    // The result is built in a local buffer, so out may be the same buffer as dir.
    char full[VX_PATH_SIZE];
    int kind = plat_full_path(path, full, sizeof full);
    int32_t code = 0;
    if (kind == PLAT_FS_OK) {
        vx_copy(out, full, VX_PATH_SIZE);
    } else {
        // out keeps the name that could not be completed.
        if (out != path) vx_copy(out, path, VX_PATH_SIZE);
        code = VXErrorRaise(dir_code(kind), dir, VXERR_ORIGIN);
    }
    // Set after a failure too, since out holds a string either way.
    if (end) *end = out + strlen(out);
    return code;
}

int32_t VXPathToSystem(const char *path, char *out, uint16_t size) {
    // A "$" name stands for the data directories, not for a path.
    int kind =
        path && *path && *path != '$' ? plat_path_to_host(path, out, size) : PLAT_FS_INVALID_NAME;
    if (kind == PLAT_FS_OK) return 0;
    // With a size of 0 there is no room even for the NUL.
    if (size) out[0] = 0;
    return VXErrorRaise(dir_code(kind), path, VXERR_ORIGIN);
}

int32_t VXDirCheck(char *path, int32_t create) {
    if (!path) return VXErrorRaise(VXERR_INVALID_DIR, nullptr, VXERR_ORIGIN);
    // The caller's buffer is changed in place and must hold VX_PATH_SIZE bytes, since the full
    // path is written back to it. Text beyond 255 characters is cut.
    size_t start = 0, len = strnlen(path, path_max);
    while (start < len && path[start] == ' ') ++start;
    while (len > start && path[len - 1] == ' ') --len;
    memmove(path, path + start, len - start);
    path[len - start] = 0;
    if (path[0] == '$') return VXErrorRaise(VXERR_INVALID_DIR, path, VXERR_ORIGIN);

    // Errors stay quiet while the path is completed and looked at, perhaps several times; the
    // final code is raised once at the end.
    vx_quiet_begin();
    char copy[VX_PATH_SIZE];
    vx_copy(copy, path);
    size_t n = strlen(copy);
    // An empty path means the current directory. "C:\data\" loses its last separator, but "C:\"
    // keeps it, because "C:" alone would mean the current directory of that drive.
    if (n == 0)
        vx_copy(copy, ".");
    else if (n > 1 && vx_is_sep(copy[n - 1]) && copy[n - 2] != ':')
        copy[n - 1] = 0;
    int32_t result = VXFullPath(path, copy, nullptr);
    if (result == 0 && !option(VXSTART_NO_FS_CHECKS)) {
        // Each retry at the prompt looks at the directory again. With create set there is no
        // prompt, as a missing directory is made below.
        while ((result = dir_state(path)) != 0 && !create && VXDiskPrompt(path)) {
        }
    }
    vx_quiet_end();

    if (result == VXERR_INVALID_DIR && create) {
        int kind = plat_dir_create(path);
        result = kind == PLAT_FS_OK              ? 0
                 : kind == PLAT_FS_ACCESS_DENIED ? VXERR_DISK_READ
                 : kind == PLAT_FS_INVALID_DRIVE ? VXERR_INVALID_DRIVE
                                                 : VXERR_DIR_CREATE;
    }
    // With VXSTART_QUIET_DIRS a failure is returned as 0, though the attempt to create the
    // directory has still been made.
    if (option(VXSTART_QUIET_DIRS) || result == 0) return 0;
    return VXErrorRaise(result, path, VXERR_ORIGIN);
}

int32_t VXDirValidate(const char *path, int32_t skip_known) {
    if (!path) path = "";
    if (option(VXSTART_NO_FS_CHECKS) || path[0] == '$') return 0;
    // The shortcut needs home_dir to be set; until then even a known or empty path is looked up.
    if (skip_known && vx_start.home_dir[0] && !option(VXSTART_QUIET_DIRS) &&
        (!path[0] || known_dir(path)))
        return 0;
    int32_t code = dir_state(path);
    return code ? VXErrorRaise(code, path, VXERR_ORIGIN) : 0;
}

int32_t VXFileMakePath(char *out, const char *dir, const char *name, const char *ext) {
    if (!name) name = "";
    while (*name == ' ') ++name;
    // Either prefix overrides the caller's dir: "$" selects data_dir, and "!" leaves dir null, so
    // that home_dir becomes the base. One separator after the prefix is dropped, or the name would
    // count as rooted.
    if (*name == '!' || *name == '$') {
        dir = *name == '$' ? vx_start.data_dir : nullptr;
        ++name;
        if (vx_is_sep(*name)) ++name;
    }
    if (vx_is_device_name(name)) {
        vx_copy(out, name, VX_PATH_SIZE);
        return 0;
    }
    const char *base = dir && *dir ? dir : vx_start.home_dir;

    // The parts of the name: a UNC server and share taken whole, then the
    // directory part, then the file part behind the last ":" or separator.
    size_t name_len = strlen(name);
    bool has_drive = strchr(name, ':') != nullptr;
    bool unc = vx_is_sep(name[0]) && vx_is_sep(name[1]);
    bool rooted = !unc && vx_is_sep(name[0]);
    size_t file_at = 0;
    // For "\\srv\share\dir\a.txt" file_at goes from 2 to 6 and then 12, behind the share.
    // "\\srv\share" alone ends at name_len, so the share is never taken for a file.
    if (unc) {
        file_at = 2;
        for (int part = 0; part < 2 && file_at < name_len; ++part) {
            while (file_at < name_len && !vx_is_sep(name[file_at])) ++file_at;
            if (file_at < name_len) ++file_at;
        }
    }
    // The last separator wins: "C:\a\b.txt" gives 5.
    for (size_t i = file_at; i < name_len; ++i)
        if (name[i] == ':' || vx_is_sep(name[i])) file_at = i + 1;
    // A last part that is empty or only dots, such as "..", belongs to the directory, so no file
    // part or extension follows.
    if (strspn(name + file_at, ".") == name_len - file_at) file_at = name_len;

    char work[VX_PATH_SIZE] = "";
    PathWriter w(work);
    // A name with a drive or a server ignores the base. A rooted name takes only its drive: base
    // "D:\data" and name "\x\a.ini" give "D:\x\" here.
    if (!has_drive && !unc) {
        const char *colon = strchr(base, ':');
        if (!rooted)
            w.put(base, strlen(base));
        else if (colon)
            w.put(base, static_cast<size_t>(colon - base) + 1);
    }
    // No separator is added after ":", which would turn a path relative to the drive into one from
    // its root.
    if (w.ends_ordinary()) w.put('\\');
    w.put(name, file_at);
    if (w.ends_ordinary()) w.put('\\');

    int32_t result = 0;
    // A "$" directory is no real path, so it is neither completed nor checked.
    if (work[0] == '$') {
        vx_copy(out, work, VX_PATH_SIZE);
    } else {
        size_t n = w.length();
        if (n > 1 && vx_is_sep(work[n - 1]) && work[n - 2] != ':') work[n - 1] = 0;
        result = VXFullPath(out, work, nullptr);
        if (result == 0) result = VXDirValidate(out, 1);
    }

    // This also runs when the directory failed: out then holds the whole composed path beside the
    // error code, and VXPathSplit splits it in that case.
    if (file_at < name_len) {
        PathWriter o(out);
        if (o.ends_ordinary()) o.put('\\');
        size_t file_start = o.length();
        o.put(name + file_at, name_len - file_at);
        // Nothing is there when the directory already fills the 255 characters.
        if (out[file_start]) apply_extension(out, out + file_start, ext);
    }
    return result;
}

int32_t VXDiskPrompt(const char *path) {
    if (!path || option(VXSTART_NO_DISK_PROMPT) || !vx_ui_available) return 0;
    // The tests run from left to right and stop at the first mismatch, so a short path is not read
    // beyond its NUL.
    if (!is_letter(path[0]) || path[1] != ':' || !vx_is_sep(path[2])) return 0;
    const char root[] = {path[0], ':', '\\', 0};
    int type = plat_drive_type(root);
    if (type != PLAT_DRIVE_REMOVABLE && type != PLAT_DRIVE_CDROM) return 0;
    const VXTextList *list = VXCurrentTextList();
    if (!list) return 0;
    char format[100];
    // Behind "A:\" the index 3 is the NUL, which selects the prompt for a bare drive.
    VXTextListJoin(list, path[3] ? VXTEXT_FILE_PROMPT : VXTEXT_DRIVE_PROMPT, format, sizeof format);
    char text[200];
    // The text list entry serves as the format and path is its only argument, so the entry may use
    // one string conversion at most. A long result is cut to 199 characters.
    snprintf(text, sizeof text, format, path);
    int answer = plat_message_box(text, vx_start.title,
                                  PLAT_MB_RETRYCANCEL | PLAT_MB_ICONWARNING | PLAT_MB_TASKMODAL);
    // Nonzero sends VXDirCheck round its loop once more; any other answer ends it with the code it
    // has.
    return answer == PLAT_ID_RETRY;
}
