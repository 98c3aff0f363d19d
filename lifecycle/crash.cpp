// Crash dumps: the filter that writes a minidump of the process when a fault
// reaches no handler.  The dump writer is a library of its own, loaded only
// when a dump is written.
#include "lifecycle/crash.h"

#include <stdio.h>
#include <string.h>

#include "core/kernel.h"
#include "errors/errors.h"
#include "platform/crash.h"
#include "platform/fs.h"
#include "platform/output.h"
#include "platform/platform.h"

uint32_t vx_crash_filter_installed;

namespace {

int32_t filter_fault(PlatFault *fault) { return VXCrashFilter(fault); }

// The writer in ProgDir, else the one the system's library search finds;
// null when neither has the entry point.
PlatDumpWriter *load_writer(void) {
    char path[VX_PATH_SIZE];
    const bool in_prog_dir =
        VXFileMakePath(path, vx_start.prog_dir, PLAT_DUMP_LIBRARY, PLAT_DUMP_LIBRARY_EXT) == 0;
    return plat_dump_writer_load(in_prog_dir ? path : nullptr,
                                 PLAT_DUMP_LIBRARY "." PLAT_DUMP_LIBRARY_EXT);
}

// The name of the dump directory of a crash at `stamp`.
void dump_dir_name(char (&name)[VX_PATH_SIZE], const char *stamp) {
    snprintf(name, sizeof name, "%s-%s-%s", vx_start.program, vx_start.version, stamp);
}

// The dump directory of this crash in HomeDir, else HomeDir, else TempDir.
// Without the local time (a date of 0/0/0) there is no name of this crash's
// own: one of zeros would be every such crash's, each emptying the last.
// The platform opens the file without the kernel's file lock, which the
// faulting thread or another may hold, and without a trace line; `path`
// receives where it is.
VXFile open_dump(char *path, size_t path_size) {
    VXDate date;
    VXTime time;
    VXDateToday(&date);
    VXTimeNow(&time);
    char stamp[64], name[VX_PATH_SIZE];
    snprintf(stamp, sizeof stamp, "%04u-%02u-%02u-%02u-%02u-%02u", date.year, date.month, date.day,
             time.hour, time.minute, time.second);
    dump_dir_name(name, stamp);
    VXFile file = VXFILE_INVALID;
    if (date.month != 0)
        file = plat_dump_file_open(vx_start.home_dir, name, "Error.mdmp", path, path_size);
    if (file == VXFILE_INVALID)
        file = plat_dump_file_open(vx_start.home_dir, nullptr, "Error.mdmp", path, path_size);
    if (file == VXFILE_INVALID)
        file = plat_dump_file_open(vx_start.temp_dir, nullptr, "Error.mdmp", path, path_size);
    return file;
}

// dir\name into a VX_PATH_SIZE buffer, cut to fit; dir's trailing
// backslash (a root's) is not doubled.
void join(char *out, const char *dir, const char *name) {
    vx_copy(out, dir, VX_PATH_SIZE);
    size_t n = strlen(out);
    if (n == 0 || out[n - 1] != '\\') vx_copy(out + n, "\\", VX_PATH_SIZE - n);
    n = strlen(out);
    vx_copy(out + n, name, VX_PATH_SIZE - n);
}

// The line that tells where a dump went, "vxrt: crash dump written to
// PATH", in a buffer of its own: open_dump puts the path behind the words,
// and the line is written in one piece, asking the heap and the C library's
// streams for nothing.
constexpr char dump_words[] = "vxrt: crash dump written to ";
constexpr size_t dump_path_at = sizeof dump_words - 1;
char dump_line[dump_path_at + PLAT_DUMP_PATH_SIZE + 1];  // and the line end

void tell_dump_place(void) {
    memcpy(dump_line, dump_words, dump_path_at);
    const size_t end = dump_path_at + strlen(dump_line + dump_path_at);
    dump_line[end] = '\n';
    plat_stderr_write(dump_line, end + 1);
}

}  // namespace

int32_t VXCrashDumpPlace(uint16_t n, char *out) {
    char name[VX_PATH_SIZE], file[VX_PATH_SIZE];
    dump_dir_name(name, "YYYY-MM-DD-HH-MM-SS");
    join(file, name, "Error.mdmp");
    if (n == 0) join(out, vx_start.home_dir, file);
    if (n == 1) join(out, vx_start.home_dir, "Error.mdmp");
    if (n == 2) join(out, vx_start.temp_dir, "Error.mdmp");
    if (n > 2) out[0] = 0;
    return n <= 2;
}

void VXCrashFilterInstall(void) {
    if (plat_debugger_present()) return;
    vx_settings.dump_type = 0;
    plat_fault_filter_set(filter_fault);
    vx_crash_filter_installed = 1;
}

void VXCrashFilterRemove(void) {
    if (!vx_crash_filter_installed) return;
    plat_fault_filter_set(nullptr);
    vx_crash_filter_installed = 0;
}

int32_t VXCrashFilter(void *exception_pointers) {
    // A process that the system would not dump (one that holds secrets and
    // said so) is not dumped here either.
    if (!plat_process_dumpable()) return 1;
    // Nothing the filter meets is reported: a missing writer, a directory
    // that cannot be made or a file that does not open leave no dump.
    vx_quiet_begin();
    PlatDumpWriter *writer = load_writer();
    VXFile file =
        writer ? open_dump(dump_line + dump_path_at, PLAT_DUMP_PATH_SIZE) : VXFILE_INVALID;
    vx_quiet_end();
    if (file != VXFILE_INVALID) {
        PlatDumpException exception = {
            plat_thread_id(), plat_dump_fault(static_cast<PlatFault *>(exception_pointers)), 0};
        const int32_t written = plat_dump_writer_write(
            writer, file, static_cast<int32_t>(vx_settings.dump_type), &exception);
        plat_file_close(file);
        if (written == 1) tell_dump_place();
    }
    if (writer) plat_dump_writer_free(writer);
    return 1;
}
