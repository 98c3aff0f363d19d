// The OEM character set: the host's character set, chosen at start-up.
#pragma once

#include <stdint.h>

#include <atomic>

#include "vxrt.h"

// VXCHARSET_ANSI until VXCharsetSetup chooses; written by start-up (and by
// the state reset of a trace line before start-up) while other threads may
// read it.
extern std::atomic<uint32_t> vx_oem_charset;

// State reset: the OEM character set back to VXCHARSET_ANSI.
void vx_charset_reset(void);
