// API tracing: the API settings file, read once per process at the first
// trace line, and the output of each line to the trace file, the console and
// the kernel log.  Works before start-up too: the per-start locks then exist
// only while a line is written.
#include "lifecycle/api_trace.h"

#include <string.h>

#include "config/files.h"
#include "core/kernel.h"
#include "core/lock.h"
#include "lifecycle/state.h"
#include "report/log.h"

VXApiTraceState vx_api = {{1}, 1, {0}, VXFILE_APPEND, 0, 0};

// Every line is written with its own open and close, so the file is complete
// whenever the process ends.
static const uint32_t trace_open_mode = VXFILE_SILENT | VXFILE_SEQUENTIAL | VXFILE_CREATE;

// Trailing white space and whatever does not look printable (line ends,
// control characters) go.
static bool trimmed(unsigned char c) {
    return (VXCharClass[c] & VXCC_SPACE) || !(VXCharClass[VXPlainTable[c]] & VXCC_PRINT);
}

// An "ApiFile" value: the trace file's name, behind an optional prefix.
static void take_trace_file(const char *value, int *afresh) {
    *afresh = *value != '+' && *value != '>';
    if (*value == '>') vx_api.file_mode = VXFILE_WRITEONLY | VXFILE_APPEND;
    if (!*afresh) ++value;
    if (VXFileMakePath(vx_api.file, nullptr, value, "log") != 0) {
        vx_api.file[0] = 0;  // no half-composed path
        *afresh = 0;
        return;
    }
    if (*afresh) VXFileDelete(vx_api.file);  // a file not there yet is reported too
}

// One line of the settings file; 1 when it holds one of the keys.  The last
// "ApiFile" line decides whether the trace file starts afresh.
static int read_setting(char *line, int *afresh) {
    size_t n = strlen(line);
    while (n && trimmed(static_cast<unsigned char>(line[n - 1]))) --n;
    line[n] = 0;
    char *value = strchr(line, '=');
    if (!value) return 0;
    *value++ = 0;
    if (vx_ascii_casecmp(line, "ApiFile") == 0)
        take_trace_file(value, afresh);
    else if (vx_ascii_casecmp(line, "ApiConsole") == 0)
        vx_api.console = VXIsTrue(value) != 0;
    else if (vx_ascii_casecmp(line, "ApiLog") == 0)
        vx_api.log = VXIsTrue(value) != 0;
    else
        return 0;
    return 1;
}

// Returns 1 when any of the keys was found: tracing is then on.
static int read_settings(int *afresh) {
    char path[VX_PATH_SIZE];
    if (vx_config_file_search(path, "vxapi", "ini") == VXPLACE_NONE) return 0;
    VXFile file;
    if (VXFileOpen(nullptr, nullptr, path, nullptr, VXFILE_SILENT | VXFILE_SEQUENTIAL, &file) != 0)
        return 0;
    if (vx_file_measure(file, path, VXERR_FILE_TOO_LARGE, nullptr, nullptr) != 0) {
        VXFileClose(file);
        return 0;
    }
    int found = 0;
    char line[100];
    VXWholeRead whole{path, VXERR_FILE_TOO_LARGE};
    while (vx_file_read_line(file, line, sizeof line, &whole) != 0)
        found |= read_setting(line, afresh);
    VXFileClose(file);
    if (whole.rc) {  // a pipe that the bound stopped is refused whole
        vx_api.file[0] = 0;
        vx_api.file_mode = VXFILE_APPEND;
        vx_api.console = vx_api.log = 0;
        *afresh = 0;
        return 0;
    }
    return found;
}

static void write_to_file(const char *line, uint32_t mode) {
    VXFile file;
    if (VXFileOpen(nullptr, nullptr, vx_api.file, nullptr, trace_open_mode | mode, &file) != 0) {
        vx_api.file[0] = 0;
        return;
    }
    vx_write_whole_lines(file, line);  // a line the disk has no room for is left out whole
    VXFileClose(file);
}

void VXApiTrace(const char *line) {
    if (!vx_attached) return;
    if (!line) line = "";
    VXLockGuard guard(vx_startup_lock);
    const bool started = vx_start.start_count != 0;
    if (!started) {
        if (vx_api.pending)
            vx_state_reset();
        else
            vx_locks_create();
    }
    int afresh = 0;
    if (vx_api.pending) {
        // Tracing stays on while the file is read, so that lines that other
        // threads are formatting meanwhile are not lost.
        vx_api.pending = 0;
        vx_api.tracing = read_settings(&afresh);
    }
    if (vx_api.file[0]) write_to_file(line, afresh ? VXFILE_TRUNCATE : vx_api.file_mode);
    if (vx_api.console) VXLogConsole(line);
    if (vx_api.log) VXLogPrint(line);
    if (!started) vx_state_release();
}
