// File services internals.
#pragma once

#include "core/lock.h"

// Serialises opening (path composition and the "$" search) and closing of
// files; created by the state reset.
extern VXLock vx_files_lock;

// The "LogTrace" bit that traces every file open.
constexpr int32_t VX_LOGTRACE_FILES = 0x1;
