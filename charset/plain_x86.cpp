// A run of VXPlainText with AVX-512 VBMI: 64 bytes at a time, their marks and
// their letters looked up by byte permutes, up to the first byte that is
// spelled with two letters.
#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>
#include <stdint.h>

#include "charset/plain.h"
#include "lifecycle/vxrt.h"

#define VX_TARGET_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

namespace {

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

}  // namespace

VX_TARGET_VBMI size_t vx_plain_run_vbmi(unsigned char *dst, const unsigned char *src, size_t n,
                                        const unsigned char marks[256],
                                        const unsigned char *case_table) {
    const Table mark = load(marks);
    Table letter = load(VXPlainTable);
    if (case_table) {
        // The case joined to the letters: one look-up per block.
        const Table lettercase = load(case_table);
        for (int q = 0; q < 4; ++q) letter.quarter[q] = look_up(lettercase, letter.quarter[q]);
    }
    for (size_t i = 0; i < n; i += 64) {
        const size_t take = n - i < 64 ? n - i : 64;
        const __mmask64 in = take == 64 ? ~__mmask64{0} : (__mmask64{1} << take) - 1;
        const __m512i x = _mm512_maskz_loadu_epi8(in, src + i);
        const __mmask64 two = _mm512_testn_epi8_mask(look_up(mark, x), look_up(mark, x)) & in;
        const __m512i out = look_up(letter, x);
        if (two) {
            const auto k = static_cast<size_t>(__builtin_ctzll(two));
            _mm512_mask_storeu_epi8(dst + i, (__mmask64{1} << k) - 1, out);
            return i + k;
        }
        _mm512_mask_storeu_epi8(dst + i, in, out);
    }
    return n;
}

#endif
