#include "lifecycle/kernel.h"

VXStartState vx_start;
VXSettings vx_settings;

const VXStartState *VXStartupState(void) { return &vx_start; }
const VXSettings *VXKernelSettings(void) { return &vx_settings; }
