// Files and directories on the Win32 API.  A file handle is the Windows
// handle; Windows itself enforces the sharing rules of every open.
#include "platform/fs.h"

#include <stdio.h>
#include <string.h>
#include <windows.h>

#include <atomic>

#include "platform/save_name.h"
#include "platform/seam.h"

namespace {

int kind_of(DWORD error) {
    switch (error) {
        case ERROR_SUCCESS:
            return PLAT_FS_OK;
        case ERROR_FILE_NOT_FOUND:
            return PLAT_FS_NOT_FOUND;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return PLAT_FS_PATH_NOT_FOUND;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
            return PLAT_FS_ACCESS_DENIED;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return PLAT_FS_SHARING_VIOLATION;
        case ERROR_TOO_MANY_OPEN_FILES:
            return PLAT_FS_TOO_MANY_FILES;
        case ERROR_INVALID_DRIVE:
            return PLAT_FS_INVALID_DRIVE;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return PLAT_FS_EXISTS;
        case ERROR_DIR_NOT_EMPTY:
            return PLAT_FS_DIR_NOT_EMPTY;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
            return PLAT_FS_INVALID_NAME;
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_BUFFER_OVERFLOW:
            return PLAT_FS_TOO_LONG;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return PLAT_FS_DISK_FULL;
        default:
            return PLAT_FS_FAILED;
    }
}

// Call it straight after the failing call: another Win32 call in between may replace the thread's
// last error.
int last_kind() { return kind_of(GetLastError()); }

// The failure of a call on `path`.  Windows tells a letter that names no
// drive as a missing path; it is an invalid drive, as the Linux layer says
// of a letter its map does not name.
int path_kind(const char *path) {
    // Read before plat_drive_type, which calls Windows itself and may change the last error.
    const int kind = last_kind();
    // With no drive Q, "Q:\a.txt" fails as a missing path and becomes PLAT_FS_INVALID_DRIVE; a
    // relative name keeps its kind. The path[0] test keeps path[1] from being read beyond an empty
    // string.
    if ((kind == PLAT_FS_PATH_NOT_FOUND || kind == PLAT_FS_NOT_FOUND) && path[0] &&
        path[1] == ':' && plat_drive_type(path) == PLAT_DRIVE_NO_ROOT)
        return PLAT_FS_INVALID_DRIVE;
    return kind;
}

HANDLE handle_of(VXFile file) { return reinterpret_cast<HANDLE>(file); }

}  // namespace

int plat_file_open(const char *path, uint32_t access, uint32_t share, PlatDisposition disposition,
                   uint32_t flags, VXFile *file) {
    *file = VXFILE_INVALID;
    if (int kind = seam_take(SEAM_OPEN)) return kind;
    static const DWORD creation[] = {OPEN_EXISTING, OPEN_ALWAYS, CREATE_NEW, CREATE_ALWAYS};
    DWORD desired = (access & PLAT_ACCESS_READ ? GENERIC_READ : 0) |
                    (access & PLAT_ACCESS_WRITE ? GENERIC_WRITE : 0);
    DWORD sharing = (share & PLAT_SHARE_READ ? FILE_SHARE_READ : 0) |
                    (share & PLAT_SHARE_WRITE ? FILE_SHARE_WRITE : 0);
    DWORD attributes =
        FILE_ATTRIBUTE_NORMAL | (flags & PLAT_OPEN_SEQUENTIAL ? FILE_FLAG_SEQUENTIAL_SCAN : 0);
    HANDLE h =
        CreateFileA(path, desired, sharing, nullptr, creation[disposition], attributes, nullptr);
    if (h == INVALID_HANDLE_VALUE) return path_kind(path);
    *file = reinterpret_cast<VXFile>(h);
    return PLAT_FS_OK;
}

void plat_file_close(VXFile file) {
    if (file != VXFILE_INVALID) CloseHandle(handle_of(file));
}

// A handle's sharing is fixed when it is made: the file is opened again.
int plat_file_reopen(VXFile *file, const char *path, uint32_t access, uint32_t share,
                     uint32_t flags) {
    plat_file_close(*file);
    return plat_file_open(path, access, share, PLAT_OPEN_EXISTING, flags, file);
}

void plat_fs_memo_begin(void) {}
void plat_fs_memo_end(void) {}

int plat_file_read(VXFile file, void *buffer, uint32_t count, uint32_t *done) {
    *done = 0;
    if (seam_take(SEAM_READ)) return PLAT_FS_FAILED;
    DWORD n = 0;
    if (!ReadFile(handle_of(file), buffer, count, &n, nullptr)) {
        // A pipe whose writers are gone is at its end.
        DWORD error = GetLastError();
        return error == ERROR_BROKEN_PIPE ? PLAT_FS_OK : kind_of(error);
    }
    *done = n;
    return PLAT_FS_OK;
}

int plat_file_write(VXFile file, const void *buffer, uint32_t count) {
    if (seam_take(SEAM_WRITE)) return PLAT_FS_FAILED;
    const char *p = static_cast<const char *>(buffer);
    uint32_t room = seam_take_disk_space(count);
    DWORD error = room < count ? ERROR_DISK_FULL : ERROR_SUCCESS;
    while (room > 0) {
        DWORD n = 0;
        if (!WriteFile(handle_of(file), p, room, &n, nullptr)) {
            error = GetLastError();
            break;
        }
        if (n == 0) {
            error = ERROR_DISK_FULL;
            break;
        }
        p += n;
        room -= n;
    }
    return kind_of(error);
}

int plat_file_seek(VXFile file, int64_t offset, int origin, uint64_t *position) {
    static const DWORD method[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
    if (origin < 0 || origin > 2) return PLAT_FS_FAILED;
    LARGE_INTEGER distance, at;
    distance.QuadPart = offset;
    if (!SetFilePointerEx(handle_of(file), distance, &at, method[origin])) return last_kind();
    if (position) *position = static_cast<uint64_t>(at.QuadPart);
    return PLAT_FS_OK;
}

int plat_file_set_end(VXFile file) {
    return SetEndOfFile(handle_of(file)) ? PLAT_FS_OK : last_kind();
}

VXFile plat_file_stdout(void) { return reinterpret_cast<VXFile>(GetStdHandle(STD_OUTPUT_HANDLE)); }

// The open keeps nothing of the file here.
int plat_file_type_at_open(VXFile file, uint64_t *size) { return plat_file_type(file, size); }

int plat_file_type(VXFile file, uint64_t *size) {
    if (size) *size = 0;
    if (file == VXFILE_INVALID) return PLAT_FILE_UNKNOWN;
    switch (GetFileType(handle_of(file))) {
        case FILE_TYPE_DISK: {
            LARGE_INTEGER length;
            if (!GetFileSizeEx(handle_of(file), &length)) return PLAT_FILE_UNKNOWN;
            if (size) *size = static_cast<uint64_t>(length.QuadPart);
            return PLAT_FILE_DISK;
        }
        case FILE_TYPE_CHAR:
            return PLAT_FILE_DEVICE;
        case FILE_TYPE_PIPE:
            return PLAT_FILE_PIPE;
        default:
            return PLAT_FILE_UNKNOWN;
    }
}

// Only the size limit holds here.  The kernel opens what a path names, and
// a pipe is reached by no path of a drive: only by a "\\.\pipe\" name
// that a host gives, and a handle opened without overlapped reads cannot
// wait with a limit, so the read waits as ReadFile does.
int plat_file_read_whole(VXFile file, void *buffer, uint32_t count, uint64_t taken,
                         uint32_t *done) {
    *done = 0;
    if (GetFileType(handle_of(file)) == FILE_TYPE_DISK)
        return plat_file_read(file, buffer, count, done);
    // Past the limit one byte tells a pipe that ends there from one that goes on.
    const bool past = taken >= PLAT_WHOLE_SIZE_LIMIT;
    if (past)
        count = 1;
    else if (count > PLAT_WHOLE_SIZE_LIMIT - taken)
        count = static_cast<uint32_t>(PLAT_WHOLE_SIZE_LIMIT - taken);
    int kind = plat_file_read(file, buffer, count, done);
    if (kind == PLAT_FS_OK && past && *done) {
        *done = 0;
        return PLAT_FS_TOO_LARGE;
    }
    return kind;
}

int plat_file_attributes(const char *path, uint32_t *attributes) {
    *attributes = 0;
    DWORD found = GetFileAttributesA(path);
    if (found == INVALID_FILE_ATTRIBUTES) return path_kind(path);
    *attributes = found & (PLAT_ATTR_READONLY | PLAT_ATTR_DIRECTORY);
    // PLAT_ATTR_NORMAL means neither of the two bits above: a file that is only hidden is reported
    // as normal, a read-only directory with both bits.
    if (!*attributes) *attributes = PLAT_ATTR_NORMAL;
    return PLAT_FS_OK;
}

int plat_dir_create(const char *path) {
    return CreateDirectoryA(path, nullptr) ? PLAT_FS_OK : path_kind(path);
}
int plat_dir_remove(const char *path) {
    return RemoveDirectoryA(path) ? PLAT_FS_OK : path_kind(path);
}
int plat_file_delete(const char *path) { return DeleteFileA(path) ? PLAT_FS_OK : path_kind(path); }

// ---- Replacing a file whole ----

namespace {

// The length of the directory part of a path, its last separator included.
size_t dir_length(const char *path) {
    // "C:\data\a.txt" gives 8, "C:a.txt" gives 2 and "a.txt" gives 0, which puts the temporary
    // file in the current directory.
    size_t n = strlen(path);
    while (n > 0 && path[n - 1] != '\\' && path[n - 1] != '/' && path[n - 1] != ':') --n;
    return n;
}

// Eight hex digits for a temporary name.
uint32_t temp_number() {
    static std::atomic<uint32_t> counter{0};
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // The increment sets apart two threads that read the same counter value, and the process ID
    // does so for processes. The sum may wrap or repeat, because plat_file_create_temp tries again
    // when a name is taken.
    return static_cast<uint32_t>(now.QuadPart) * 2654435761u + GetCurrentProcessId() + ++counter;
}

}  // namespace

// Gives the target's path when path names a link, so that a replacement lands on the target and
// leaves the link in place. Only the last component is looked at: a plain file reached through a
// linked directory keeps its path as written. The two buffers must be different, as out is emptied
// before path is read.
int plat_file_final_path(const char *path, char *out, size_t size) {
    if (size) out[0] = 0;
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return last_kind();
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        if (strlen(path) >= size) return PLAT_FS_TOO_LONG;
        memcpy(out, path, strlen(path) + 1);
        return PLAT_FS_OK;
    }
    // Without FILE_FLAG_OPEN_REPARSE_POINT the open follows the link to its target. Access 0 is
    // enough to ask for the name, and FILE_FLAG_BACKUP_SEMANTICS lets the target be a directory.
    HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return last_kind();
    char final[1024];
    DWORD n =
        GetFinalPathNameByHandleA(h, final, sizeof final, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    // Saved here because CloseHandle may change the last error.
    DWORD error = GetLastError();
    CloseHandle(h);
    if (n == 0) return kind_of(error);
    // On success n leaves out the terminator; when the buffer is too small n is the size needed,
    // so this test catches a name that did not fit.
    if (n >= sizeof final) return PLAT_FS_TOO_LONG;
    // "\\?\C:\x" is "C:\x", "\\?\UNC\server\share" is "\\server\share".
    const char *name = final;
    char unc[sizeof final];
    // The longer prefix is tested first, since it also begins with "\\?\".
    if (strncmp(final, "\\\\?\\UNC\\", 8) == 0) {
        snprintf(unc, sizeof unc, "\\\\%s", final + 8);
        name = unc;
    } else if (strncmp(final, "\\\\?\\", 4) == 0) {
        name = final + 4;
    }
    if (strlen(name) >= size) return PLAT_FS_TOO_LONG;
    memcpy(out, name, strlen(name) + 1);
    return PLAT_FS_OK;
}

// ---- Saving a file whole ----

namespace {

// Files beside a target (platform/save_name.h) end in ".tmp".

// Removes what earlier saves of the target left beside it; a file that a
// save still has open refuses to go (it shares no access).
void remove_leftovers(char *path, size_t dir, const char *prefix, size_t size) {
    if (dir + kBesideNameLength >= size) return;
    snprintf(path + dir, size - dir, "%s*.tmp", prefix);
    WIN32_FIND_DATAA found;
    HANDLE scan = FindFirstFileA(path, &found);
    if (scan == INVALID_HANDLE_VALUE) return;
    do {
        const char *name = found.cFileName;
        if (strlen(name) != kBesideNameLength ||
            _strnicmp(name, prefix, kBesidePrefixLength) != 0 ||
            strspn(name + kBesidePrefixLength, "0123456789abcdefABCDEF") != 8 ||
            _stricmp(name + kBesideNameLength - 4, ".tmp") != 0 ||
            (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        memcpy(path + dir, name, kBesideNameLength + 1);
        DeleteFileA(path);
    } while (FindNextFileA(scan, &found));
    FindClose(scan);
}

// Gives the file `to` the attributes of the file `from`.
int copy_attributes(HANDLE from, HANDLE to) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(from, &info)) return last_kind();
    FILE_BASIC_INFO basic = {};  // zero times leave them as they are
    basic.FileAttributes =
        info.dwFileAttributes &
        (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
         FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    if (!basic.FileAttributes) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(to, FileBasicInfo, &basic, sizeof basic) ? PLAT_FS_OK
                                                                               : last_kind();
}

}  // namespace

int plat_save_begin(const char *target, VXFile old, PlatSave *save) {
    save->file = save->beside = VXFILE_INVALID;
    save->how = 0;
    save->temp[0] = 0;
    if (int kind = seam_take(SEAM_TEMP)) return kind;
    const size_t length = strlen(target), dir = dir_length(target);
    if (length >= sizeof save->target) return PLAT_FS_TOO_LONG;
    memcpy(save->target, target, length + 1);
    char prefix[kBesidePrefixLength + 1];
    beside_prefix(target + dir, prefix);
    memcpy(save->temp, target, dir);
    remove_leftovers(save->temp, dir, prefix, sizeof save->temp);
    // CREATE_NEW never opens what is there; a name that is taken is passed
    // over for another.  Shared with no one, the file cannot be removed
    // while the save has it open.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (dir + kBesideNameLength >= sizeof save->temp) break;
        snprintf(save->temp + dir, sizeof save->temp - dir, "%s%08x.tmp", prefix,
                 static_cast<unsigned>(temp_number()));
        HANDLE h = CreateFileA(save->temp, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            save->file = reinterpret_cast<VXFile>(h);
            if (int r = copy_attributes(handle_of(old), h)) {
                plat_save_abandon(save);
                return r;
            }
            return PLAT_FS_OK;
        }
        DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            save->temp[0] = 0;
            return kind_of(error);
        }
    }
    const bool too_long = dir + kBesideNameLength >= sizeof save->temp;
    save->temp[0] = 0;
    return too_long ? PLAT_FS_TOO_LONG : PLAT_FS_EXISTS;
}

int plat_save_commit(PlatSave *save) {
    plat_file_close(save->file);
    save->file = VXFILE_INVALID;
    if (seam_take(SEAM_REPLACE)) {
        plat_save_abandon(save);
        return PLAT_FS_FAILED;
    }
    if (!MoveFileExA(save->temp, save->target,
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const int kind = last_kind();
        plat_save_abandon(save);
        return kind;
    }
    save->temp[0] = 0;
    return PLAT_FS_OK;
}

void plat_save_abandon(PlatSave *save) {
    plat_file_close(save->file);
    save->file = VXFILE_INVALID;
    if (save->temp[0]) DeleteFileA(save->temp);
    save->temp[0] = 0;
}

int plat_file_flush(VXFile file) {
    if (seam_take(SEAM_FLUSH)) return PLAT_FS_FAILED;
    return FlushFileBuffers(handle_of(file)) ? PLAT_FS_OK : last_kind();
}
