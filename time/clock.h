// Clock internals used by start-up.
#pragma once

#include <stdint.h>

// State reset: the millisecond clock's origin is now, and it counts from the
// system tick count until calibration.
void vx_time_reset(void);

// Calibration (start-up): with high_res set, read the performance counter's
// frequency and origin and count from the counter from now on.  A failure is
// raised and leaves the clock on the system tick count.
void vx_time_calibrate(int32_t high_res);
