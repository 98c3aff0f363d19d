// VXFoldCompare: comparison without regard to accents and case, as the
// locale collation uses it.  Bytes that stay at 80 or above after folding
// count as negative and so sort before ASCII.
#include "lifecycle/vxrt.h"

int32_t VXFoldCompare(const char *a, const char *b, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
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
