#include "core/kernel.h"
#include "core/lock.h"

void VXModuleRegister(VXModule *module, VXModuleFunc function) {
    if (!module) return;
    VXLockGuard guard(vx_startup_lock);
    VXModule **link = &vx_start.modules;
    while (*link && *link != module) link = &(*link)->next;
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
