// Process attach and detach: the library's entry point, which the platform
// layer calls (through plat_entry_hook) when the system loads and unloads the
// library.
#include "core/kernel.h"
#include "core/lock.h"
#include "errors/messages.h"
#include "platform/platform.h"

static void process_attach(void) {
    if (vx_attached) return;
    vx_attached = 1;
    vx_lock_create(&vx_startup_lock);
    vx_lock_create(&vx_provider_lock);
}

// Does not shut a started kernel down: only the two process-wide locks go,
// and the crash-dump filter, whose code goes with the library.
static void process_detach(void) {
    if (!vx_attached) return;
    vx_attached = 0;
    VXCrashFilterRemove();
    vx_lock_delete(&vx_provider_lock);
    vx_lock_delete(&vx_startup_lock);
}

int32_t VXLibraryEntry(void *module, uint32_t reason, void *reserved) {
    (void)reserved;
    if (reason == 1) {
        vx_module_handle = module;
        process_attach();
    } else if (reason == 0) {
        process_detach();
    }
    return 1;
}

// Installed ahead of the platform's constructor, which calls it at load: a
// constructor of a lower priority number runs before those of none.
__attribute__((constructor(101))) static void entry_install(void) {
    plat_entry_hook = VXLibraryEntry;
}
