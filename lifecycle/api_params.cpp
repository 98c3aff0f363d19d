// The boundary operations through which a host's exported functions take
// and return their parameters: text translated between the host's OEM
// character set and the kernel's, and one trace line per parameter and
// result while API tracing is on.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "charset/charset.h"
#include "charset/text_copy.h"
#include "core/kernel.h"
#include "lifecycle/api_trace.h"

// A trace line: its head ("!", five blanks, label and arrow) cut to this
// many characters, then for texts the text cut to TEXT_MAX and the closing
// quote; the line feed always ends it.
constexpr size_t HEAD_MAX = 199, TEXT_MAX = 99;

static bool tracing(void) { return vx_api.tracing.load(std::memory_order_relaxed) != 0; }

__attribute__((format(printf, 2, 3))) static size_t head(char *line, const char *format, ...) {
    va_list args;
    va_start(args, format);
    int n = vsnprintf(line, HEAD_MAX + 1, format, args);
    va_end(args);
    if (n < 0) return 0;
    return (size_t)n < HEAD_MAX ? (size_t)n : HEAD_MAX;
}

// Ends a line whose head is n characters long and passes it on.
static void trace_line(char *line, size_t n) {
    memcpy(line + n, "\n", 2);
    VXApiTrace(line);
}

static void trace_text(const char *label, const char *arrow, const char *text) {
    char line[HEAD_MAX + TEXT_MAX + 3];
    size_t n = head(line, "!     %s %s '", label, arrow);
    size_t length = strnlen(text, TEXT_MAX);
    memcpy(line + n, text, length);
    memcpy(line + n + length, "'\n", 3);
    VXApiTrace(line);
}

int32_t VXApiInt(const char *label, int32_t value) {
    if (tracing()) {
        char line[HEAD_MAX + 2];
        trace_line(line, head(line, "!     %s -> %d", label ? label : "", (int)value));
    }
    return value;
}

int32_t VXApiReturn(int32_t code) {
    if (tracing()) {
        char line[HEAD_MAX + 2];
        trace_line(line, head(line, "!     return %d", (int)code));
    }
    return code;
}

// The text into the buffer: the empty text first, which cuts a text that
// holds the buffer, then a copy or a translation from the host's set.
static void take_in(const char *text, char *buffer, uint16_t size) {
    if (!size) return;
    buffer[0] = 0;
    if (!text) return;
    const uint32_t oem = vx_oem_charset.load(std::memory_order_relaxed);
    // Text of a host whose character set is the kernel's is copied.
    if (((oem ^ VXCHARSET_ANSI) & ~VXCHARSET_NODIACRITICS) == 0)
        vx_text_copy(reinterpret_cast<unsigned char *>(buffer),
                     reinterpret_cast<const unsigned char *>(text), size - 1u);
    else
        VXCharsetTranslate(buffer, size, VXCHARSET_ANSI, text, oem);
}

__attribute__((noinline)) static void take_in_traced(const char *label, const char *text,
                                                     char *buffer, uint16_t size) {
    take_in(text, buffer, size);
    trace_text(label ? label : "", "->", text ? text : "<NULL>");
}

void VXApiStrIn(const char *label, const char *text, char *buffer, uint16_t size) {
    // Tracing is tested first, so that the common case ends in the copy's
    // own return.
    if (tracing()) return take_in_traced(label, text, buffer, size);
    take_in(text, buffer, size);
}

void VXApiStrOut(const char *label, char *buffer, uint16_t language, const char *text,
                 uint16_t size) {
    if (tracing()) trace_text(label ? label : "", "<-", text ? text : "<NULL>");
    if (!buffer || size == 0) return;
    const uint32_t oem = VXCharsetOem();
    const char *source = text ? text : "";
    if (oem & VXCHARSET_NODIACRITICS) {
        VXPlainText(0, language ? language : vx_start.language, buffer, size, source, 0xFFFF);
        source = buffer;
    }
    VXCharsetTranslate(buffer, size, oem, source, VXCHARSET_ANSI);
}
