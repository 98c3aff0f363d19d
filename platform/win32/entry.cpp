// Windows calls the DLL's entry point when it loads and unloads the library
// (and when threads start and end); the kernel's entry point takes the same
// reasons.
#include <windows.h>

#include "platform/platform.h"

PlatEntry *plat_entry_hook;

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    if (!plat_entry_hook) return TRUE;
    return plat_entry_hook(module, reason, reserved) ? TRUE : FALSE;
}

// Linked into a program instead of a DLL (as the test programs link it), the
// kernel gets no DLL entry call: it attaches when the program starts and
// detaches when it ends, as the DLL would.
static bool linked_into_program(void) { return plat_module_handle() == GetModuleHandleA(nullptr); }

__attribute__((constructor)) static void program_started(void) {
    if (plat_entry_hook && linked_into_program()) plat_entry_hook(plat_module_handle(), 1, nullptr);
}

__attribute__((destructor)) static void program_ended(void) {
    if (plat_entry_hook && linked_into_program()) plat_entry_hook(plat_module_handle(), 0, nullptr);
}
