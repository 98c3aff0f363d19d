// The data-directory list kept beside the DataDir setting.
#pragma once

#include <stdint.h>

#define VX_DATADIR_MAX 16

struct VXDataDirs {
    uint16_t count;
    char *entry[VX_DATADIR_MAX];  // 256-byte raw blocks
    uint16_t start;               // where the next "$" search begins
};

extern VXDataDirs vx_datadirs;

// The list's first directory, which start-up checks in place; null while
// the list is empty.
char *vx_datadir_first(void);
// State reset: the list is empty (count and start index 0).
void vx_datadir_reset(void);
// Final shutdown: frees every entry, last first; the list is then empty.
void vx_datadir_release(void);
