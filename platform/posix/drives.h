// Windows paths to Linux paths, shared by the file calls of this layer.
#pragma once

#include <stddef.h>

// Longest Linux path the layer builds.
#define DRIVE_HOST_MAX 4096

// The Linux path of a Windows path: full path resolution, the drive map and
// the case rule (a component that does not exist exactly is matched without
// regard to case).  Returns a PlatFsResult.  When `seen` is given it
// receives what lstat found of the path as written, or an st_mode of 0 when
// that look was not taken or found nothing.
struct stat;
int drive_host_path(const char *path, char *host, size_t size, struct stat *seen = nullptr);

// drive_host_path without the case rule: every component as written, which
// is what drive_host_path gives for a path that exists as written.
int drive_host_path_as_written(const char *path, char *host, size_t size);

// A Linux path as the kernel sees it (drive letter, backslashes), held by
// the mapped drive with the longest directory.  PLAT_FS_INVALID_NAME for a
// relative path, PLAT_FS_INVALID_DRIVE when no mapped drive holds it,
// PLAT_FS_TOO_LONG when the result needs `size` or more bytes (out then
// holds what fits, for messages only).
int plat_path_from_host(const char *host_path, char *out, size_t size);
