// The translation that changes nothing: a text copied up to its NUL in one
// pass, with one loop per instruction set, the fastest chosen at each call
// (inline: short texts feel a call).
#pragma once

#include <stddef.h>

#include "platform/cpu.h"

size_t vx_text_copy_scalar(unsigned char *dst, const unsigned char *src, size_t room);
#if defined(__x86_64__) || defined(__i386__)
// 64 bytes at a time.  It reads past the NUL, and past room within the page,
// but never into the next page of memory, and writes nothing behind the NUL.
size_t vx_text_copy_avx512(unsigned char *dst, const unsigned char *src, size_t room);
#endif

// Copies src up to its NUL, at most room bytes, and ends dst with a NUL;
// returns the characters copied.  dst may be src or overlap it anywhere.
inline size_t vx_text_copy(unsigned char *dst, const unsigned char *src, size_t room) {
#if defined(__x86_64__) || defined(__i386__)
    if (plat_cpu_features() & PLAT_CPU_AVX512VBMI) return vx_text_copy_avx512(dst, src, room);
#endif
    return vx_text_copy_scalar(dst, src, room);
}
