// The scalar look-up loop and the choice among the loops.
#include "charset/byte_map.h"

#include <stdint.h>
#include <string.h>

#include "platform/cpu.h"

void vx_byte_map_scalar(unsigned char *dst, const unsigned char *src, size_t n,
                        const unsigned char table[256]) {
    for (size_t i = 0; i < n; ++i) dst[i] = table[src[i]];
}

void vx_byte_map(unsigned char *dst, const unsigned char *src, size_t n,
                 const unsigned char table[256]) {
    const auto to = reinterpret_cast<uintptr_t>(dst), from = reinterpret_cast<uintptr_t>(src);
    // A vector loop reads a block before it writes one, which a forward loop
    // into a buffer starting a little after src does not.
    if (to > from && to - from < n) return vx_byte_map_scalar(dst, src, n, table);
#if defined(__x86_64__) || defined(__i386__)
    const uint32_t cpu = plat_cpu_features();
    if (cpu & PLAT_CPU_AVX512VBMI) return vx_byte_map_vbmi(dst, src, n, table);
    if (cpu & PLAT_CPU_AVX2) return vx_byte_map_avx2(dst, src, n, table);
    if (cpu & PLAT_CPU_SSSE3) return vx_byte_map_ssse3(dst, src, n, table);
#endif
    vx_byte_map_scalar(dst, src, n, table);
}

size_t vx_text_map_measured(unsigned char *dst, const unsigned char *src, size_t room,
                            const unsigned char *first, const unsigned char *second) {
    // The length comes first, so the loops below need no test for the NUL;
    // each reads a byte before it writes its place, so dst may be src.
    const size_t n = strnlen(reinterpret_cast<const char *>(src), room);
    if (!first || !second) {
        vx_byte_map(dst, src, n, first ? first : second);
    } else if (n <= 256 && reinterpret_cast<uintptr_t>(dst) <= reinterpret_cast<uintptr_t>(src)) {
        // A short text goes through both tables rather than join them first
        // (a dst after src takes the joined table, read once per byte).
        vx_byte_map(dst, src, n, first);
        vx_byte_map(dst, dst, n, second);
    } else {
        unsigned char both[256];
        vx_byte_map(both, first, sizeof both, second);
        vx_byte_map(dst, src, n, both);
    }
    dst[n] = 0;
    return n;
}
