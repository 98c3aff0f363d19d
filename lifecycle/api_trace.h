// API trace state, shared by the boundary operations and the trace output.
// Process-wide: neither start-up nor shutdown touches it.
#pragma once

#include <stdint.h>

#include <atomic>

#include "vxrt.h"

struct VXApiTraceState {
    // Read by every boundary operation without a lock; 0: nothing is traced.
    std::atomic<uint32_t> tracing;
    // The rest under the start-up lock.
    uint32_t pending;         // the API settings file has not been read yet
    char file[VX_PATH_SIZE];  // full path of the trace file, empty: no file output
    uint32_t file_mode;       // VXFILE_APPEND, or with VXFILE_WRITEONLY after ">"
    uint32_t console;         // trace lines also go to the console
    uint32_t log;             // trace lines also go to the kernel log
};

extern VXApiTraceState vx_api;
