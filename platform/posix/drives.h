// Windows paths to Linux paths, shared by the file calls of this layer.
#pragma once

#include <stddef.h>

// Longest Linux path the layer builds.
#define DRIVE_HOST_MAX 4096

// The Linux path of a Windows path: full path resolution, the drive map and
// the case rule (a component that does not exist exactly is matched without
// regard to case).  Returns a PlatFsResult.
int drive_host_path(const char *path, char *host, size_t size);
