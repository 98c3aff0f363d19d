// VXFoldCompare with AVX-512 VBMI: both texts folded 64 bytes at a time, up
// to the first place where the folded bytes differ or both texts end.  A
// block of ASCII in both texts folds by upper-casing a to z, which needs no
// table; the first block with a byte from 80 on loads the folding tables
// (VXPlainTable, then VXUpperTable, each a pair of byte permutes).  A byte
// other than NUL never folds to NUL, so a NUL in one text alone is a
// difference.
#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>
#include <stdint.h>

#include "charset/byte_table_x86.h"
#include "charset/fold_compare.h"
#include "platform/cpu.h"
#include "vxrt.h"

namespace {

constexpr uintptr_t page_size = 4096;  // the smallest page of x86

// Both tables joined: one look-up per text and block.
VX_TARGET_VBMI VXByteTable fold_table() {
    const VXByteTable plain = vx_byte_table_load(VXPlainTable),
                      upper = vx_byte_table_load(VXUpperTable);
    VXByteTable fold;
    for (int q = 0; q < 4; ++q) fold.quarter[q] = vx_byte_table_look_up(upper, plain.quarter[q]);
    return fold;
}

// What the folding tables give for bytes below 80: a to z upper-cased.
VX_TARGET_VBMI __m512i ascii_upper(__m512i x) {
    const __mmask64 lower =
        _mm512_cmplt_epu8_mask(_mm512_sub_epi8(x, _mm512_set1_epi8('a')), _mm512_set1_epi8(26));
    return _mm512_mask_sub_epi8(x, lower, x, _mm512_set1_epi8(0x20));
}

size_t page_left(const unsigned char *p) {
    return page_size - (reinterpret_cast<uintptr_t>(p) & (page_size - 1));
}

}  // namespace

VX_TARGET_VBMI PLAT_READS_PAST_END int32_t vx_fold_compare_vbmi(const unsigned char *a,
                                                                const unsigned char *b, size_t n) {
    VXByteTable fold;
    bool loaded = false;
    for (size_t i = 0; i < n;) {
        size_t take = n - i < 64 ? n - i : 64;
        // Rare, so a branch rather than a part of every block's sums.
        if (page_left(a + i) < take || page_left(b + i) < take) {
            if (page_left(a + i) < take) take = page_left(a + i);
            if (page_left(b + i) < take) take = page_left(b + i);
        }
        const __mmask64 in = take == 64 ? ~__mmask64{0} : (__mmask64{1} << take) - 1;
        const __m512i x = _mm512_maskz_loadu_epi8(in, a + i);
        const __m512i y = _mm512_maskz_loadu_epi8(in, b + i);
        const __mmask64 end = _mm512_testn_epi8_mask(x, x);
        if (_mm512_movepi8_mask(_mm512_or_si512(x, y)) == 0) {
            const __mmask64 stop =
                (_mm512_cmpneq_epi8_mask(ascii_upper(x), ascii_upper(y)) | end) & in;
            if (stop) {
                // Below 80 VXPlainTable changes nothing.
                const size_t at = i + static_cast<size_t>(__builtin_ctzll(stop));
                return VXUpperTable[a[at]] - VXUpperTable[b[at]];
            }
        } else {
            if (!loaded) fold = fold_table(), loaded = true;
            const __mmask64 stop = (_mm512_cmpneq_epi8_mask(vx_byte_table_look_up(fold, x),
                                                            vx_byte_table_look_up(fold, y)) |
                                    end) &
                                   in;
            if (stop) {
                const size_t at = i + static_cast<size_t>(__builtin_ctzll(stop));
                return static_cast<int8_t>(VXUpperTable[VXPlainTable[a[at]]]) -
                       static_cast<int8_t>(VXUpperTable[VXPlainTable[b[at]]]);
            }
        }
        i += take;
    }
    return 0;
}

#endif
