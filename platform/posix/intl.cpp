// The "Intl" profile strings on Linux.  "sShortDate" is the date format of
// the LC_TIME locale that the environment names (LC_ALL, else LC_TIME, else
// LANG), as nl_langinfo gives it, written in the kernel's date tokens.  The C
// and POSIX locales have none, nor has a locale that is not installed or
// whose format has no token form.  Linux has no long date format, so
// "sLongDate" has no value either.
#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>

#include "core/text.h"
#include "platform/clock.h"
#include "platform/seam.h"

struct Conversion {
    char letter;
    const char *tokens;
};

static const Conversion conversions[] = {
    {'d', "dd"},       {'e', "d"},          {'m', "mm"},   {'y', "yy"},  {'Y', "yyyy"},
    {'b', "mmm"},      {'h', "mmm"},        {'B', "mmmm"}, {'a', "ddd"}, {'A', "dddd"},
    {'D', "mm/dd/yy"}, {'F', "yyyy-mm-dd"}, {'%', "%"},
};

// The same with the "-" flag, which drops the padding.
static const Conversion unpadded[] = {{'d', "d"}, {'e', "d"}, {'m', "m"}};

template <size_t N>
static const char *tokens_for(const Conversion (&table)[N], char letter) {
    for (const Conversion &c : table) {
        if (c.letter == letter) return c.tokens;
    }
    return nullptr;
}

static bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

int plat_date_format_tokens(const char *posix, char *out, size_t size) {
    if (size == 0) return 0;
    size_t n = 0;
    for (const char *p = posix; *p; ++p) {
        char literal[2] = {*p, 0};
        const char *piece = literal;
        if (*p == '%') {
            bool plain = p[1] == '-';
            if (plain) ++p;
            piece = p[1] ? (plain ? tokens_for(unpadded, p[1]) : tokens_for(conversions, p[1]))
                         : nullptr;
            if (!piece) break;
            ++p;
        } else if (*p < 0x20 || *p > 0x7E || is_ascii_letter(*p)) {
            break;  // a letter would read as a token; other bytes are no ASCII
        }
        size_t len = strlen(piece);
        // Two runs of the same letter side by side would merge into one.
        bool merges = n > 0 && out[n - 1] == piece[0] && is_ascii_letter(piece[0]);
        if (merges || n + len >= size) break;
        memcpy(out + n, piece, len);
        n += len;
        if (!p[1]) {
            out[n] = 0;
            return 1;
        }
    }
    out[0] = 0;
    return 0;
}

static const char *const locale_variables[] = {"LC_ALL", "LC_TIME", "LANG"};

static const char *time_locale_name(void) {
    for (const char *variable : locale_variables) {
        const char *value = getenv(variable);
        if (value && *value) return value;
    }
    return nullptr;
}

static bool is_c_locale(const char *name) {
    return strcmp(name, "C") == 0 || strcmp(name, "POSIX") == 0 || strncmp(name, "C.", 2) == 0;
}

static int copy_value(char *out, size_t size, const char *value) {
    size_t n = strnlen(value, size - 1);
    memcpy(out, value, n);
    out[n] = 0;
    return n > 0;
}

int plat_intl_string(const char *key, char *out, size_t size) {
    if (size == 0) return 0;
    if (const char *fixed = seam_intl_override(key)) return copy_value(out, size, fixed);
    out[0] = 0;
    if (vx_ascii_casecmp(key, "sShortDate") != 0) return 0;
    const char *name = time_locale_name();
    if (!name || is_c_locale(name)) return 0;
    locale_t locale = newlocale(LC_TIME_MASK, name, nullptr);
    if (!locale) return 0;
    int found = plat_date_format_tokens(nl_langinfo_l(D_FMT, locale), out, size);
    freelocale(locale);
    return found;
}
