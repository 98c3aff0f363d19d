/*
 * Turns Windows-1252 bytes into UTF-8 one at a time, with a table for 0x80 to 0x9F. Access-key
 * marks are rewritten on the raw bytes first, and the result then takes the same conversion. Null
 * text gives an empty string.
 */
#include "uilib/text.h"

namespace {

// Windows-1252 0x80 to 0x9F; 0 where the code page leaves the byte unused.
// clang-format off
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};
// clang-format on

void put_utf8(std::string &out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // Three bytes suffice, as no code point here exceeds 0xFFFD: 0x20AC gives E2 82 AC.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string vxui_utf8(const char *text) {
    std::string out;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text ? text : ""); *p;
         ++p) {
        char32_t c = *p;
        // Bytes from 0xA0 up equal their code points; an unused one such as 0x81 becomes U+FFFD.
        if (c >= 0x80 && c < 0xA0) c = kHigh[c - 0x80] ? kHigh[c - 0x80] : 0xFFFD;
        put_utf8(out, c);
    }
    return out;
}

std::string vxui_mnemonic(const char *text) {
    std::string marked;
    for (const char *p = text ? text : ""; *p; ++p) {
        if (*p == '&' && p[1] == '&') {
            // The increment also skips the second ampersand, so "&&" yields one literal "&".
            marked += *++p;
        } else if (*p == '&') {
            marked += '_';
        } else {
            if (*p == '_') marked += '_';  // a plain underscore
            marked += *p;
        }
    }
    return vxui_utf8(marked.c_str());
}
