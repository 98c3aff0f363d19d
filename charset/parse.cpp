// VXCharsetParse: a charset descriptor from its text, such as "Dos 850",
// "ebcdic 37", "Ascii" or "Dos NoDiacritics".
#include "charset/code_pages.h"
#include "vxrt.h"

namespace {

// The length of word when text starts with it (any case), else 0.
size_t starts_with(const char *text, const char *word) {
    size_t n = 0;
    for (; word[n]; ++n)
        if (VXUpperTable[static_cast<unsigned char>(text[n])] !=
            VXUpperTable[static_cast<unsigned char>(word[n])])
            return 0;
    return n;
}

const char *skip_space(const char *p) {
    while (VXCharClass[static_cast<unsigned char>(*p)] & VXCC_SPACE) ++p;
    return p;
}

const struct {
    const char *keyword;
    uint32_t charset;
} keywords[] = {
    {"Ansi", VXCHARSET_ANSI},
    {"Ascii", VXCHARSET_ASCII},
    {"Dos", VXCHARSET_DOS},
    {"Ebcdic", VXCHARSET_EBCDIC},
};

}  // namespace

uint32_t VXCharsetParse(const char *text) {
    if (!text) return VXCHARSET_ANSI;
    uint32_t charset = VXCHARSET_ANSI;
    for (const auto &k : keywords) {
        if (size_t n = starts_with(text, k.keyword)) {
            charset = k.charset;
            text += n;
            break;
        }
    }
    text = skip_space(text);
    if (size_t n = starts_with(text, "NoDiacritics")) {
        charset |= VXCHARSET_NODIACRITICS;
        text = skip_space(text + n);
    }
    return vx_code_page_select(charset, static_cast<uint32_t>(VXParseNumber(text, nullptr)));
}
