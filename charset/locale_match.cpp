// VXLocaleMatch: whether a tag such as en, eng, en-gb, EN_GB or eng-GBR
// names a locale index entry.  Codes have two or three letters and compare
// without regard to case and accents.
#include <string.h>

#include "charset/locale.h"

namespace {

// The length of the code that opens text: its three-letter form, else its
// two-letter form, else 0.  The tag must hold every character compared, so
// a code padded with NULs never matches a shorter tag.
size_t code_length(const char *text, const char *code2, const char *code3) {
    if (strnlen(text, 3) == 3 && VXFoldCompare(text, code3, 3) == 0) return 3;
    if (strnlen(text, 2) == 2 && VXFoldCompare(text, code2, 2) == 0) return 2;
    return 0;
}

}  // namespace

int32_t VXLocaleMatch(const VXLocaleEntry *entry, const char *tag) {
    const VXLocaleTables &t = vx_locale_tables;
    if (!entry || !tag || entry->language >= t.language_count) return 0;
    const VXLanguageRecord &language = t.languages[entry->language];
    size_t n = code_length(tag, language.code2, language.code3);
    if (n == 0) return 0;
    tag += n;
    if (*tag == 0) return 1;
    if (*tag != '-' && *tag != '_') return 0;
    ++tag;
    if (entry->country >= t.country_count) return 0;
    const VXCountryRecord &country = t.countries[entry->country];
    n = code_length(tag, country.code2, country.code3);
    return n != 0 && tag[n] == 0;
}
