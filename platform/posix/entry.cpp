// Loading and unloading the library call the kernel's entry point (installed
// as plat_entry_hook) with the reasons of process attach (1) and detach (0),
// as Windows calls a DLL's: from the library's constructor and destructor.
#include "platform/platform.h"

PlatEntry *plat_entry_hook;

// An atomic read: an optimiser that runs this file's constructor at build
// time would take the hook for the null it starts as, though the kernel's
// constructor, which runs first, has set it by then.
static PlatEntry *entry_hook(void) { return __atomic_load_n(&plat_entry_hook, __ATOMIC_RELAXED); }

__attribute__((constructor)) static void library_loaded(void) {
    if (PlatEntry *entry = entry_hook()) entry(plat_module_handle(), 1, nullptr);
}

__attribute__((destructor)) static void library_unloaded(void) {
    if (PlatEntry *entry = entry_hook()) entry(plat_module_handle(), 0, nullptr);
}
