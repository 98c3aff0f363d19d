// The vector look-up loops for x86, each compiled for its own instruction set
// and run only where the processor has it.
//
// AVX-512 VBMI permutes bytes across two 64-byte registers by the low seven
// bits of each index, so two permutes and a blend on bit 7 look up 64 bytes
// in the whole table.
//
// SSSE3 and AVX2 look up 16 bytes (per lane) by the low four bits of each
// index, and give 0 where bit 7 of the index is set.  The table is taken as
// sixteen rows of sixteen; a byte's row is found by saturating adds:
// x + 112 - 16h stays below 80 exactly for the bytes of rows 0 to h, so the
// look-up in row h answers only for them.  The rows are stored as each row
// XOR the next, and XOR over the answers of rows r to 7 leaves row r's
// entry.  Bytes from 80 do the same with bit 7 flipped in rows 8 to 15.
#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>
#include <stdint.h>
#include <string.h>

#include "charset/byte_map.h"
#include "charset/byte_table_x86.h"
#include "platform/cpu.h"

VX_TARGET_VBMI void vx_byte_map_vbmi(unsigned char *dst, const unsigned char *src, size_t n,
                                     const unsigned char table[256]) {
    const VXByteTable t = vx_byte_table_load(table);
    auto look_up = [&](__m512i x) VX_TARGET_VBMI { return vx_byte_table_look_up(t, x); };
    size_t i = 0;
    for (; i + 64 <= n; i += 64) _mm512_storeu_si512(dst + i, look_up(_mm512_loadu_si512(src + i)));
    if (i < n) {
        // Masked loads and stores touch only the bytes that are left.
        const __mmask64 left = (uint64_t{1} << (n - i)) - 1;
        _mm512_mask_storeu_epi8(dst + i, left, look_up(_mm512_maskz_loadu_epi8(left, src + i)));
    }
}

namespace {

constexpr uintptr_t page_size = 4096;  // the smallest page of x86

size_t page_left(const unsigned char *p) {
    return page_size - (reinterpret_cast<uintptr_t>(p) & (page_size - 1));
}

// The two tables joined in the registers: second[first[b]].
VX_TARGET_VBMI VXByteTable joined(const unsigned char *first, const unsigned char *second) {
    const VXByteTable t = vx_byte_table_load(first), then = vx_byte_table_load(second);
    return {{vx_byte_table_look_up(then, t.quarter[0]), vx_byte_table_look_up(then, t.quarter[1]),
             vx_byte_table_look_up(then, t.quarter[2]), vx_byte_table_look_up(then, t.quarter[3])}};
}

// Whole blocks are read up to the end of the page or of the room, the piece
// before that end through a mask; each block's bytes before its first NUL
// are stored, then the NUL.
VX_TARGET_VBMI PLAT_READS_PAST_END inline __attribute__((always_inline)) size_t map_text(
    unsigned char *dst, const unsigned char *src, size_t room, const VXByteTable t) {
    for (size_t i = 0;;) {
        const size_t end = room - i < page_left(src + i) ? room : i + page_left(src + i);
        for (; i + 64 <= end; i += 64) {
            const __m512i x = _mm512_loadu_si512(src + i);
            const uint64_t nul = _mm512_testn_epi8_mask(x, x);
            if (nul) {
                _mm512_mask_storeu_epi8(dst + i, (nul - 1) & ~nul, vx_byte_table_look_up(t, x));
                i += static_cast<size_t>(__builtin_ctzll(nul));
                dst[i] = 0;
                return i;
            }
            _mm512_storeu_si512(dst + i, vx_byte_table_look_up(t, x));
        }
        if (i < end) {
            const uint64_t in = (uint64_t{1} << (end - i)) - 1;
            const __m512i x = _mm512_maskz_loadu_epi8(in, src + i);
            const uint64_t nul = _mm512_testn_epi8_mask(x, x) & in;
            _mm512_mask_storeu_epi8(dst + i, nul ? (nul - 1) & ~nul : in,
                                    vx_byte_table_look_up(t, x));
            if (nul) {
                i += static_cast<size_t>(__builtin_ctzll(nul));
                dst[i] = 0;
                return i;
            }
            i = end;
        }
        if (i == room) {
            dst[i] = 0;
            return i;
        }
    }
}

}  // namespace

VX_TARGET_VBMI PLAT_READS_PAST_END size_t vx_text_map_vbmi(unsigned char *dst,
                                                           const unsigned char *src, size_t room,
                                                           const unsigned char *first,
                                                           const unsigned char *second) {
    if (first && second) return map_text(dst, src, room, joined(first, second));
    return map_text(dst, src, room, vx_byte_table_load(first ? first : second));
}

namespace {

// The row pairs of the saturating look-up, for one 16-byte lane.
struct NibbleRows {
    __m128i row[16];  // 0-7: rows 0-7, 8-15: rows 8-15, each XOR the next
};

__attribute__((target("ssse3"))) NibbleRows nibble_rows(const unsigned char table[256]) {
    NibbleRows rows;
    for (int h = 0; h < 16; ++h)
        rows.row[h] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(table + 16 * h));
    for (int h = 0; h < 16; ++h)
        if (h % 8 != 7) rows.row[h] = _mm_xor_si128(rows.row[h], rows.row[h + 1]);
    return rows;
}

}  // namespace

__attribute__((target("ssse3"))) void vx_byte_map_ssse3(unsigned char *dst,
                                                        const unsigned char *src, size_t n,
                                                        const unsigned char table[256]) {
    const NibbleRows rows = nibble_rows(table);
    const __m128i step = _mm_set1_epi8(16), flip = _mm_set1_epi8(static_cast<char>(0x80));
    auto look_up = [&](__m128i x) __attribute__((target("ssse3"))) {
        __m128i low = x, high = _mm_xor_si128(x, flip), out = _mm_setzero_si128();
        for (int h = 7; h >= 0; --h) {
            out = _mm_xor_si128(out, _mm_shuffle_epi8(rows.row[h], low));
            out = _mm_xor_si128(out, _mm_shuffle_epi8(rows.row[8 + h], high));
            low = _mm_adds_epu8(low, step);
            high = _mm_adds_epu8(high, step);
        }
        return out;
    };
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), look_up(x));
    }
    if (i < n) {
        unsigned char block[16] = {};
        memcpy(block, src + i, n - i);
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(block), look_up(x));
        memcpy(dst + i, block, n - i);
    }
}

__attribute__((target("avx2"))) void vx_byte_map_avx2(unsigned char *dst, const unsigned char *src,
                                                      size_t n, const unsigned char table[256]) {
    const NibbleRows lanes = nibble_rows(table);
    __m256i rows[16];
    for (int h = 0; h < 16; ++h) rows[h] = _mm256_broadcastsi128_si256(lanes.row[h]);
    const __m256i step = _mm256_set1_epi8(16), flip = _mm256_set1_epi8(static_cast<char>(0x80));
    auto look_up = [&](__m256i x) __attribute__((target("avx2"))) {
        __m256i low = x, high = _mm256_xor_si256(x, flip), out = _mm256_setzero_si256();
        for (int h = 7; h >= 0; --h) {
            out = _mm256_xor_si256(out, _mm256_shuffle_epi8(rows[h], low));
            out = _mm256_xor_si256(out, _mm256_shuffle_epi8(rows[8 + h], high));
            low = _mm256_adds_epu8(low, step);
            high = _mm256_adds_epu8(high, step);
        }
        return out;
    };
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + i), look_up(x));
    }
    if (i < n) {
        unsigned char block[32] = {};
        memcpy(block, src + i, n - i);
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(block));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(block), look_up(x));
        memcpy(dst + i, block, n - i);
    }
}

#endif
