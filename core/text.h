// Text helpers the whole kernel shares, the platform layer too: the bounded
// copy and the C runtime's case-insensitive compares, in which only the ASCII
// letters fold (the kernel's texts are Windows-1252; the C library's own
// compares would follow the host's locale).  It stands on the C library
// alone, so that every layer may include it.
#pragma once

#include <stddef.h>
#include <string.h>

// Bounded copy: at most size - 1 characters of src (null counts as empty),
// always NUL-terminated.  Returns dst.
inline char *vx_copy(char *dst, const char *src, size_t size) {
    if (size == 0) return dst;
    size_t n = src ? strnlen(src, size - 1) : 0;
    if (n) memcpy(dst, src, n);
    dst[n] = 0;
    return dst;
}

template <size_t N>
inline char *vx_copy(char (&dst)[N], const char *src) {
    return vx_copy(dst, src, N);
}

inline unsigned char vx_ascii_lower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// strcasecmp's result: below, at or above 0 as a sorts before, with or after b.
inline int vx_ascii_casecmp(const char *a, const char *b) {
    const auto *x = reinterpret_cast<const unsigned char *>(a);
    const auto *y = reinterpret_cast<const unsigned char *>(b);
    for (;; ++x, ++y) {
        int cx = vx_ascii_lower(*x), cy = vx_ascii_lower(*y);
        if (cx != cy || cx == 0) return cx - cy;
    }
}

// Whether the first n bytes of a and b are the same but for ASCII case.
inline bool vx_ascii_same(const char *a, const char *b, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (vx_ascii_lower(static_cast<unsigned char>(a[i])) !=
            vx_ascii_lower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Copies text into out as far as it fits in size bytes (no NUL), every line
// end ("\r\n", a lone "\r" or "\n") as "\r\n", which is never split; returns
// the bytes written and sets *rest to the first character not copied.
inline size_t vx_copy_crlf(char *out, size_t size, const char *text, const char **rest) {
    size_t n = 0;
    const char *p = text;
    for (; *p && n + 2 <= size; ++p) {
        if (*p == '\r' || *p == '\n') {
            if (*p == '\r' && p[1] == '\n') ++p;
            out[n++] = '\r';
            out[n++] = '\n';
        } else {
            out[n++] = *p;
        }
    }
    *rest = p;
    return n;
}
