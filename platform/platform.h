// The kernel's only way to the operating system.  Everything here is shaped
// by what the kernel needs of Windows; platform/posix/ implements it on Linux,
// platform/win32/ on Windows.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Recursive locks (a Windows critical section).  The system's own layer
// defines PlatMutex, plat_lock_enter and plat_lock_leave; plat_lock_enter_short
// and plat_lock_leave_short, for a section that does not enter the lock again
// (null where the system's layer has no cheaper way in); and
// plat_one_thread: true only while the process surely has a single thread.
#if defined(__unix__)
#include "platform/posix/lock.h"
#elif defined(_WIN32)
#include "platform/win32/lock.h"
#else
#error "no platform layer for this system"
#endif

void plat_lock_init(PlatMutex *m);
void plat_lock_destroy(PlatMutex *m);

// Environment variable into out (cut to size - 1); 1 when it is set, else 0
// and out is empty.
int plat_env_get(const char *name, char *out, size_t size);

// The temporary directory that the system names, for a TempDir the settings
// leave empty: "TEMP", else (as Linux programs expect) "TMPDIR", else /tmp
// (on Windows the system's own choice); 2 when an environment variable
// named it, 1 when the system's default did, else 0 and out is empty.
int plat_temp_dir(char *out, size_t size);

// The places past "PATH" where the kernel looks for its ini and vxapi.ini,
// in that order: on Linux the running executable's directory,
// $XDG_CONFIG_HOME (ignored unless absolute, as XDG says) else ~/.config,
// and /etc; Windows has none.
enum PlatSearchPlace { PLAT_PLACE_EXE_DIR, PLAT_PLACE_CONFIG_HOME, PLAT_PLACE_SYSTEM, PLAT_PLACES };
// The directory of a place, Windows view: 1 when out holds it, 0 when the
// system has no such place or cannot tell it (out is then empty).
int plat_search_place(int place, char *out, size_t size);

// Full path of the kernel library's own file, Windows view: the file that
// was loaded, as its path resolved the first time it was asked for (a link
// on that path changed later does not move it).  A PlatFsResult
// (platform/fs.h), PLAT_FS_NOT_FOUND when the platform cannot tell it and
// PLAT_FS_TOO_LONG when it does not fit (out then holds what fits, for
// messages only).
int plat_module_path(char *out, size_t size);

// The calling thread's id.
uint32_t plat_thread_id(void);

struct PlatClock {
    uint16_t year, month, day, weekday, hour, minute, second, millisecond;
};
// Local time with milliseconds: 1, or 0 with every field 0 when the system
// cannot tell it (a clock or a time zone conversion that fails).
int plat_local_time(PlatClock *clock);
// Milliseconds since an arbitrary origin; wraps at 2^32.
uint32_t plat_tick_count(void);

// 1 while a debugger is attached to the process.
int plat_debugger_present(void);
// Guarded breakpoint: with a debugger attached it stops there; without one
// the unhandled-fault filter (when installed) runs and the caller goes on.
void plat_break(void);

// Ask for at least n file handles; 1 on success.
int plat_handle_count(unsigned n);

// The C heap, behind the test seam: plat_heap_alloc, plat_heap_resize and
// plat_heap_free, inline.  The C runtime's heap is the same on both systems.
#include "platform/heap.h"

// Global memory (debug allocator mode): the C heap, zero-filled on request.
void *plat_global_alloc(size_t size, int zero);
void plat_global_free(void *block);

// The library's own module handle (its load address).
void *plat_module_handle(void);

// The kernel's entry point, which the system's loading and unloading of the
// library call with the reasons of process attach (1) and detach (0), and on
// Windows of thread attach (2) and detach (3).  The kernel installs it before
// the library's constructors run; unset, loading and unloading do nothing.
typedef int32_t PlatEntry(void *module, uint32_t reason, void *reserved);
extern PlatEntry *plat_entry_hook;

// End the calling thread, or the whole process, with an exit code.
[[noreturn]] void plat_exit_thread(uint32_t code);
[[noreturn]] void plat_exit_process(uint32_t code);
