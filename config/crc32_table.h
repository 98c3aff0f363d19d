// The CRC-32 lookup table behind VXCrc32.
#pragma once

#include <stdint.h>

extern const uint32_t vx_crc32_table[256];
