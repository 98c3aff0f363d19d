// Loading and unloading the library call the kernel's entry point (installed
// as plat_entry_hook) with the reasons of process attach (1) and detach (0),
// as Windows calls a DLL's: from the library's constructor and destructor.
#include "platform/platform.h"

PlatEntry *plat_entry_hook;

__attribute__((constructor)) static void library_loaded(void) {
    if (plat_entry_hook) plat_entry_hook(plat_module_handle(), 1, nullptr);
}

__attribute__((destructor)) static void library_unloaded(void) {
    if (plat_entry_hook) plat_entry_hook(plat_module_handle(), 0, nullptr);
}
