// The OEM character set: the host's character set, chosen at start-up.
#pragma once

#include <stdint.h>

#include "lifecycle/vxrt.h"

// VXCHARSET_ANSI until VXCharsetSetup chooses; written only by start-up.
extern uint32_t vx_oem_charset;
