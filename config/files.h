// File services internals.
#pragma once

#include "core/lock.h"

// Serialises opening (path composition and the "$" search) and closing of
// files; created by the state reset.
extern VXLock vx_files_lock;
