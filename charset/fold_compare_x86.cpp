// VXFoldCompare with AVX-512 VBMI: both texts folded 64 bytes at a time
// (VXPlainTable, then VXUpperTable, each a pair of byte permutes), up to the
// first place where the folded bytes differ or both texts end.  A byte other
// than NUL never folds to NUL, so a NUL in one text alone is a difference.
#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>
#include <stdint.h>

#include "charset/fold_compare.h"
#include "lifecycle/vxrt.h"

#define VX_TARGET_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

namespace {

constexpr uintptr_t page_size = 4096;  // the smallest page of x86

struct Table {
    __m512i quarter[4];
};

VX_TARGET_VBMI Table load(const unsigned char table[256]) {
    Table t;
    for (int q = 0; q < 4; ++q) t.quarter[q] = _mm512_loadu_si512(table + 64 * q);
    return t;
}

VX_TARGET_VBMI __m512i look_up(const Table &t, __m512i x) {
    const __m512i low = _mm512_permutex2var_epi8(t.quarter[0], x, t.quarter[1]);
    const __m512i high = _mm512_permutex2var_epi8(t.quarter[2], x, t.quarter[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high);
}

size_t page_left(const unsigned char *p) {
    return page_size - (reinterpret_cast<uintptr_t>(p) & (page_size - 1));
}

}  // namespace

VX_TARGET_VBMI int32_t vx_fold_compare_vbmi(const unsigned char *a, const unsigned char *b,
                                            size_t n) {
    const Table plain = load(VXPlainTable), upper = load(VXUpperTable);
    // Both tables joined: one look-up per text and block.
    Table fold;
    for (int q = 0; q < 4; ++q) fold.quarter[q] = look_up(upper, plain.quarter[q]);
    for (size_t i = 0; i < n;) {
        size_t take = n - i < 64 ? n - i : 64;
        if (page_left(a + i) < take) take = page_left(a + i);
        if (page_left(b + i) < take) take = page_left(b + i);
        const __mmask64 in = take == 64 ? ~__mmask64{0} : (__mmask64{1} << take) - 1;
        const __m512i x = _mm512_maskz_loadu_epi8(in, a + i);
        const __m512i y = _mm512_maskz_loadu_epi8(in, b + i);
        const __m512i fx = look_up(fold, x);
        const __m512i fy = look_up(fold, y);
        const __mmask64 stop =
            (_mm512_cmpneq_epi8_mask(fx, fy) | _mm512_testn_epi8_mask(x, x)) & in;
        if (stop) {
            const size_t at = i + static_cast<size_t>(__builtin_ctzll(stop));
            return static_cast<int8_t>(VXUpperTable[VXPlainTable[a[at]]]) -
                   static_cast<int8_t>(VXUpperTable[VXPlainTable[b[at]]]);
        }
        i += take;
    }
    return 0;
}

#endif
