// The text copy with AVX-512: blocks of 64 bytes are loaded, searched for the
// NUL and stored.  A text whose first 256 bytes lie in one page is read as up
// to four blocks before anything is stored, and one that ends in the third or
// fourth block is finished as memcpy finishes: the two blocks that end at its
// length are read again and stored whole.  Beyond that, whole blocks are read
// while they lie in the text's first page, past the room too unless the copy
// starts within 64 bytes after it; from the next page on, and for such a
// copy, up to the end of the page or of the room, the piece before that end
// through a mask.  Processors with VBMI have the byte instructions it needs.
#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>
#include <stdint.h>

#include "charset/text_copy.h"

#define VX_TARGET_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl"))) PLAT_READS_PAST_END

namespace {

constexpr uintptr_t page_size = 4096;  // the smallest page of x86

size_t page_left(const unsigned char *p) {
    return page_size - (reinterpret_cast<uintptr_t>(p) & (page_size - 1));
}

// The mask of the bytes before the first NUL and the NUL itself.
inline uint64_t to_nul(uint64_t nul) { return nul ^ (nul - 1); }

// The piece of n < 64 bytes at src: returns the length of its text, or n
// when it has no NUL; stores the text and its NUL or, when it has none and
// `whole` is set, all n bytes.  It is read through a register no wider than
// it needs, since a load that reaches over bytes stored a moment ago (a text
// right before its copy) waits for the store.
VX_TARGET_AVX512 size_t copy_piece(unsigned char *dst, const unsigned char *src, size_t n,
                                   bool whole) {
    const uint64_t in = (uint64_t{1} << n) - 1;
    uint64_t nul;
    if (n <= 16) {
        const __m128i x = _mm_maskz_loadu_epi8(static_cast<__mmask16>(in), src);
        nul = _mm_testn_epi8_mask(x, x) & in;
        _mm_mask_storeu_epi8(dst, static_cast<__mmask16>(nul ? to_nul(nul) : whole ? in : 0), x);
    } else if (n <= 32) {
        const __m256i x = _mm256_maskz_loadu_epi8(static_cast<__mmask32>(in), src);
        nul = _mm256_testn_epi8_mask(x, x) & in;
        _mm256_mask_storeu_epi8(dst, static_cast<__mmask32>(nul ? to_nul(nul) : whole ? in : 0), x);
    } else {
        const __m512i x = _mm512_maskz_loadu_epi8(in, src);
        nul = _mm512_testn_epi8_mask(x, x) & in;
        _mm512_mask_storeu_epi8(dst, nul ? to_nul(nul) : whole ? in : 0, x);
    }
    return nul ? static_cast<size_t>(__builtin_ctzll(nul)) : n;
}

// A dst that starts inside the room after src would be written over text not
// yet read.  A text that ends in the first piece, which stops short of dst,
// is stored from the register; a longer one is left to the scalar loop's
// memmove.
__attribute__((noinline)) VX_TARGET_AVX512 size_t copy_behind(unsigned char *dst,
                                                              const unsigned char *src, size_t room,
                                                              size_t gap) {
    size_t n = page_left(src) < gap ? page_left(src) : gap;
    if (n > 63) n = 63;
    const size_t length = copy_piece(dst, src, n, false);
    return length < n ? length : vx_text_copy_scalar(dst, src, room);
}

// Whole blocks up to the end of the page or of the room, the piece before
// that end through a mask, page by page, from byte i on.
__attribute__((noinline)) VX_TARGET_AVX512 size_t copy_by_page(unsigned char *dst,
                                                               const unsigned char *src,
                                                               size_t room, size_t i) {
    for (;;) {
        const size_t end = room - i < page_left(src + i) ? room : i + page_left(src + i);
        for (; i + 64 <= end; i += 64) {
            const __m512i x = _mm512_maskz_loadu_epi8(~__mmask64{0}, src + i);
            const uint64_t nul = _mm512_testn_epi8_mask(x, x);
            if (nul) {
                _mm512_mask_storeu_epi8(dst + i, to_nul(nul), x);
                return i + static_cast<size_t>(__builtin_ctzll(nul));
            }
            _mm512_storeu_si512(dst + i, x);
        }
        const size_t length = copy_piece(dst + i, src + i, end - i, true);
        if (length < end - i) return i + length;
        i = end;
        if (i == room) {
            dst[i] = 0;
            return i;
        }
    }
}

// Whole blocks from byte i on while they lie in the text's first page, also
// past the end of the room (the last block is stored up to the NUL or that
// end), so that a text of any length but the page's end takes no piece; the
// rest by pages.
__attribute__((noinline)) VX_TARGET_AVX512 size_t copy_in_page(unsigned char *dst,
                                                               const unsigned char *src,
                                                               size_t room, size_t i) {
    for (const size_t page = page_left(src); i + 64 <= page; i += 64) {
        const __m512i x = _mm512_maskz_loadu_epi8(~__mmask64{0}, src + i);
        const uint64_t nul = _mm512_testn_epi8_mask(x, x);
        if (nul) {
            const size_t length = i + static_cast<size_t>(__builtin_ctzll(nul));
            if (length <= room) {
                _mm512_mask_storeu_epi8(dst + i, to_nul(nul), x);
                return length;
            }
        }
        if (nul || i + 64 > room) {
            _mm512_mask_storeu_epi8(dst + i, (uint64_t{1} << (room - i)) - 1, x);
            dst[room] = 0;
            return room;
        }
        _mm512_storeu_si512(dst + i, x);
    }
    return copy_by_page(dst, src, room, i);
}

// The place of the first NUL in a block, or 64 when it has none.
inline size_t nul_at(uint64_t nul) { return nul ? static_cast<size_t>(__builtin_ctzll(nul)) : 64; }

// The mask of the first n <= 64 bytes of a block.
inline uint64_t first(size_t n) { return n < 64 ? (uint64_t{1} << n) - 1 : ~uint64_t{0}; }

}  // namespace

// The common case first: the blocks of a text in the first 256 bytes of a
// page are all read before the first is stored, so that no load waits for a
// store whose address has the same last 12 bits; two whole stores at the end
// are faster than one through a mask.
VX_TARGET_AVX512 size_t vx_text_copy_avx512(unsigned char *dst, const unsigned char *src,
                                            size_t room) {
    const auto to = reinterpret_cast<uintptr_t>(dst), from = reinterpret_cast<uintptr_t>(src);
    if (to > from && to - from <= room) return copy_behind(dst, src, room, to - from);
    // A block past the room would reach over a copy that starts right after
    // it, stored a moment ago.
    if (to > from && to - from < room + 64) return copy_by_page(dst, src, room, 0);
    if (page_left(src) < 256) return copy_in_page(dst, src, room, 0);
    const __m512i x0 = _mm512_loadu_si512(src);
    const size_t nul0 = nul_at(_mm512_testn_epi8_mask(x0, x0));
    if (nul0 < 64 || room < 64) {
        const size_t length = nul0 < room ? nul0 : room;
        _mm512_mask_storeu_epi8(dst, first(length), x0);
        dst[length] = 0;
        return length;
    }
    const __m512i x1 = _mm512_loadu_si512(src + 64);
    const size_t nul1 = 64 + nul_at(_mm512_testn_epi8_mask(x1, x1));
    if (nul1 < 128 || room < 128) {
        const size_t length = nul1 < room ? nul1 : room;
        _mm512_storeu_si512(dst, x0);
        _mm512_mask_storeu_epi8(dst + 64, first(length - 64), x1);
        dst[length] = 0;
        return length;
    }
    const __m512i x2 = _mm512_loadu_si512(src + 128), x3 = _mm512_loadu_si512(src + 192);
    const uint64_t nul2 = _mm512_testn_epi8_mask(x2, x2), nul3 = _mm512_testn_epi8_mask(x3, x3);
    if (!(nul2 | nul3) && room >= 256) {
        _mm512_storeu_si512(dst, x0);
        _mm512_storeu_si512(dst + 64, x1);
        _mm512_storeu_si512(dst + 128, x2);
        _mm512_storeu_si512(dst + 192, x3);
        return copy_in_page(dst, src, room, 256);
    }
    const size_t nul = nul2 ? 128 + nul_at(nul2) : 192 + nul_at(nul3);
    const size_t length = nul < room ? nul : room;
    // Read before anything is stored: dst may lie before src, over the text.
    const __m512i y0 = _mm512_loadu_si512(src + length - 128),
                  y1 = _mm512_loadu_si512(src + length - 64);
    _mm512_storeu_si512(dst, x0);
    _mm512_storeu_si512(dst + 64, x1);
    _mm512_storeu_si512(dst + length - 128, y0);
    _mm512_storeu_si512(dst + length - 64, y1);
    dst[length] = 0;
    return length;
}

#endif
