// The unhandled-fault filter on Windows: the system's unhandled-exception
// filter, which hands the filter the exception as a PlatFault whose context
// is the EXCEPTION_POINTERS.  Also run-time library loading, the dump writer
// loaded into the process, and the process as the writer takes it.
#include "platform/crash.h"

#include <stddef.h>
#include <stdio.h>
#include <string.h>

// dbghelp.h takes the types of windows.h.
// clang-format off
#include <windows.h>
#include <dbghelp.h>
// clang-format on

#include <atomic>
#include <type_traits>

#include "core/text.h"

namespace {

// The writer's entry and its exception information as dbghelp declares them:
// the same calling convention (deduction fails for any other), parameters of
// the same sizes, the same packed record.
template <class R, class... P, class S, class... Q>
constexpr bool same_shape(R(WINAPI *)(P...), S(WINAPI *)(Q...)) {
    if constexpr (sizeof...(P) != sizeof...(Q))
        return false;
    else
        return sizeof(R) == sizeof(S) && ((sizeof(P) == sizeof(Q)) && ...);
}
static_assert(same_shape(&MiniDumpWriteDump, PlatDumpWrite{}));
static_assert(sizeof(PlatDumpException) == sizeof(MINIDUMP_EXCEPTION_INFORMATION));
static_assert(alignof(PlatDumpException) == alignof(MINIDUMP_EXCEPTION_INFORMATION));
static_assert(offsetof(PlatDumpException, thread_id) ==
              offsetof(MINIDUMP_EXCEPTION_INFORMATION, ThreadId));
static_assert(offsetof(PlatDumpException, fault) ==
              offsetof(MINIDUMP_EXCEPTION_INFORMATION, ExceptionPointers));
static_assert(offsetof(PlatDumpException, client_pointers) ==
              offsetof(MINIDUMP_EXCEPTION_INFORMATION, ClientPointers));
static_assert(std::is_same_v<PlatDumpFault, EXCEPTION_POINTERS>);
static_assert(std::is_same_v<PlatDumpFile, HANDLE>);

std::atomic<PlatFaultFilter> fault_filter{nullptr};

LONG WINAPI on_exception(EXCEPTION_POINTERS *info) {
    PlatFaultFilter filter = fault_filter.load();
    if (!filter) return EXCEPTION_CONTINUE_SEARCH;
    const EXCEPTION_RECORD *record = info->ExceptionRecord;
    PlatFault fault = {
        static_cast<uint32_t>(record->ExceptionCode), static_cast<int32_t>(record->ExceptionFlags),
        static_cast<uint64_t>(reinterpret_cast<uintptr_t>(record->ExceptionAddress)), info};
    return filter(&fault) ? EXCEPTION_EXECUTE_HANDLER : EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void plat_fault_filter_set(PlatFaultFilter filter) {
    fault_filter.store(filter);
    SetUnhandledExceptionFilter(filter ? on_exception : nullptr);
}

// Kernel paths are the system's own: LoadLibraryA takes them as they are, and
// a bare name goes to its library search.
void *plat_library_load(const char *path) { return LoadLibraryA(path); }

void *plat_library_symbol(void *library, const char *name) {
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void plat_library_free(void *library) { FreeLibrary(static_cast<HMODULE>(library)); }

void *plat_current_process(void) { return GetCurrentProcess(); }

uint32_t plat_process_id(void) { return GetCurrentProcessId(); }

// Windows has no state that keeps a process from being dumped.
int plat_process_dumpable(void) { return 1; }

namespace {

// `dir` and `name` joined with a backslash; false when it does not fit.
bool join(char *out, const char *dir, const char *name) {
    const size_t n = strlen(dir);
    const bool separated = n == 0 || dir[n - 1] == '\\' || dir[n - 1] == '/' || dir[n - 1] == ':';
    return snprintf(out, MAX_PATH, "%s%s%s", dir, separated ? "" : "\\", name) < MAX_PATH;
}

}  // namespace

// The directories made when missing, the file created or emptied; its path
// made full, as the current directory stands for an empty `dir`.
VXFile plat_dump_file_open(const char *dir, const char *own_dir, const char *name, char *out,
                           size_t out_size) {
    if (out_size) out[0] = 0;
    char place[MAX_PATH], path[MAX_PATH];
    if (!join(place, dir, "")) return VXFILE_INVALID;
    if (*place) CreateDirectoryA(place, nullptr);
    if (own_dir) {
        if (!join(path, place, own_dir)) return VXFILE_INVALID;
        CreateDirectoryA(path, nullptr);
        memcpy(place, path, sizeof place);
    }
    if (!join(path, place, name)) return VXFILE_INVALID;
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return VXFILE_INVALID;
    const DWORD n = GetFullPathNameA(path, MAX_PATH, place, nullptr);
    vx_copy(out, n > 0 && n < MAX_PATH ? place : path, out_size);
    return reinterpret_cast<VXFile>(file);
}

PlatDumpWriter *plat_dump_writer_load(const char *path, const char *name) {
    const char *places[] = {path, name};
    for (const char *each : places) {
        if (!each) continue;
        void *library = plat_library_load(each);
        if (!library) continue;
        if (plat_library_symbol(library, PLAT_DUMP_ENTRY))
            return static_cast<PlatDumpWriter *>(library);
        plat_library_free(library);
    }
    return nullptr;
}

int32_t plat_dump_writer_write(PlatDumpWriter *writer, intptr_t file, int32_t dump_type,
                               const PlatDumpException *exception) {
    PlatDumpWrite write =
        reinterpret_cast<PlatDumpWrite>(plat_library_symbol(writer, PLAT_DUMP_ENTRY));
    return write(plat_current_process(), plat_process_id(), plat_dump_file(file), dump_type,
                 exception, nullptr, nullptr);
}

void plat_dump_writer_free(PlatDumpWriter *writer) { plat_library_free(writer); }
