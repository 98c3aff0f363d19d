// VXCharsetTranslate: text from one character set to another through
// Windows-1252.  A descriptor without an entry in the code page table is
// taken as Windows-1252, which needs no table.
#include <string.h>

#include "charset/code_pages.h"

namespace {

const unsigned char *to_ansi(uint32_t charset) {
    const VXCodePage *page = vx_code_page_find(charset);
    return page ? page->to_ansi : nullptr;
}

const unsigned char *from_ansi(uint32_t charset) {
    const VXCodePage *page = vx_code_page_find(charset);
    return page ? page->from_ansi : nullptr;
}

// Each loop reads a byte before it writes its place, so out may be in.
size_t through(unsigned char *out, const unsigned char *in, size_t room,
               const unsigned char *table) {
    size_t n = 0;
    for (; n < room && in[n]; ++n) out[n] = table[in[n]];
    return n;
}

size_t through_both(unsigned char *out, const unsigned char *in, size_t room,
                    const unsigned char *first, const unsigned char *second) {
    size_t n = 0;
    for (; n < room && in[n]; ++n) out[n] = second[first[in[n]]];
    return n;
}

}  // namespace

void VXCharsetTranslate(char *out, uint16_t size, uint32_t target, const char *in,
                        uint32_t source) {
    if (!out || size == 0) return;
    if (!in) in = "";
    auto *dst = reinterpret_cast<unsigned char *>(out);
    const auto *src = reinterpret_cast<const unsigned char *>(in);
    const size_t room = size - 1u;
    const unsigned char *first = to_ansi(source);
    const unsigned char *second = from_ansi(target);
    size_t n;
    if ((source & ~VXCHARSET_NODIACRITICS) == (target & ~VXCHARSET_NODIACRITICS) ||
        (!first && !second)) {
        n = strnlen(in, room);
        memmove(dst, src, n);
    } else if (!first) {
        n = through(dst, src, room, second);
    } else if (!second) {
        n = through(dst, src, room, first);
    } else {
        n = through_both(dst, src, room, first, second);
    }
    dst[n] = 0;
}
