// The locale file loader: a locale file of any bytes as vxlcl.dat in the
// program directory, loaded by start-up's own locale, searched by tags and
// by every name its index holds, with each collation block read.
// Input: the locale file.
#include "fuzz.h"

static void check_collation(const VXCollation *c) {
    // The sequence table ends with an all-zero entry.
    size_t n = 0;
    for (const VXCollationSeq *s = c->sequences; s && (s->key || s->length); ++s) {
        FUZZ_CHECK(s->length <= 3);
        FUZZ_CHECK(++n < 1 << 20);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vxfuzz::Sandbox::get().write("vxlcl.dat",
                                 std::string_view(reinterpret_cast<const char *>(data), size));
    vxfuzz::Kernel kernel(FUZZ_SETTINGS "ProgDir=Z:\\\nLocale=de\nLocaleCollation=en-GB\n");
    if (const VXLocale *current = VXLocaleCurrent())
        if (current->collation) check_collation(current->collation);

    VXLocaleEntry *entry;
    for (const char *tag : {"de", "en_US", "049", "fr-FR", "", "xx-"}) VXLocaleFind(&entry, tag);

    for (uint16_t n = 0; n < 32; ++n) {
        const VXLocaleEntry *e = VXLocaleIndexEntry(n);
        if (!e) break;
        VXLocaleCodes codes{};
        VXLocaleEntryCodes(e, &codes);
        FUZZ_CHECK(strlen(e->name) < sizeof e->name);
        VXLocaleMatch(e, e->name);
        if (VXLocaleFind(&entry, e->name) == 0 && entry) VXLocaleMatch(entry, codes.language2);
        VXCollation *collation;
        if (VXLocaleLoadCollation(&collation, e) == 0 && collation) {
            check_collation(collation);
            VXMemFree(collation);
        }
    }
    return 0;
}
