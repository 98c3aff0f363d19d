// The carriage returns of an ini text dropped with AVX-512 VBMI2: each block
// of 64 bytes is compressed to the bytes that are not carriage returns and
// stored at the output, which never runs ahead of the input.  The last
// piece is read and written through masks.
#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>
#include <stdint.h>

#include "config/ini.h"

#define VX_TARGET_VBMI2 __attribute__((target("avx512f,avx512bw,avx512vbmi2,popcnt")))

VX_TARGET_VBMI2 char *vx_ini_drop_returns_vbmi2(char *from, char *end) {
    const __m512i cr = _mm512_set1_epi8('\r');
    char *out = from, *in = from;
    // A whole store at out ends at or before in + 64, which is not beyond end.
    for (; end - in >= 64; in += 64) {
        const __m512i block = _mm512_loadu_si512(in);
        const __mmask64 keep = _mm512_cmpneq_epi8_mask(block, cr);
        _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, block));
        out += __builtin_popcountll(_cvtmask64_u64(keep));
    }
    const __mmask64 rest = _cvtu64_mask64((uint64_t{1} << (end - in)) - 1);
    const __m512i block = _mm512_maskz_loadu_epi8(rest, in);
    const __mmask64 keep = _mm512_mask_cmpneq_epi8_mask(rest, block, cr);
    const unsigned kept = static_cast<unsigned>(__builtin_popcountll(_cvtmask64_u64(keep)));
    _mm512_mask_storeu_epi8(out, _cvtu64_mask64((uint64_t{1} << kept) - 1),
                            _mm512_maskz_compress_epi8(keep, block));
    return out + kept;
}

#endif
