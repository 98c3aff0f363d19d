// Kernel ini internals used by start-up.
#pragma once

// Empties the kernel ini handle, discarding any text it still holds.
void vx_config_reset(void);
