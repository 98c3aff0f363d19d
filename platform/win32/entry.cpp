// Windows calls the DLL's entry point when it loads and unloads the library
// (and when threads start and end); the kernel's entry point takes the same
// reasons.
#include <windows.h>

#include "platform/platform.h"

PlatEntry *plat_entry_hook;

// An atomic read: an optimiser that runs this file's constructor at build
// time would take the hook for the null it starts as, though the kernel's
// constructor, which runs first, has set it by then.
static PlatEntry *entry_hook(void) { return __atomic_load_n(&plat_entry_hook, __ATOMIC_RELAXED); }

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    PlatEntry *entry = entry_hook();
    return !entry || entry(module, reason, reserved) ? TRUE : FALSE;
}

// Linked into a program instead of a DLL (as the test programs link it), the
// kernel gets no DLL entry call: it attaches when the program starts and
// detaches when it ends, as the DLL would.
static bool linked_into_program(void) { return plat_module_handle() == GetModuleHandleA(nullptr); }

__attribute__((constructor)) static void program_started(void) {
    PlatEntry *entry = entry_hook();
    if (entry && linked_into_program()) entry(plat_module_handle(), 1, nullptr);
}

__attribute__((destructor)) static void program_ended(void) {
    PlatEntry *entry = entry_hook();
    if (entry && linked_into_program()) entry(plat_module_handle(), 0, nullptr);
}
