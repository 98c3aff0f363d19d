// The unhandled-fault filter, run-time library loading and the dump writer's
// entry point, shaped like their Windows counterparts
// (SetUnhandledExceptionFilter, LoadLibraryA/GetProcAddress/FreeLibrary,
// MiniDumpWriteDump).  Only types, declarations and inline conversions: the
// dump-writer library builds on this header too.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "vxrt.h"

// What the filter receives about a fault.  On Linux the code is the signal
// number, the flags its si_code, the address si_addr and the context the
// signal's ucontext_t; on Windows the exception's code, flags and address,
// and the context the EXCEPTION_POINTERS.
struct PlatFault {
    uint32_t code;
    int32_t flags;
    uint64_t address;
    void *context;
};

// The process's filter for faults nobody handles; it runs on the faulting
// thread.  Its answer: 1 runs the handler, that is, the process ends (the
// Linux way: with the signal's default action, so that a parent sees the
// signal) or, inside a guarded breakpoint, the caller goes on.
typedef int32_t (*PlatFaultFilter)(PlatFault *fault);

// Makes `filter` the process's filter for faults, dropping any earlier one;
// null removes it and gives the faults their default actions (an earlier
// handler of the host is not restored).
void plat_fault_filter_set(PlatFaultFilter filter);

// Run-time library loading: null when the library does not load, or has no
// symbol of that name.
void *plat_library_load(const char *path);
void *plat_library_symbol(void *library, const char *name);
void plat_library_free(void *library);

// The dump writer's library: its file name (found in the program directory
// first, then by the system's own library search) and its entry point.  On
// Windows it is the system's debug help library; on Linux the project's own
// writer, with the same entry point's parameters.
#if defined(_WIN32)
#define PLAT_DUMP_LIBRARY "dbghelp"
#define PLAT_DUMP_LIBRARY_EXT "dll"
#define PLAT_DUMP_ENTRY "MiniDumpWriteDump"
#define PLAT_DUMP_CALL __stdcall
#else
#if UINTPTR_MAX > 0xffffffffu
#define PLAT_DUMP_LIBRARY "libvxdump64"
#else
#define PLAT_DUMP_LIBRARY "libvxdump32"
#endif
#define PLAT_DUMP_LIBRARY_EXT "so"
#define PLAT_DUMP_ENTRY "VXDumpWrite"
#define PLAT_DUMP_CALL
#endif

// What the writer takes of a fault, and the file it writes: on Windows the
// EXCEPTION_POINTERS that the system handed the filter (the fault's
// context) and the file's HANDLE; on Linux the fault itself and the file's
// descriptor.
#if defined(_WIN32)
struct _EXCEPTION_POINTERS;
typedef struct _EXCEPTION_POINTERS PlatDumpFault;
typedef void *PlatDumpFile;
inline PlatDumpFault *plat_dump_fault(PlatFault *fault) {
    return static_cast<PlatDumpFault *>(fault->context);
}
// A kernel file is the Windows handle (platform/win32/fs.cpp).
inline PlatDumpFile plat_dump_file(VXFile file) { return reinterpret_cast<PlatDumpFile>(file); }
#else
typedef PlatFault PlatDumpFault;
typedef intptr_t PlatDumpFile;
inline PlatDumpFault *plat_dump_fault(PlatFault *fault) { return fault; }
inline PlatDumpFile plat_dump_file(VXFile file) { return file; }
#endif

// Windows: MINIDUMP_EXCEPTION_INFORMATION, packed to 4 bytes as the system
// declares it.
#if defined(_WIN32)
#pragma pack(push, 4)
#endif
struct PlatDumpException {
    uint32_t thread_id;
    PlatDumpFault *fault;
    int32_t client_pointers;  // 0: the fault belongs to the writing process, 1: to the dumped one
};
#if defined(_WIN32)
#pragma pack(pop)
#endif

// Windows: MiniDumpWriteDump (process, process id, file, dump type,
// exception information, user streams, callback); 1 when the dump is
// written.  The user streams and the callback are always null here.
typedef int32_t(PLAT_DUMP_CALL *PlatDumpWrite)(void *process, uint32_t process_id,
                                               PlatDumpFile file, int32_t dump_type,
                                               const PlatDumpException *exception,
                                               const void *user_streams, const void *callback);

// The dump writer as the fault filter uses it: the library at `path` (null
// for none) when it has the entry point, else the one the system's library
// search finds by `name`; null when neither is found.  Windows loads it into
// the process (LoadLibraryA, GetProcAddress).  Linux starts the dump helper,
// a process of its own, which loads the writer and writes the dump from
// outside (the heap of a failing process may be too corrupted to load a
// library); where no helper starts, or it may not read this process, the
// writer is loaded here.  On Linux the writer at `path` and the helper
// beside it are taken only when the file (not a link) and its directory
// belong to root or the process's user and no group or other may write
// them; otherwise the ones beside the kernel library, by the same rule.  One
// writer at a time.
struct PlatDumpWriter;
PlatDumpWriter *plat_dump_writer_load(const char *path, const char *name);
// A dump of the current process into file; 1 when it is written.
int32_t plat_dump_writer_write(PlatDumpWriter *writer, intptr_t file, int32_t dump_type,
                               const PlatDumpException *exception);
// Unloads the writer (Linux: waits for the helper to end, at most as long as
// it may take to write the dump).
void plat_dump_writer_free(PlatDumpWriter *writer);

// Whether the system lets this process's memory go to a file: on Linux not
// when the process made itself non-dumpable (prctl PR_SET_DUMPABLE) or the
// system made it so (a change of user), as the system's own core dump does;
// Windows has no such state (always 1).
int plat_process_dumpable(void);

// The dump file `name`, created or emptied, for the fault filter: without
// the kernel's locks and the heap, readable by the process's user only.  It
// lies in directory `dir` (a kernel path, "" for the current directory),
// made when missing, or with `own_dir` in that directory of `dir`, also made
// when missing.  On Linux the own directory is made with mode 0700 and an
// existing one is taken only when it is a real directory (not a link) of
// the process's user that no group or other may write; an existing file
// only when it is a regular file of that user's that no group or other may
// open, with no other link, and never through a link; no name is looked up
// twice (openat through the directory's descriptor).  VXFILE_INVALID when
// there is no such file; plat_file_close closes it.  `path` receives the
// file's full path in the system's own form (a Linux path on Linux), cut to
// path_size - 1 characters, for the line that tells where the dump is.
VXFile plat_dump_file_open(const char *dir, const char *own_dir, const char *name, char *path,
                           size_t path_size);

// A buffer that holds the dump file's path on either system.
#define PLAT_DUMP_PATH_SIZE 4096

// The current process as the writer takes it, and its id.
void *plat_current_process(void);
uint32_t plat_process_id(void);
