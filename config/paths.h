// Path helpers shared by the path routines and the file services.
#pragma once

#include <stddef.h>
#include <string.h>

// "\" separates path components; "/" is accepted as well.
inline bool vx_is_sep(char c) { return c == '\\' || c == '/'; }

// A name of more than two characters ending with ":" names a device.
inline bool vx_is_device_name(const char *name) {
    size_t n = strlen(name);
    return n > 2 && name[n - 1] == ':';
}

// Paths compared as the C runtime does without regard to case (ASCII letters).
inline bool vx_same_path(const char *a, const char *b) {
    for (;; ++a, ++b) {
        char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a + 32) : *a;
        char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b + 32) : *b;
        if (x != y) return false;
        if (!x) return true;
    }
}
