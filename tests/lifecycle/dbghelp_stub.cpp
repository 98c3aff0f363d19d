// Stand-ins for the system's dbghelp.dll that the crash tests put in ProgDir
// under that name.  Built with VXTEST_WITH_ENTRY it has a MiniDumpWriteDump
// that writes what it was called with into the file, as Windows declares the
// call; without, it lacks the entry.
#include <stdio.h>

// dbghelp.h takes the types of windows.h.
// clang-format off
#include <windows.h>
#include <dbghelp.h>
// clang-format on

// What tells the stand-ins from the system's dbghelp.
extern "C" __declspec(dllexport) void vxtest_dbghelp_stand_in(void) {}

#if defined(VXTEST_WITH_ENTRY)
extern "C" __declspec(dllexport) BOOL WINAPI
    MiniDumpWriteDump(HANDLE process, DWORD process_id, HANDLE file, MINIDUMP_TYPE dump_type,
                      PMINIDUMP_EXCEPTION_INFORMATION exception,
                      PMINIDUMP_USER_STREAM_INFORMATION user_streams,
                      PMINIDUMP_CALLBACK_INFORMATION callback) {
    const EXCEPTION_RECORD *record = exception->ExceptionPointers->ExceptionRecord;
    char text[256];
    int n = snprintf(text, sizeof text,
                     "process %d id %lu type %d thread %lu code %08lx client %d streams %d "
                     "callback %d\n",
                     process == GetCurrentProcess(), process_id, static_cast<int>(dump_type),
                     exception->ThreadId, record->ExceptionCode, exception->ClientPointers,
                     user_streams != nullptr, callback != nullptr);
    DWORD written = 0;
    return n > 0 && WriteFile(file, text, static_cast<DWORD>(n), &written, nullptr);
}
#endif
