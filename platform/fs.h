// The Windows view of the file system.
#pragma once

#include <stddef.h>
#include <stdint.h>

// A Linux path as the kernel sees it (drive letter, backslashes); 1 when a
// mapped drive holds it.
int plat_path_from_host(const char *host_path, char *out, size_t size);

// The process's standard output as a kernel file handle (a VXFile).
intptr_t plat_file_stdout(void);
