// Process facts on Windows: environment, the library's own file, thread ids,
// debugger presence, the guarded breakpoint and the file handle count.
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "core/text.h"
#include "platform/fs.h"
#include "platform/platform.h"
#include "platform/seam.h"

static void copy_cut(char *out, size_t size, const char *text) {
    if (size == 0) return;
    size_t n = strnlen(text, size - 1);
    memcpy(out, text, n);
    out[n] = 0;
}

// The largest environment value Windows holds, with its NUL.
static const DWORD env_max = 32768;

int plat_env_get(const char *name, char *out, size_t size) {
    char value[env_max];
    SetLastError(0);
    DWORD n = GetEnvironmentVariableA(name, value, env_max);
    bool set = n > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    copy_cut(out, size, set && n < env_max ? value : "");
    return set;
}

void *plat_module_handle(void) {
    HMODULE module = nullptr;
    GetModuleHandleExA(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCSTR>(&plat_module_handle), &module);
    return module;
}

int plat_temp_dir(char *out, size_t size) {
    // TEMP, else TMPDIR as on Linux, else the system's own choice (TMP, the
    // user's profile, the Windows directory).
    if (plat_env_get("TEMP", out, size) && out[0]) return 2;
    if (plat_env_get("TMPDIR", out, size) && out[0]) return 2;
    char path[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof path, path);
    if (n == 0 || n >= sizeof path || n >= size) {
        if (size) out[0] = 0;
        return 0;
    }
    if (n > 3 && path[n - 1] == '\\') path[n - 1] = 0;  // a root keeps its backslash
    vx_copy(out, path, size);
    return 1;
}

// Windows keeps its search as it is: nothing past "PATH".
int plat_search_place(int place, char *out, size_t size) {
    (void)place;
    vx_copy(out, "", size);
    return 0;
}

int plat_module_path(char *out, size_t size) {
    if (const char *fake = seam_module_path_override()) {
        copy_cut(out, size, fake);
        if (!fake[0]) return PLAT_FS_NOT_FOUND;
        return strlen(fake) < size ? PLAT_FS_OK : PLAT_FS_TOO_LONG;
    }
    copy_cut(out, size, "");
    if (size == 0) return PLAT_FS_TOO_LONG;
    HMODULE module = static_cast<HMODULE>(plat_module_handle());
    DWORD room = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
    DWORD n = module ? GetModuleFileNameA(module, out, room) : 0;
    if (n == 0) return PLAT_FS_NOT_FOUND;
    // A name cut to the buffer fills it.
    return n < room ? PLAT_FS_OK : PLAT_FS_TOO_LONG;
}

uint32_t plat_thread_id(void) { return GetCurrentThreadId(); }

int plat_debugger_present(void) {
    int fake = seam_debugger_override();
    if (fake >= 0) return fake;
    return IsDebuggerPresent() ? 1 : 0;
}

// The guarded breakpoint: mingw has no __try, so a vectored handler takes the
// breakpoint of this thread's plat_break, gives it to the unhandled-exception
// filter when one is installed, and steps over it.
static thread_local bool breaking;

static LONG CALLBACK take_break(EXCEPTION_POINTERS *info) {
    if (!breaking || info->ExceptionRecord->ExceptionCode != EXCEPTION_BREAKPOINT)
        return EXCEPTION_CONTINUE_SEARCH;
    breaking = false;
    // The installed filter is read by replacing it and putting it back.
    LPTOP_LEVEL_EXCEPTION_FILTER filter = SetUnhandledExceptionFilter(nullptr);
    SetUnhandledExceptionFilter(filter);
    if (filter) filter(info);
        // The one-byte int3 of DebugBreak.
#if defined(_WIN64)
    info->ContextRecord->Rip =
        reinterpret_cast<DWORD64>(info->ExceptionRecord->ExceptionAddress) + 1;
#else
    info->ContextRecord->Eip = reinterpret_cast<DWORD>(info->ExceptionRecord->ExceptionAddress) + 1;
#endif
    return EXCEPTION_CONTINUE_EXECUTION;
}

void plat_break(void) {
    if (plat_debugger_present()) {
        DebugBreak();
        return;
    }
    seam_note_break();
    PVOID handler = AddVectoredExceptionHandler(1, take_break);
    if (!handler) return;
    breaking = true;
    DebugBreak();
    breaking = false;
    RemoveVectoredExceptionHandler(handler);
}

int plat_handle_count(unsigned n) { return SetHandleCount(n) >= n; }

void plat_exit_thread(uint32_t code) { ExitThread(code); }

void plat_exit_process(uint32_t code) {
    fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), code);
    ExitProcess(code);  // not reached
}
