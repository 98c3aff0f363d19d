// Formatting a date through a format string.  A run of one letter repeated
// is a token when it is one of d, dd, ddd, dddd, m, mm, mmm, mmmm, yy, yyyy
// (in any case): day, month and year as numbers or names in the current
// language.  Other runs of letters vanish; other characters are copied.
#include <string.h>

#include "core/text.h"
#include "lifecycle/vxrt.h"
#include "time/date.h"

const char *const vx_default_date_formats[3] = {"dd/mm/yy", "dddd, dd MMMM yyyy", "dd MMMM yyyy"};
char vx_date_formats[3][vx_date_format_size] = {"dd/mm/yy", "dddd, dd MMMM yyyy", "dd MMMM yyyy"};

// A letter is what folds to A to Z or a to z, so accented letters start runs
// too (and, being no token, vanish).
static bool is_letter(unsigned char c) {
    unsigned char plain = VXPlainTable[c];
    return (plain >= 'A' && plain <= 'Z') || (plain >= 'a' && plain <= 'z');
}

// What a run stands for: a number and the room it needs, or a text-list
// entry, or nothing.
struct RunOutput {
    char number[8];
    size_t length;  // digits in number
    size_t need;
    int name;
};

// value in decimal, at least width digits with leading zeros; returns the
// number of digits (a year above 9999 is five digits wide).
static size_t put_number(char *out, unsigned value, size_t width) {
    char digits[8];
    size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    while (n < width) digits[n++] = '0';
    for (size_t i = 0; i < n; i++) out[i] = digits[n - 1 - i];
    return n;
}

// No token is longer than four letters, so a long run is simply no token.
static RunOutput run_output(unsigned char letter, size_t length, const VXDate &date) {
    RunOutput out = {{0}, 0, 0, -1};
    unsigned value = 0;
    size_t width = 0;  // 0: no number
    switch (vx_ascii_lower(letter)) {
        case 'd':
            if (length <= 2) {
                value = date.day;
                width = length;
            }
            if (length == 3) out.name = VXTEXT_DAY_SHORT + VXDateWeekday(&date);
            if (length == 4) out.name = VXTEXT_DAY + VXDateWeekday(&date);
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
        out.length = put_number(out.number, value, width);
        // A one-digit token still needs the room of two.
        out.need = out.length > 2 ? out.length : 2;
    }
    return out;
}

int32_t VXDateFormat(char *out, uint16_t size, const char *format, VXDate *date) {
    if (!out || size == 0) return 0;
    out[0] = 0;
    if (!date) return 0;
    VXDateValidate(date, vx_year_pivot);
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
            written = run.length;
            memcpy(out + n, run.number, written);
        } else if (run.name >= 0) {
            if (const VXTextList *names = VXCurrentTextList()) {
                // A name that fits is copied whole; only a cut one needs the
                // text list's rules for cutting.
                const char *name = names->text[run.name] ? names->text[run.name] : "";
                written = strlen(name);
                if (written <= room) {
                    memcpy(out + n, name, written);
                } else {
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
