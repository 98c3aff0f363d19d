// VXFoldCompare: comparison without regard to accents and case, as the
// locale collation uses it.  Bytes that stay at 80 or above after folding
// count as negative and so sort before ASCII.
#include "charset/fold_compare.h"

#include "platform/cpu.h"
#include "vxrt.h"

int32_t vx_fold_compare_scalar(const unsigned char *a, const unsigned char *b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = a[i], y = b[i];
        if (x == y) {
            if (!x) return 0;
            continue;
        }
        auto fx = static_cast<int8_t>(VXUpperTable[VXPlainTable[x]]);
        auto fy = static_cast<int8_t>(VXUpperTable[VXPlainTable[y]]);
        if (fx != fy) return fx - fy;
    }
    return 0;
}

int32_t VXFoldCompare(const char *a, const char *b, uint32_t n) {
    const auto *x = reinterpret_cast<const unsigned char *>(a);
    const auto *y = reinterpret_cast<const unsigned char *>(b);
#if defined(__x86_64__) || defined(__i386__)
    if (plat_cpu_features() & PLAT_CPU_AVX512VBMI) return vx_fold_compare_vbmi(x, y, n);
#endif
    return vx_fold_compare_scalar(x, y, n);
}
