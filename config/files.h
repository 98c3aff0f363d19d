// File services internals shared with the kernel's own readers.
#pragma once

#include <stdint.h>

#include "core/lock.h"
#include "vxrt.h"

// Serialises opening (path composition and the "$" search) and closing of
// files; created by the state reset.
extern VXLock vx_files_lock;

// The "LogTrace" bit that traces every file open.
constexpr int32_t VX_LOGTRACE_FILES = 0x1;

// Checks a file opened to be read whole or line by line, by the same
// operation just before.  A file on a disk gives its length as that open
// found it (*length, may be null); a pipe has none and is read as a
// stream until its writers are done (*stream, may be null, is set).  A
// device or anything else that is no file is refused with -1016 "File
// access denied", as Windows refuses a directory opened as a file; a file
// whose length does not fit in 32 bits with `too_large`.  Failures are
// raised as an origin with the path.
int32_t vx_file_measure(VXFile file, const char *path, int32_t too_large, uint32_t *length,
                        bool *stream);

// A file that one of the kernel's readers takes whole (an ini file, the API
// settings, the locale index).  A file on a disk reads as with VXFileRead;
// anything else (a pipe) with the bound of plat_file_read_whole: nothing for
// its idle limit is -1012 "File read failure", more than its size limit is
// `too_large`, each raised as an origin with the path and kept in rc.
struct VXWholeRead {
    const char *path;
    int32_t too_large;
    uint64_t taken = 0;  // bytes read so far
    int32_t rc = 0;      // 0 until a bound stops the reading; reads after it give nothing
    // What vx_file_read_line read of a pipe ahead of the line, which a pipe
    // cannot take back: without it, each byte would be a read of its own.
    uint32_t ahead_at = 0, ahead_end = 0;
    char ahead[512] = {};
};
// Bytes read into buffer; 0 at the end of the file and on any failure.
uint32_t vx_file_read_whole(VXFile file, void *buffer, uint32_t count, VXWholeRead *whole);
// VXFileReadLine reading through `whole`.
uint32_t vx_file_read_line(VXFile file, char *buffer, uint16_t size, VXWholeRead *whole);

// The search for the kernel ini and vxapi.ini: VXFileSearch along "PATH",
// then, unless VXSTART_PROGDIR_INI, the system's places past it (on Linux
// the executable's directory, the user's and the system's configuration).
// Where it found the file into out (a VX_PATH_SIZE buffer); the VXPLACE_...
// of the place, VXPLACE_NONE when none has it.  With `kept`, the open that
// found the file stays open there (VXFILE_INVALID when none found it), for
// vx_file_open_kept.
uint32_t vx_config_file_search(char *out, const char *name, const char *ext,
                               VXFile *kept = nullptr);

// A file that a search has found and holds open at `path`.
struct VXKeptFile {
    char path[VX_PATH_SIZE];
    VXFile file;
};
// VXFileOpen(out, nullptr, name, ext, mode, handle) for a caller that holds
// the file open from its search: when the open reads only and its path is
// the kept one, the kept handle becomes the open's (plat_file_reopen), with
// the same results as an open of its own.  The kept handle is taken or
// closed in every case.
int32_t vx_file_open_kept(char *out, const char *name, const char *ext, uint32_t mode,
                          VXKeptFile *kept, VXFile *handle);
