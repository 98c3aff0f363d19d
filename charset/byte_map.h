// A byte-for-byte table look-up, the work of every character set translation,
// with one loop per instruction set.  The fastest one the processor has is
// chosen at each call; all give the same bytes.
#pragma once

#include <stddef.h>

// dst[i] = table[src[i]] for i < n.  dst may be src or lie before it; a dst
// that starts inside src after src reads bytes already written, as a forward
// loop does.
void vx_byte_map(unsigned char *dst, const unsigned char *src, size_t n,
                 const unsigned char table[256]);

// The loops themselves (the vector ones only on x86, and only for a processor
// that has their instructions); dst must not start inside src after src.
void vx_byte_map_scalar(unsigned char *dst, const unsigned char *src, size_t n,
                        const unsigned char table[256]);
#if defined(__x86_64__) || defined(__i386__)
void vx_byte_map_ssse3(unsigned char *dst, const unsigned char *src, size_t n,
                       const unsigned char table[256]);
void vx_byte_map_avx2(unsigned char *dst, const unsigned char *src, size_t n,
                      const unsigned char table[256]);
void vx_byte_map_vbmi(unsigned char *dst, const unsigned char *src, size_t n,
                      const unsigned char table[256]);
#endif
