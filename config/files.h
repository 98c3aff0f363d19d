// File services internals shared with the kernel's own readers.
#pragma once

#include <stdint.h>

#include "core/lock.h"
#include "lifecycle/vxrt.h"

// Serialises opening (path composition and the "$" search) and closing of
// files; created by the state reset.
extern VXLock vx_files_lock;

// The "LogTrace" bit that traces every file open.
constexpr int32_t VX_LOGTRACE_FILES = 0x1;

// Checks a file opened to be read whole or line by line.  A file on a disk
// gives its length (*length, may be null); a pipe has none and is read as a
// stream until its writers are done (*stream, may be null, is set).  A
// device or anything else that is no file is refused with -1016 "File
// access denied", as Windows refuses a directory opened as a file; a file
// whose length does not fit in 32 bits with `too_large`.  Failures are
// raised as an origin with the path.
int32_t vx_file_measure(VXFile file, const char *path, int32_t too_large, uint32_t *length,
                        bool *stream);
