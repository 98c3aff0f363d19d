// The Windows view of the file system.  Paths are Windows paths: a drive
// letter or a UNC name, "\" between components ("/" is accepted on input),
// names matched without regard to case.  docs/windows-paths.md tells host
// developers how drive letters map to the Linux file system.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "vxrt.h"

// Failure kinds of the calls below (0 is success), as Windows tells them.
enum PlatFsResult {
    PLAT_FS_OK = 0,
    PLAT_FS_NOT_FOUND,          // the file does not exist
    PLAT_FS_PATH_NOT_FOUND,     // a directory on the way does not exist
    PLAT_FS_ACCESS_DENIED,      // no permission, or a directory where a file was meant
    PLAT_FS_SHARING_VIOLATION,  // another open refuses to share the file
    PLAT_FS_TOO_MANY_FILES,
    PLAT_FS_INVALID_DRIVE,  // a drive letter the map does not name
    PLAT_FS_EXISTS,         // the file or directory already exists
    PLAT_FS_DIR_NOT_EMPTY,
    PLAT_FS_INVALID_NAME,  // a character Windows does not allow in a name
    PLAT_FS_TOO_LONG,      // the result does not fit
    PLAT_FS_DISK_FULL,
    PLAT_FS_TIMED_OUT,  // a pipe sent nothing for the idle limit (plat_file_read_whole)
    PLAT_FS_TOO_LARGE,  // a pipe sent more than the size limit (plat_file_read_whole)
    PLAT_FS_FAILED,     // anything else
};

// The next directory of a path list (the "PATH" variable) into dir, in the
// Windows view: elements are split at the system's separator (";" on
// Windows; ":" on Linux, where they are Linux paths and are seen through the
// drive map).  *list moves past the element and its separator, to null after
// the last element.  Returns 1 when dir holds the element, 0 when it cannot
// be used (the drive map does not reach it, or it needs `size` or more
// bytes).
int plat_path_list_next(const char **list, char *dir, size_t size);

// The system's own path of a kernel path (completed as
// plat_full_path does), each component that exists in the case it has there.
// PLAT_FS_INVALID_DRIVE for a drive the system does not have (on Linux, one
// the drive map does not name), PLAT_FS_TOO_LONG when the result needs `size`
// or more bytes; out is empty on failure.
int plat_path_to_host(const char *path, char *out, size_t size);

// Full path of `path` with Windows rules: "." and ".." (never above the
// root), rooted names on the current drive, drive-relative names ("D:cfg")
// against the current directory when it is on that drive and the root
// otherwise, UNC names, a final "." or blank dropped.  out is always
// terminated; PLAT_FS_TOO_LONG when the result needs `size` or more bytes.
int plat_full_path(const char *path, char *out, size_t size);

// Drive types, with the Windows values.
#define PLAT_DRIVE_NO_ROOT 1  // not mapped
#define PLAT_DRIVE_REMOVABLE 2
#define PLAT_DRIVE_FIXED 3
#define PLAT_DRIVE_CDROM 5
// Type of the drive whose root ("C:\") begins `root`.
int plat_drive_type(const char *root);

// File attributes, with the Windows values.
#define PLAT_ATTR_READONLY 0x01u
#define PLAT_ATTR_DIRECTORY 0x10u
#define PLAT_ATTR_NORMAL 0x80u
int plat_file_attributes(const char *path, uint32_t *attributes);

// A scope in which the calling thread asks the system for the current
// directory once, and for the attributes of a directory once per path, for
// one operation of the kernel (start-up) and never longer: a host may change
// directory between calls.  A directory this layer makes or removes in the
// scope forgets what was seen.  Scopes do not nest.  On Windows the current
// directory is the process's own, no system call, and the scope keeps
// nothing.
void plat_fs_memo_begin(void);
void plat_fs_memo_end(void);

int plat_dir_create(const char *path);
int plat_dir_remove(const char *path);  // an empty directory only
int plat_file_delete(const char *path);

// Opening a file.  Access is what this open does; sharing is what it allows
// others (in this process or another) while it is open.  An open that asks
// for access another open does not share, or that refuses to share access
// another open has, fails with PLAT_FS_SHARING_VIOLATION.
#define PLAT_ACCESS_READ 0x1u
#define PLAT_ACCESS_WRITE 0x2u
#define PLAT_SHARE_READ 0x1u
#define PLAT_SHARE_WRITE 0x2u
enum PlatDisposition {
    PLAT_OPEN_EXISTING,  // fails when the file is missing
    PLAT_OPEN_ALWAYS,    // opens, or creates a missing file
    PLAT_CREATE_NEW,     // creates; fails with PLAT_FS_EXISTS when it exists
    PLAT_CREATE_ALWAYS,  // creates, or empties an existing file
};
#define PLAT_OPEN_SEQUENTIAL 0x1u  // caching hint for a front-to-back scan
int plat_file_open(const char *path, uint32_t access, uint32_t share, PlatDisposition disposition,
                   uint32_t flags, VXFile *file);
void plat_file_close(VXFile file);
// Gives an open handle what plat_file_open(path, access, share,
// PLAT_OPEN_EXISTING, flags) would give, for a caller that opened `path` and
// wants it again with other access or sharing: on a file on a disk opened
// for reading and asked for reading, the handle itself takes the new
// sharing; otherwise it is closed and the file opened again.  Fails as that
// open would (the test seam's SEAM_OPEN included), and then *file is
// closed and VXFILE_INVALID.
int plat_file_reopen(VXFile *file, const char *path, uint32_t access, uint32_t share,
                     uint32_t flags);

// One read of at most count bytes; *done 0 at the end of the file.
int plat_file_read(VXFile file, void *buffer, uint32_t count, uint32_t *done);
// Writes all count bytes or fails.
int plat_file_write(VXFile file, const void *buffer, uint32_t count);
#define PLAT_SEEK_SET 0
#define PLAT_SEEK_CUR 1
#define PLAT_SEEK_END 2
int plat_file_seek(VXFile file, int64_t offset, int origin, uint64_t *position);
// Ends the file at its current position (what lies beyond is cut off).
int plat_file_set_end(VXFile file);

// The process's standard output as a file handle.
VXFile plat_file_stdout(void);

// ---- What an open handle reaches ----
// Opening never waits (for a FIFO's other end, a line's carrier); reads and
// writes on the open handle wait as usual.  Readers that take a file whole
// ask what they got, with the Windows values (GetFileType):
#define PLAT_FILE_UNKNOWN 0  // not an open handle
#define PLAT_FILE_DISK 1     // a file on a disk: it has a size and a position
#define PLAT_FILE_DEVICE 2   // a terminal, the null device, a disk as a whole, ...
#define PLAT_FILE_PIPE 3     // a pipe or FIFO: no size, read until its writers are done
// The kind of an open handle; *size (may be null) is the size of a file on a
// disk and 0 for the others.
int plat_file_type(VXFile file, uint64_t *size);
// plat_file_type as the open that made the handle saw it, for a reader that
// measures a file it has just opened, in the same operation: a writer
// meanwhile cannot tell the two apart.  Where the layer kept nothing of the
// open, the same as plat_file_type.
int plat_file_type_at_open(VXFile file, uint64_t *size);

// A reader that takes a file whole reads what is not a file on a disk (a pipe
// or FIFO, which has no size) with a bound, so that a writer that never ends
// or never sends holds it neither for ever nor with all the memory there is:
// at most PLAT_WHOLE_SIZE_LIMIT bytes in all and at most the idle limit
// (PLAT_WHOLE_IDLE_MS; the test seam changes it) without data per read.
#define PLAT_WHOLE_SIZE_LIMIT (16u * 1024 * 1024)
#define PLAT_WHOLE_IDLE_MS 10000
// One read of at most count bytes (count > 0), as plat_file_read, by a reader
// that has taken `taken` bytes of the file so far.  A file on a disk reads as
// with plat_file_read.  Anything else fails with PLAT_FS_TIMED_OUT when no
// data comes within the idle limit and with PLAT_FS_TOO_LARGE when data
// comes past the size limit (a pipe that ends at the limit reads whole).
int plat_file_read_whole(VXFile file, void *buffer, uint32_t count, uint64_t taken, uint32_t *done);

// ---- Saving a file whole ----
// A save writes the new text beside the file and, once it is whole and on
// the disk, puts it in the file's place, so that a failure on the way
// leaves the old file as it was.  Where that would lose what the file is
// (on Linux: an owner the process may not give a new file, a second hard
// link, extended attributes it cannot set), the text is written into the
// file itself instead, after a copy of the old text beside it; a failure
// puts the old text back.  Files beside the target are named after it
// ("~vx" + a hash of its name + "-" + a number + ".tmp"); each save removes
// those that an earlier save of the same target left behind and no save
// holds any longer (on Linux only the process user's own regular files).
// The copy of an in-place save ends in ".old" instead: once such a save is
// killed it holds the only whole text, and no save removes it.

// The file that `path` names: `path` itself, or, when `path` is a link, the
// full path of the file the link names (Windows: GetFinalPathNameByHandle).
// out is empty on failure.
int plat_file_final_path(const char *path, char *out, size_t size);

#define PLAT_SAVE_PATH 4096
struct PlatSave {
    VXFile file;  // where the new text goes, at its start
    // The layer's own: how the save goes, the file beside the target and
    // the system's names of both.
    int how;
    VXFile beside;
    char target[PLAT_SAVE_PATH];
    char temp[PLAT_SAVE_PATH];  // empty while the file beside has no name
};
// Begins a save of the file `target` (a final path), which `old` holds open
// for reading; the new file gets its attributes (on Linux: owner and group,
// permission bits, extended attributes and with them ACLs; on Windows: the
// file attributes).  On failure nothing is left to commit or abandon.
int plat_save_begin(const char *target, VXFile old, PlatSave *save);
// Puts the new text, written to save->file and flushed (plat_file_flush),
// in the target's place in one step and returns once that is on the disk
// (Linux: rename; Windows: MoveFileEx with MOVEFILE_REPLACE_EXISTING and
// MOVEFILE_WRITE_THROUGH, after every handle of the target is closed).  On
// failure the save is abandoned.
int plat_save_commit(PlatSave *save);
// Ends a save without changing the target: the new file goes, or the old
// text is put back.
void plat_save_abandon(PlatSave *save);

// Writes what the system holds of the file through to the disk (Windows:
// FlushFileBuffers).
int plat_file_flush(VXFile file);
