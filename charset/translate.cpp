// VXCharsetTranslate: text from one character set to another through
// Windows-1252.  A descriptor without an entry in the code page table is
// taken as Windows-1252, which needs no table.
#include "charset/byte_map.h"
#include "charset/code_pages.h"
#include "charset/text_copy.h"

namespace {

const unsigned char *to_ansi(uint32_t charset) {
    const VXCodePage *page = vx_code_page_find(charset);
    return page ? page->to_ansi : nullptr;
}

const unsigned char *from_ansi(uint32_t charset) {
    const VXCodePage *page = vx_code_page_find(charset);
    return page ? page->from_ansi : nullptr;
}

}  // namespace

void VXCharsetTranslate(char *out, uint16_t size, uint32_t target, const char *in,
                        uint32_t source) {
    if (!out || size == 0) return;
    if (!in) in = "";
    auto *dst = reinterpret_cast<unsigned char *>(out);
    const auto *src = reinterpret_cast<const unsigned char *>(in);
    // The host's common case, settled before any table is looked for.
    if (((source ^ target) & ~VXCHARSET_NODIACRITICS) == 0) {
        vx_text_copy(dst, src, size - 1u);
        return;
    }
    const unsigned char *first = to_ansi(source);
    const unsigned char *second = from_ansi(target);
    if (!first && !second) {
        vx_text_copy(dst, src, size - 1u);
        return;
    }
    vx_text_map(dst, src, size - 1u, first, second);
}
