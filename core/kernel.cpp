/*
 * Holds the storage for the kernel-wide state; vx_attached starts as 0.
 */
#include "core/kernel.h"

VXStartState vx_start;
VXSettings vx_settings;
uint32_t vx_attached;
void *vx_module_handle;
