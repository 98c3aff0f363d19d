// A run of VXPlainText with AVX-512 VBMI: 64 bytes at a time, their marks and
// their letters looked up by byte permutes, up to the first byte that is
// spelled with two letters.
#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>
#include <stdint.h>

#include "charset/byte_table_x86.h"
#include "charset/plain.h"
#include "vxrt.h"

namespace {}  // namespace

VX_TARGET_VBMI size_t vx_plain_run_vbmi(unsigned char *dst, const unsigned char *src, size_t n,
                                        const unsigned char marks[256],
                                        const unsigned char *case_table) {
    const VXByteTable mark = vx_byte_table_load(marks);
    VXByteTable letter = vx_byte_table_load(VXPlainTable);
    if (case_table) {
        // The case joined to the letters: one look-up per block.
        const VXByteTable lettercase = vx_byte_table_load(case_table);
        for (int q = 0; q < 4; ++q)
            letter.quarter[q] = vx_byte_table_look_up(lettercase, letter.quarter[q]);
    }
    for (size_t i = 0; i < n; i += 64) {
        const size_t take = n - i < 64 ? n - i : 64;
        const __mmask64 in = take == 64 ? ~__mmask64{0} : (__mmask64{1} << take) - 1;
        const __m512i x = _mm512_maskz_loadu_epi8(in, src + i);
        const __mmask64 two =
            _mm512_testn_epi8_mask(vx_byte_table_look_up(mark, x), vx_byte_table_look_up(mark, x)) &
            in;
        const __m512i out = vx_byte_table_look_up(letter, x);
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
