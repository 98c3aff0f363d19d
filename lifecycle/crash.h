// Crash dumps: the kernel's filter for faults that nobody handles.
#pragma once

#include <stdint.h>

// 1 while the kernel's filter is the process's filter for unhandled faults.
extern uint32_t vx_crash_filter_installed;
