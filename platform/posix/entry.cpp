// Loading and unloading the library call its entry point with the reasons of
// process attach (1) and detach (0), as Windows calls a DLL's: from the
// library's constructor and destructor.
#include "platform/platform.h"
#include "vxrt.h"

__attribute__((constructor)) static void library_loaded(void) {
    VXLibraryEntry(plat_module_handle(), 1, nullptr);
}

__attribute__((destructor)) static void library_unloaded(void) {
    VXLibraryEntry(plat_module_handle(), 0, nullptr);
}
