#include "lifecycle/modules.h"

#include "core/kernel.h"
#include "core/lock.h"

// The link that points at `module`, or the null link at the end of the list.
static VXModule **link_to(const VXModule *module) {
    VXModule **link = &vx_start.modules;
    while (*link && *link != module) link = &(*link)->next;
    return link;
}

void VXModuleRegister(VXModule *module, VXModuleFunc function) {
    if (!module) return;
    VXLockGuard guard(vx_startup_lock);
    VXModule **link = link_to(module);
    if (function) {
        if (*link) return;  // already listed: its function stays
        module->function = function;
        module->next = vx_start.modules;
        vx_start.modules = module;
    } else if (*link) {
        *link = module->next;
        module->next = nullptr;
    }
}

int32_t vx_modules_call(int32_t phase, bool stop_at_failure) {
    VXModule *module = vx_start.modules;
    while (module) {
        VXModule *after = module->next;
        int32_t rc = module->function(phase);
        if (rc != 0 && stop_at_failure) return rc;
        // A function may take its own record out of the list, which clears
        // its link: the walk then goes on with the record that followed it.
        if (*link_to(module)) after = module->next;
        module = after;
    }
    return 0;
}
