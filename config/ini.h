// Ini internals shared by reading, writing and start-up.
#pragma once

#include <stdint.h>

// A loaded text is followed by the tail "\n[" and its NUL.
constexpr uint32_t VX_INI_TAIL_SIZE = 3;
// Keys are searched and written as at most this many characters.
constexpr uint32_t VX_INI_KEY_MAX = 39;

// Empties the kernel ini handle, discarding any text it still holds.
void vx_config_reset(void);
