// Kernel text on a UTF-8 terminal, and UTF-8 text for the kernel.
#include "cli/cli.h"

// Unicode of the Windows-1252 bytes 0x80 to 0x9F; the five bytes the code
// page leaves undefined keep their own value, as Windows maps them.
static const uint16_t cp1252_high[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Length of the well-formed UTF-8 sequence of two or more bytes at s, or 0.
static size_t utf8_sequence(std::string_view s) {
    unsigned char c = static_cast<unsigned char>(s[0]);
    size_t n = c >= 0xC2 && c <= 0xDF   ? 2
               : c >= 0xE0 && c <= 0xEF ? 3
               : c >= 0xF0 && c <= 0xF4 ? 4
                                        : 0;
    if (n == 0 || s.size() < n) return 0;
    for (size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0;
    unsigned char second = static_cast<unsigned char>(s[1]);
    // Overlong forms, surrogates and code points above U+10FFFF.
    if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second > 0x9F) ||
        (c == 0xF0 && second < 0x90) || (c == 0xF4 && second > 0x8F))
        return 0;
    return n;
}

static void append_code_point(std::string &s, uint32_t u) {
    if (u < 0x800) {
        s += static_cast<char>(0xC0 | (u >> 6));
    } else {
        s += static_cast<char>(0xE0 | (u >> 12));
        s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    }
    s += static_cast<char>(0x80 | (u & 0x3F));
}

bool raw_output = false;

std::string utf8(std::string_view text) { return raw_output ? std::string(text) : to_utf8(text); }

std::string to_utf8(std::string_view text) {
    std::string s;
    s.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            s += static_cast<char>(c);
            ++i;
        } else if (size_t n = utf8_sequence(text.substr(i))) {
            s.append(text.substr(i, n));
            i += n;
        } else {
            append_code_point(s, c < 0xA0 ? cp1252_high[c - 0x80] : c);
            ++i;
        }
    }
    return s;
}

void print_text(const char *text) { fputs(utf8(text ? text : "").c_str(), out); }

// UTF-8 to Windows-1252.  Strict: false for a byte that is no UTF-8 and for
// a character that the code page lacks; else such bytes pass and such
// characters become "?".
static bool convert(std::string_view text, bool strict, std::string *s) {
    s->reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t n = c < 0x80 ? 0 : utf8_sequence(text.substr(i));
        if (n == 0) {  // ASCII, or a byte that is Windows-1252 already
            if (strict && c >= 0x80) return false;
            *s += text[i++];
            continue;
        }
        uint32_t u = c & (0x7F >> n);
        for (size_t k = 1; k < n; ++k)
            u = (u << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += n;
        int byte = u >= 0xA0 && u <= 0xFF ? static_cast<int>(u) : -1;
        for (int k = 0; k < 32; ++k)
            if (cp1252_high[k] == u) byte = 0x80 + k;
        if (byte < 0 && strict) return false;
        *s += static_cast<char>(byte < 0 ? '?' : byte);
    }
    return true;
}

std::string cp1252(std::string_view text) {
    std::string s;
    convert(text, false, &s);
    return s;
}

bool cp1252_exact(std::string_view text, std::string *result) {
    result->clear();
    return convert(text, true, result);
}
