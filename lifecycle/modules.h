// The list of modules that VXModuleRegister keeps.
#pragma once

#include <stdint.h>

// Calls the function of every listed module with `phase` (0 start, 1 stop),
// in list order, under the start-up lock that the caller holds.  With
// stop_at_failure the first non-zero result ends the walk and is returned.
int32_t vx_modules_call(int32_t phase, bool stop_at_failure);
