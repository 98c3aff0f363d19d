// VXTextToUtf8, VXTextFromUtf8: kernel text (Windows-1252) to and from
// UTF-8, exact or failing with the offset of the first byte that has no
// translation.
#include "charset/code_pages.h"

namespace {

// Sizes above this count as it: the longest output then stays below
// INT32_MAX, and the input read before it (at most three bytes of UTF-8 a
// byte of Windows-1252, and one sequence more) below UINT32_MAX.
constexpr uint32_t size_limit = 1u << 30;

// Where a translation stands: bytes written to out, and the result.
struct Writer {
    unsigned char *out;
    uint32_t size;
    uint32_t length = 0;

    // Appends n bytes when they fit with the NUL behind them.
    bool put(const unsigned char *bytes, uint32_t n) {
        if (size - length <= n) return false;
        for (uint32_t i = 0; i < n; ++i) out[length++] = bytes[i];
        return true;
    }
    int32_t finish(int32_t code, uint32_t at, uint32_t *offset) {
        if (size > 0) out[length] = 0;
        if (offset) *offset = at;
        return code ? code : static_cast<int32_t>(length);
    }
};

uint32_t effective_size(char *out, uint32_t size) {
    if (!out) return 0;
    return size < size_limit ? size : size_limit;
}

// The Windows-1252 byte of a code point, or -1 when the code page has none.
int ansi_byte(uint32_t code_point) {
    if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF))
        return static_cast<int>(code_point);
    if (code_point >= 0x100)
        for (int i = 0; i < 32; ++i)
            if (vx_ansi_high_unicode[i] == code_point) return 0x80 + i;
    return -1;
}

// The length of the well-formed UTF-8 sequence at s (1 to 4) and its code
// point, or 0 when the bytes there are none: the ranges of the second byte
// rule out overlong forms, surrogates and code points above U+10FFFF.
uint32_t decode(const unsigned char *s, uint32_t *code_point) {
    unsigned char c = s[0];
    if (c < 0x80) {
        *code_point = c;
        return 1;
    }
    uint32_t n;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (s[1] < low || s[1] > high) return 0;  // a NUL here too: cut short
    uint32_t u = c & (0x7Fu >> n);
    for (uint32_t i = 1; i < n; ++i) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        u = (u << 6) | (s[i] & 0x3Fu);
    }
    *code_point = u;
    return n;
}

}  // namespace

int32_t VXTextToUtf8(char *out, uint32_t size, const char *in, uint32_t *offset) {
    Writer w{reinterpret_cast<unsigned char *>(out), effective_size(out, size)};
    const auto *src = reinterpret_cast<const unsigned char *>(in ? in : "");
    uint32_t at = 0;
    for (; src[at]; ++at) {
        uint32_t u = src[at];
        if (u >= 0x80 && u < 0xA0) {
            u = vx_ansi_high_unicode[u - 0x80];
            if (u == 0) return w.finish(VXERR_INVALID_INPUT, at, offset);
        }
        unsigned char bytes[3];
        uint32_t n;
        if (u < 0x80) {
            bytes[0] = static_cast<unsigned char>(u);
            n = 1;
        } else if (u < 0x800) {
            bytes[0] = static_cast<unsigned char>(0xC0 | (u >> 6));
            bytes[1] = static_cast<unsigned char>(0x80 | (u & 0x3F));
            n = 2;
        } else {
            bytes[0] = static_cast<unsigned char>(0xE0 | (u >> 12));
            bytes[1] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
            bytes[2] = static_cast<unsigned char>(0x80 | (u & 0x3F));
            n = 3;
        }
        if (!w.put(bytes, n)) return w.finish(VXERR_SHORT_BUFFER, at, offset);
    }
    if (w.size == 0) return w.finish(VXERR_SHORT_BUFFER, at, offset);
    return w.finish(0, at, offset);
}

int32_t VXTextFromUtf8(char *out, uint32_t size, const char *in, uint32_t *offset) {
    Writer w{reinterpret_cast<unsigned char *>(out), effective_size(out, size)};
    const auto *src = reinterpret_cast<const unsigned char *>(in ? in : "");
    uint32_t at = 0;
    while (src[at]) {
        uint32_t u;
        uint32_t n = decode(src + at, &u);
        int byte = n ? ansi_byte(u) : -1;
        if (byte < 0) return w.finish(VXERR_INVALID_INPUT, at, offset);
        unsigned char b = static_cast<unsigned char>(byte);
        if (!w.put(&b, 1)) return w.finish(VXERR_SHORT_BUFFER, at, offset);
        at += n;
    }
    if (w.size == 0) return w.finish(VXERR_SHORT_BUFFER, at, offset);
    return w.finish(0, at, offset);
}
