// Clock internals used by start-up.
#pragma once

// State reset: the millisecond clock's origin is now.
void vx_time_reset(void);
