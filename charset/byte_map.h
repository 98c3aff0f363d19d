// A byte-for-byte table look-up, the work of every character set translation,
// with one loop per instruction set.  The fastest one the processor has is
// chosen at each call; all give the same bytes.  The choice for a whole text
// is inline: short texts feel a call.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/cpu.h"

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
// vx_text_map in one pass: each block of 64 bytes is searched for the NUL and
// looked up.  It reads past the NUL, but never into the next page of memory
// nor beyond room, and writes nothing behind the NUL; dst must not start
// inside the room after src.
size_t vx_text_map_vbmi(unsigned char *dst, const unsigned char *src, size_t room,
                        const unsigned char *first, const unsigned char *second);
#endif

// The same with the length measured first and the table loops above, for a
// processor without VBMI or a dst that starts inside the room after src.
size_t vx_text_map_measured(unsigned char *dst, const unsigned char *src, size_t room,
                            const unsigned char *first, const unsigned char *second);

// A text through one or two tables, what VXCharsetTranslate does between two
// sets that differ: dst[i] = second[first[src[i]]] for each byte before src's
// NUL, at most room of them, then a NUL; a null table is left out (one of
// the two is not null).  Returns the bytes translated.  dst may be src or
// overlap it anywhere.
inline size_t vx_text_map(unsigned char *dst, const unsigned char *src, size_t room,
                          const unsigned char *first, const unsigned char *second) {
#if defined(__x86_64__) || defined(__i386__)
    const auto to = reinterpret_cast<uintptr_t>(dst), from = reinterpret_cast<uintptr_t>(src);
    if ((plat_cpu_features() & PLAT_CPU_AVX512VBMI) && !(to > from && to - from <= room))
        return vx_text_map_vbmi(dst, src, room, first, second);
#endif
    return vx_text_map_measured(dst, src, room, first, second);
}
