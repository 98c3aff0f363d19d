// Formatting a date through a format string.  A run of one letter repeated
// is a token when it is one of d, dd, ddd, dddd, m, mm, mmm, mmmm, yy, yyyy
// (in any case): day, month and year as numbers or names in the current
// language.  Other runs of letters vanish; other characters are copied.
#include <string.h>

#include "core/text.h"
#include "time/date.h"
#include "vxrt.h"

const char *const vx_default_date_formats[3] = {"dd/mm/yy", "dddd, dd MMMM yyyy", "dd MMMM yyyy"};
char vx_date_formats[3][vx_date_format_size] = {"dd/mm/yy", "dddd, dd MMMM yyyy", "dd MMMM yyyy"};

// A letter is what folds to A to Z or a to z, so accented letters start runs
// too (and, being no token, vanish).
static bool is_letter(unsigned char c) {
    unsigned char plain = VXPlainTable[c];
    return (plain >= 'A' && plain <= 'Z') || (plain >= 'a' && plain <= 'z');
}

// What a run stands for: a number, its digits and the room it needs, or a
// text-list entry, or nothing.
struct RunOutput {
    unsigned value;
    size_t digits;
    size_t need;
    int name;
};

// Digits of value in decimal, at least width of them (leading zeros); a
// year above 9999 has five.
static size_t digits_of(unsigned value, size_t width) {
    size_t n = value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : value < 10000 ? 4 : 5;
    return n > width ? n : width;
}

static const char two_digits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the digits two at a time from the last ones back, straight into the
// output.
static void put_number(char *out, unsigned value, size_t digits) {
    for (; digits >= 2; digits -= 2, value /= 100)
        memcpy(out + digits - 2, two_digits + 2 * (value % 100), 2);
    if (digits) out[0] = static_cast<char>('0' + value % 10);
}

// No token is longer than four letters, so a long run is simply no token.
static RunOutput run_output(unsigned char letter, size_t length, const VXDate &date) {
    RunOutput out = {0, 0, 0, -1};
    unsigned value = 0;
    size_t width = 0;  // 0: no number
    switch (vx_ascii_lower(letter)) {
        case 'd':
            if (length <= 2) {
                value = date.day;
                width = length;
            }
            if (length == 3) out.name = VXTEXT_DAY_SHORT + vx_weekday(date);
            if (length == 4) out.name = VXTEXT_DAY + vx_weekday(date);
            break;
        case 'm':
            if (length <= 2) {
                value = date.month;
                width = length;
            }
            if (length == 3) out.name = VXTEXT_MONTH_SHORT + date.month - 1;
            if (length == 4) out.name = VXTEXT_MONTH + date.month - 1;
            break;
        case 'y':
            if (length == 2 || length == 4) {
                value = length == 2 ? date.year % 100u : date.year;
                width = length;
            }
            break;
    }
    if (width) {
        out.value = value;
        out.digits = digits_of(value, width);
        // A one-digit token still needs the room of two.
        out.need = out.digits > 2 ? out.digits : 2;
    }
    return out;
}

int32_t VXDateFormat(char *out, uint16_t size, const char *format, VXDate *date) {
    if (!out || size == 0) return 0;
    out[0] = 0;
    if (!date) return 0;
    if (!vx_date_surely_valid(*date)) VXDateValidate(date, vx_year_pivot);
    const unsigned char *p = reinterpret_cast<const unsigned char *>(format ? format : "");
    size_t room = size - 1u, n = 0;
    bool cut = false;
    while (*p && room > 0) {
        unsigned char c = *p;
        if (!is_letter(c)) {
            out[n++] = static_cast<char>(c);
            --room;
            ++p;
            continue;
        }
        size_t length = 1;
        while (p[length] == c) ++length;
        p += length;
        RunOutput run = run_output(c, length, *date);
        size_t written = 0;
        if (run.need) {
            if (run.need > room) {
                cut = true;
                break;
            }
            written = run.digits;
            put_number(out + n, run.value, written);
        } else if (run.name >= 0) {
            if (const VXTextList *names = VXCurrentTextList()) {
                // A name that fits is copied whole (a few bytes: a loop beats
                // strlen and memcpy); only a cut one needs the text list's
                // rules for cutting.
                const char *name = names->text[run.name] ? names->text[run.name] : "";
                while (written < room && name[written]) {
                    out[n + written] = name[written];
                    ++written;
                }
                if (name[written]) {
                    VXTextListEntry(names, static_cast<uint16_t>(run.name), out + n,
                                    static_cast<uint16_t>(room + 1));
                    written = strnlen(out + n, room);
                }
            }
        }
        n += written;
        room -= written;
    }
    out[n] = 0;
    return room > 0 && !cut;
}

void VXDateFormatStyle(char *out, uint16_t style, VXDate *date) {
    int which = style == 2 ? VX_LONG_DATE : style == 3 ? VX_BUILD_DATE : VX_SHORT_DATE;
    VXDateFormat(out, 60, vx_date_formats[which], date);
}
