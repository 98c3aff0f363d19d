// File services: VXFileOpen with its mode rules, the "$" search over the
// data directories and the disk-prompt retry, and the small services on open
// files (seek, size, read, lines, text with CR LF line ends).
#include "config/files.h"

#include <stdio.h>
#include <string.h>

#include "config/datadir.h"
#include "config/paths.h"
#include "core/kernel.h"
#include "core/lock.h"
#include "errors/errors.h"
#include "errors/messages.h"
#include "platform/fs.h"
#include "platform/platform.h"

VXLock vx_files_lock;

namespace {

constexpr uint32_t writing_modes = VXFILE_READWRITE | VXFILE_WRITEONLY;
constexpr uint32_t creating_modes = VXFILE_TRUNCATE | VXFILE_CREATE | VXFILE_WRITEONLY;

uint32_t effective_mode(uint32_t mode, const char **name) {
    if (mode & VXFILE_OUTPUT) {
        mode |= VXFILE_WRITEONLY;
        if (*name && **name == '+') {
            ++*name;
            mode |= VXFILE_APPEND;
        }
    }
    if (mode & VXFILE_READWRITE) mode &= ~VXFILE_WRITEONLY;
    if (mode & VXFILE_WRITEONLY)
        mode &= ~(VXFILE_TRUNCATE | VXFILE_CREATE | VXFILE_EXCLUSIVE);
    else if (mode & (VXFILE_APPEND | VXFILE_CREATE | VXFILE_TRUNCATE))
        mode |= VXFILE_READWRITE;
    return mode;
}

// Opens one composed path with an effective mode; a reading open takes
// *kept (a handle already open on path) instead when there is one.
int32_t open_plain(const char *path, uint32_t mode, VXFile *file, VXFile *kept) {
    uint32_t flags = mode & VXFILE_SEQUENTIAL ? PLAT_OPEN_SEQUENTIAL : 0;
    uint32_t share = mode & VXFILE_SHARE_WRITE  ? PLAT_SHARE_READ | PLAT_SHARE_WRITE
                     : mode & VXFILE_SHARE_READ ? PLAT_SHARE_READ
                                                : 0;
    const uint32_t read_write = PLAT_ACCESS_READ | PLAT_ACCESS_WRITE;
    int kind;
    if (mode & VXFILE_WRITEONLY)
        kind = plat_file_open(path, PLAT_ACCESS_WRITE, share,
                              mode & VXFILE_APPEND ? PLAT_OPEN_ALWAYS : PLAT_CREATE_ALWAYS, flags,
                              file);
    else if (mode & VXFILE_READWRITE)
        kind = plat_file_open(path, read_write, share, PLAT_OPEN_EXISTING, flags, file);
    else if (kept && *kept != VXFILE_INVALID) {
        kind = plat_file_reopen(kept, path, PLAT_ACCESS_READ,
                                PLAT_SHARE_READ | (share & PLAT_SHARE_WRITE), flags);
        *file = *kept;
        *kept = VXFILE_INVALID;
    } else
        kind = plat_file_open(path, PLAT_ACCESS_READ, PLAT_SHARE_READ | (share & PLAT_SHARE_WRITE),
                              PLAT_OPEN_EXISTING, flags, file);

    if (kind == PLAT_FS_OK) {
        if (mode & (VXFILE_EXCLUSIVE | VXFILE_TRUNCATE)) {
            plat_file_close(*file);
            *file = VXFILE_INVALID;
            if (mode & VXFILE_EXCLUSIVE) return VXERR_FILE_EXISTS;
            if (plat_file_open(path, read_write, share, PLAT_CREATE_ALWAYS, flags, file))
                return VXERR_FILE_CREATE;
        }
    } else if (kind == PLAT_FS_ACCESS_DENIED || kind == PLAT_FS_SHARING_VIOLATION) {
        return mode & VXFILE_EXCLUSIVE ? VXERR_FILE_EXISTS : VXERR_ACCESS_DENIED;
    } else if (kind == PLAT_FS_TOO_MANY_FILES) {
        return VXERR_TOO_MANY_FILES;
    } else if (kind == PLAT_FS_NOT_FOUND && (mode & creating_modes)) {
        if (plat_file_open(path, read_write, share, PLAT_CREATE_NEW, flags, file))
            return VXERR_FILE_CREATE;
    } else {
        return mode & creating_modes ? VXERR_FILE_CREATE : VXERR_FILE_NOT_FOUND;
    }
    if (mode & VXFILE_APPEND) plat_file_seek(*file, 0, PLAT_SEEK_END, nullptr);
    return 0;
}

// A device name is opened without its final ":".
int32_t open_path(char *path, uint32_t mode, VXFile *file, VXFile *kept = nullptr) {
    if (!vx_is_device_name(path)) return open_plain(path, mode, file, kept);
    size_t n = strlen(path);
    path[n - 1] = 0;
    int32_t result = open_plain(path, mode, file, kept);
    path[n - 1] = ':';
    return result;
}

// out holds "$\rest": open rest in each data directory in turn, starting
// with the start index (the first directory for a writing open), and move
// the start index past every directory that does not hold the file.
int32_t search_data_dirs(char *out, uint32_t mode, VXFile *file) {
    VXDataDirs &dirs = vx_datadirs;
    const char *rest = out + 1;
    if (vx_is_sep(*rest)) ++rest;
    char name[VX_PATH_SIZE];
    vx_copy(name, rest);
    if ((mode & writing_modes) || dirs.start >= dirs.count) dirs.start = 0;
    char work[VX_PATH_SIZE];
    for (uint16_t tried = 0; tried < dirs.count; ++tried) {
        // The composition of out has settled the extension already.
        if (int32_t code = VXFileMakePath(work, dirs.entry[dirs.start], name, nullptr)) return code;
        int32_t result = open_path(work, mode, file);
        if (result != VXERR_FILE_NOT_FOUND) {
            vx_copy(out, work, VX_PATH_SIZE);
            return result;
        }
        dirs.start = static_cast<uint16_t>((dirs.start + 1) % dirs.count);
    }
    return VXERR_FILE_NOT_FOUND;
}

void trace_open(const char *path, VXFile file, int32_t result) {
    char line[200], message[VX_MESSAGE_SIZE];
    vx_error_text_copy(message, sizeof message, result, 0);
#if INTPTR_MAX > INT32_MAX
    snprintf(line, sizeof line, "! VXFileOpen(%s : %lld) = %s\n", path,
             static_cast<long long>(file), message);
#else
    snprintf(line, sizeof line, "! VXFileOpen(%s : %ld) = %s\n", path, static_cast<long>(file),
             message);
#endif
    vx_log_line(line);
}

// The kept handle when the open of path reads only and path is the kept
// one; otherwise it is closed now, before an open whose sharing it could
// refuse.
VXFile *usable_kept(VXKeptFile *kept, const char *path, uint32_t mode) {
    if (!kept) return nullptr;
    if (kept->file != VXFILE_INVALID && path && !(mode & writing_modes) &&
        strcmp(path, kept->path) == 0)
        return &kept->file;
    plat_file_close(kept->file);
    kept->file = VXFILE_INVALID;
    return nullptr;
}

}  // namespace

// VXFileOpen, whose first open of the composed path takes kept->file, or
// closes it when that open would not read kept->path only.
static int32_t open_file(char *out, const char *dir, const char *name, const char *ext,
                         uint32_t mode, VXFile *handle, VXKeptFile *kept) {
    char own[VX_PATH_SIZE];
    if (!out) out = own;
    VXFile file = VXFILE_INVALID;
    int32_t result;

    vx_quiet_begin();
    mode = effective_mode(mode, &name);
    {
        VXLockGuard guard(vx_files_lock);
        if (!name || !*name) {
            out[0] = 0;
            result = VXERR_FILE_NOT_FOUND;
            usable_kept(kept, nullptr, mode);
        } else {
            result = VXFileMakePath(out, dir, name, ext);
            VXFile *reuse = usable_kept(kept, result == 0 ? out : nullptr, mode);
            if (result == 0 && out[0] == '$' && vx_datadirs.count > 0) {
                result = search_data_dirs(out, mode, &file);
            } else {
                if (result == 0) result = open_path(out, mode, &file, reuse);
                while ((result == VXERR_FILE_NOT_FOUND || result == VXERR_INVALID_DIR) &&
                       !(mode & VXFILE_NO_PROMPT) && VXDiskPrompt(out)) {
                    result = VXFileMakePath(out, dir, name, ext);
                    if (result == 0) result = open_path(out, mode, &file);
                }
            }
        }
        if (result != 0) file = VXFILE_INVALID;
    }
    vx_quiet_end();

    if (handle)
        *handle = file;
    else
        VXFileClose(file);
    if (mode & VXFILE_SILENT) return result;
    if (vx_settings.log_trace & VX_LOGTRACE_FILES) trace_open(out, file, result);
    return result ? VXErrorRaise(result, out, VXERR_ORIGIN) : 0;
}

int32_t VXFileOpen(char *out, const char *dir, const char *name, const char *ext, uint32_t mode,
                   VXFile *handle) {
    return open_file(out, dir, name, ext, mode, handle, nullptr);
}

int32_t vx_file_open_kept(char *out, const char *name, const char *ext, uint32_t mode,
                          VXKeptFile *kept, VXFile *handle) {
    return open_file(out, nullptr, name, ext, mode, handle, kept);
}

void VXFileClose(VXFile file) {
    if (file == VXFILE_INVALID) return;
    VXLockGuard guard(vx_files_lock);
    plat_file_close(file);
}

int32_t VXFileDelete(const char *path) {
    if (plat_file_delete(path) == PLAT_FS_OK) return 0;
    return VXErrorRaise(VXERR_FILE_DELETE, path, VXERR_ORIGIN);
}

int32_t VXFileSeek(VXFile file, uint32_t offset) {
    if (plat_file_seek(file, offset, PLAT_SEEK_SET, nullptr) == PLAT_FS_OK) return 0;
    return VXErrorRaise(VXERR_FILE_READ, nullptr, VXERR_ORIGIN);
}

int32_t VXFileSeekEnd(VXFile file) {
    if (plat_file_seek(file, 0, PLAT_SEEK_END, nullptr) == PLAT_FS_OK) return 0;
    return VXErrorRaise(VXERR_FILE_READ, nullptr, VXERR_ORIGIN);
}

// A length that does not fit in 32 bits is refused, not wrapped: the caller
// gets 0 and VXERR_FILE_TOO_LARGE is raised.
uint32_t VXFileLength(VXFile file) {
    uint64_t end = 0;
    if (plat_file_seek(file, 0, PLAT_SEEK_END, &end) != PLAT_FS_OK) return 0;
    if (end > UINT32_MAX) {
        VXErrorRaise(VXERR_FILE_TOO_LARGE, nullptr, VXERR_ORIGIN);
        return 0;
    }
    return static_cast<uint32_t>(end);
}

int32_t vx_file_measure(VXFile file, const char *path, int32_t too_large, uint32_t *length,
                        bool *stream) {
    if (length) *length = 0;
    if (stream) *stream = false;
    uint64_t size = 0;
    switch (plat_file_type_at_open(file, &size)) {
        case PLAT_FILE_DISK:
            if (size > UINT32_MAX) return VXErrorRaise(too_large, path, VXERR_ORIGIN);
            if (length) *length = static_cast<uint32_t>(size);
            return 0;
        case PLAT_FILE_PIPE:
            if (stream) *stream = true;
            return 0;
        default:
            return VXErrorRaise(VXERR_ACCESS_DENIED, path, VXERR_ORIGIN);
    }
}

uint32_t VXFileRead(VXFile file, void *buffer, uint32_t count) {
    uint32_t done = 0;
    if (count == 0 || !buffer || plat_file_read(file, buffer, count, &done) != PLAT_FS_OK) return 0;
    return done;
}

uint32_t vx_file_read_whole(VXFile file, void *buffer, uint32_t count, VXWholeRead *whole) {
    uint32_t done = 0;
    if (count == 0 || !buffer || whole->rc) return 0;
    int kind = plat_file_read_whole(file, buffer, count, whole->taken, &done);
    if (kind == PLAT_FS_TIMED_OUT || kind == PLAT_FS_TOO_LARGE) {
        whole->rc = kind == PLAT_FS_TIMED_OUT ? VXERR_FILE_READ : whole->too_large;
        VXErrorRaise(whole->rc, whole->path, VXERR_ORIGIN);
    }
    if (kind != PLAT_FS_OK) return 0;
    whole->taken += done;
    return done;
}

static uint32_t read_piece(VXFile file, char *buffer, uint32_t count, bool stream,
                           VXWholeRead *whole) {
    if (!whole) return VXFileRead(file, buffer, count);
    if (!stream) return vx_file_read_whole(file, buffer, count, whole);
    if (whole->ahead_at == whole->ahead_end) {
        whole->ahead_at = 0;
        whole->ahead_end = vx_file_read_whole(file, whole->ahead, sizeof whole->ahead, whole);
    }
    const uint32_t left = whole->ahead_end - whole->ahead_at;
    const uint32_t n = count < left ? count : left;
    memcpy(buffer, whole->ahead + whole->ahead_at, n);
    whole->ahead_at += n;
    return n;
}

uint32_t VXFileReadLine(VXFile file, char *buffer, uint16_t size) {
    return vx_file_read_line(file, buffer, size, nullptr);
}

uint32_t vx_file_read_line(VXFile file, char *buffer, uint16_t size, VXWholeRead *whole) {
    if (!buffer || size == 0) return 0;
    const uint32_t limit = size - 1u;  // characters a line may hold
    uint32_t held = 0;                 // bytes read into buffer
    uint32_t len = 0;                  // bytes of the line
    uint32_t used = 0;                 // bytes taken from the file
    bool at_end = false;
    // Nothing read from a pipe can be given back: it is read a byte at a
    // time, without a look behind a carriage return, so a CR LF pair there
    // ends one line and gives an empty one.
    const bool stream = plat_file_type(file, nullptr) == PLAT_FILE_PIPE;
    for (;;) {
        if (len >= limit) {
            used = len;
            break;
        }
        // Keep the byte after the one examined in hand, so that a CR LF
        // pair is seen whole.
        if ((stream ? len >= held : len + 1 >= held) && !at_end) {
            uint32_t piece = stream ? 1u : size - held < 64u ? size - held : 64u;
            uint32_t n = read_piece(file, buffer + held, piece, stream, whole);
            if (n == 0)
                at_end = true;
            else
                held += n;
            continue;
        }
        if (len >= held) {  // the end of the file ends the line
            used = len;
            break;
        }
        char c = buffer[len];
        if (c == '\n') {
            used = ++len;
            break;
        }
        if (c == '\r') {
            if (!stream && len + 1 >= held) {  // a carriage return at the very end is dropped
                used = len;
                break;
            }
            buffer[len++] = '\n';
            used = !stream && buffer[len] == '\n' ? len + 1 : len;
            break;
        }
        ++len;
    }
    if (held > used)
        plat_file_seek(file, -static_cast<int64_t>(held - used), PLAT_SEEK_CUR, nullptr);
    buffer[len] = 0;
    return len;
}

int32_t VXFileWriteText(VXFile file, const char *text) {
    if (!text) return 0;
    char out[512];
    for (const char *p = text; *p;) {
        const size_t n = vx_copy_crlf(out, sizeof out, p, &p);
        if (plat_file_write(file, out, static_cast<uint32_t>(n)) != PLAT_FS_OK)
            return VXErrorRaise(VXERR_FILE_WRITE, nullptr, VXERR_ORIGIN);
    }
    return 0;
}

// VXFileExists, which leaves the file open in *kept when kept is given.
static int32_t exists(char *out, const char *dir, const char *name, const char *ext, VXFile *kept) {
    VXFile file;
    if (VXFileOpen(out, dir, name, ext, VXFILE_SILENT | VXFILE_NO_PROMPT | VXFILE_SHARE_WRITE,
                   &file) != 0)
        return 0;
    if (kept)
        *kept = file;
    else
        VXFileClose(file);
    return 1;
}

int32_t VXFileExists(char *out, const char *dir, const char *name, const char *ext) {
    return exists(out, dir, name, ext, nullptr);
}

// Where the search finds the file: a VXPLACE_..., VXPLACE_NONE when nowhere.
static uint32_t search(char *out, const char *name, const char *ext, const char *variable,
                       VXFile *kept) {
    if (vx_start.options & VXSTART_PROGDIR_INI)
        return exists(out, vx_start.prog_dir, name, ext, kept) ? VXPLACE_PROG_DIR : VXPLACE_NONE;
    if (exists(out, nullptr, name, ext, kept)) return VXPLACE_AS_NAMED;
    if (vx_start.prog_dir[0] && exists(out, vx_start.prog_dir, name, ext, kept))
        return VXPLACE_PROG_DIR;

    // An element that cannot be used is passed over, never cut, and so is
    // the last element of a list that fills the buffer, which may have lost
    // its tail.
    char list[8192];
    if (!variable || !plat_env_get(variable, list, sizeof list)) return VXPLACE_NONE;
    const bool cut = strlen(list) + 1 == sizeof list;
    for (const char *p = list; p;) {
        char dir[VX_PATH_SIZE];
        int usable = plat_path_list_next(&p, dir, sizeof dir);
        if (!p && cut) return VXPLACE_NONE;
        if (usable && exists(out, dir, name, ext, kept)) return VXPLACE_PATH;
    }
    return VXPLACE_NONE;
}

int32_t VXFileSearch(char *out, const char *name, const char *ext, const char *variable) {
    char own[VX_PATH_SIZE];
    return search(out ? out : own, name, ext, variable, nullptr) != VXPLACE_NONE;
}

uint32_t vx_config_file_search(char *out, const char *name, const char *ext, VXFile *kept) {
    if (kept) *kept = VXFILE_INVALID;
    uint32_t place = search(out, name, ext, "PATH", kept);
    if (place != VXPLACE_NONE || (vx_start.options & VXSTART_PROGDIR_INI)) return place;
    // A place that is the program directory has been looked at already.
    for (int n = 0; n < PLAT_PLACES; ++n) {
        char dir[VX_PATH_SIZE];
        if (plat_search_place(n, dir, sizeof dir) && !vx_same_path(dir, vx_start.prog_dir) &&
            exists(out, dir, name, ext, kept))
            return VXPLACE_EXE_DIR + static_cast<uint32_t>(n);
    }
    return VXPLACE_NONE;
}

int32_t VXDirRemove(const char *path) {
    int kind = plat_dir_remove(path);
    if (kind == PLAT_FS_OK) return 0;
    int32_t code = kind == PLAT_FS_INVALID_DRIVE   ? VXERR_INVALID_DRIVE
                   : kind == PLAT_FS_ACCESS_DENIED ? VXERR_DISK_READ
                                                   : VXERR_INVALID_DIR;
    return VXErrorRaise(code, path, VXERR_ORIGIN);
}
