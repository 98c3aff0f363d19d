// A 256-byte table in four AVX-512 registers, and the look-up of 64 bytes at
// once through it: a byte permute over each half of the table, the half
// chosen by each byte's top bit.  For the VBMI loops of the charset code.
#pragma once

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#define VX_TARGET_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

struct VXByteTable {
    __m512i quarter[4];
};

VX_TARGET_VBMI inline VXByteTable vx_byte_table_load(const unsigned char table[256]) {
    // Written out: a loop over the array makes the compiler keep it on the stack.
    return {{_mm512_loadu_si512(table), _mm512_loadu_si512(table + 64),
             _mm512_loadu_si512(table + 128), _mm512_loadu_si512(table + 192)}};
}

VX_TARGET_VBMI inline __m512i vx_byte_table_look_up(const VXByteTable &t, __m512i x) {
    const __m512i low = _mm512_permutex2var_epi8(t.quarter[0], x, t.quarter[1]);
    const __m512i high = _mm512_permutex2var_epi8(t.quarter[2], x, t.quarter[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high);
}

#endif
