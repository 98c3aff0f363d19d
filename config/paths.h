// Path helpers shared by the path routines and the file services.
#pragma once

#include <stddef.h>
#include <string.h>

#include "core/text.h"

// "\" separates path components; "/" is accepted as well.
inline bool vx_is_sep(char c) { return c == '\\' || c == '/'; }

// A name of more than two characters ending with ":" names a device.
inline bool vx_is_device_name(const char *name) {
    size_t n = strlen(name);
    return n > 2 && name[n - 1] == ':';
}

// Paths compared as the C runtime does without regard to case (ASCII letters).
inline bool vx_same_path(const char *a, const char *b) { return vx_ascii_casecmp(a, b) == 0; }
