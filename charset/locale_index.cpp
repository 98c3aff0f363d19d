// VXLocaleFind: the locale index, read from the locale file on first use
// and kept until VXLocaleShutdown, the search of it by tag and a host's
// views of its entries.
#include <string.h>

#include "charset/locale.h"
#include "core/kernel.h"
#include "core/lock.h"

VXLocaleTables vx_locale_tables;

namespace {

// Telephone country codes that stand for a tag.
const struct {
    // Compared whole, so leading zeros count: 044 becomes en-gb, while 44 is left as it is.
    const char *code;
    const char *tag;
} aliases[] = {
    {"044", "en-gb"}, {"001", "en-us"}, {"031", "nl"}, {"033", "fr"}, {"034", "es"},
    {"039", "it"},    {"045", "da"},    {"046", "sv"}, {"047", "no"}, {"049", "de"},
    {"351", "pt"},    {"354", "is"},    {"358", "fi"},
};

// Size 0 gives null with *rc unchanged, so an empty table is no error. After a failed read the
// block is still returned, for the caller to free.
void *alloc_read(VXFile file, const char *path, uint32_t size, uint64_t *taken, int32_t *rc) {
    if (size == 0) return nullptr;
    void *block = VXMemAlloc(0, size);
    if (!block)
        *rc = VXERR_OUT_OF_MEMORY;
    else
        *rc = vx_locale_read(file, path, block, size, taken);
    return block;
}

// Reads the three tables after the header; on failure the caller frees
// whatever of them exists.
int32_t read_tables(VXFile file, const char *path, const unsigned char *header, uint64_t *taken) {
    VXLocaleTables &t = vx_locale_tables;
    const uint16_t languages = vx_le16(header + 14);
    const uint16_t countries = vx_le16(header + 16);
    const uint16_t locales = vx_le16(header + 18);
    int32_t rc = 0;
    // Each table goes straight into vx_locale_tables, so that load_index can free a partial set
    // through vx_locale_tables_free.
    t.language_count = languages;
    t.languages = static_cast<VXLanguageRecord *>(alloc_read(
        file, path, languages * static_cast<uint32_t>(sizeof(VXLanguageRecord)), taken, &rc));
    if (rc) return rc;
    t.country_count = countries;
    t.countries = static_cast<VXCountryRecord *>(alloc_read(
        file, path, countries * static_cast<uint32_t>(sizeof(VXCountryRecord)), taken, &rc));
    if (rc) return rc;

    auto *records = static_cast<unsigned char *>(
        alloc_read(file, path, locales * VX_LOCALE_RECORD_SIZE, taken, &rc));
    if (rc == 0) {
        // The extra entry is the end marker. It makes the index non-null even for a file with no
        // locales, so such a file is not read again at the next search.
        t.index = static_cast<VXLocaleEntry *>(
            VXMemAlloc(0, (locales + 1u) * static_cast<uint32_t>(sizeof(VXLocaleEntry))));
        if (!t.index) rc = VXERR_OUT_OF_MEMORY;
    }
    for (uint32_t i = 0; rc == 0 && i < locales; ++i) {
        const unsigned char *r = records + i * VX_LOCALE_RECORD_SIZE;
        VXLocaleEntry &e = t.index[i];
        e.language = vx_le16(r);
        e.country = vx_le16(r + 2);
        e.offset = vx_le32(r + 4);
        vx_copy(e.name, reinterpret_cast<const char *>(r + 8), sizeof e.name);
        // An entry must name records that the file holds.
        if (e.language >= languages || e.country >= countries)
            rc = VXErrorRaise(VXERR_INVALID_LOCALE, path, VXERR_ORIGIN);
    }
    // 0xFFFF cannot be a real entry's language: the count is at most 0xFFFF, and the check above
    // demands a language below it.
    if (rc == 0) t.index[locales] = VXLocaleEntry{0xFFFF, 0xFFFF, "", 0xFFFFFFFFu};
    if (records) VXMemFree(records);
    return rc;
}

// Runs with vx_locale_lock held by VXLocaleFind. A failure frees the tables read so far, so the
// index stays null and the next search tries the file again.
int32_t load_index(void) {
    char path[VX_PATH_SIZE];
    VXFile file;
    if (int32_t rc = vx_locale_open(path, &file)) return rc;
    unsigned char header[VX_LOCALE_HEADER_SIZE];
    // Runs on through the header and the tables: at 24 after the header, it tells each later read
    // how much of the file has gone before.
    uint64_t taken = 0;
    int32_t rc = vx_locale_read(file, path, header, sizeof header, &taken);
    if (rc == 0 && !vx_locale_mark(header))
        rc = VXErrorRaise(VXERR_INVALID_LOCALE, path, VXERR_ORIGIN);
    if (rc == 0) rc = read_tables(file, path, header, &taken);
    VXFileClose(file);
    if (rc) vx_locale_tables_free();
    return rc;
}

}  // namespace

void vx_locale_tables_free(void) {
    VXLocaleTables &t = vx_locale_tables;
    if (t.index) VXMemFree(t.index);
    if (t.countries) VXMemFree(t.countries);
    if (t.languages) VXMemFree(t.languages);
    t = VXLocaleTables{};
}

// An unknown tag is no error: the result is 0 with *entry null. A found entry points into the
// index and lasts until VXLocaleShutdown frees it.
int32_t VXLocaleFind(VXLocaleEntry **entry, const char *tag) {
    *entry = nullptr;
    char wanted[8];
    vx_copy(wanted, tag);
    for (const auto &a : aliases)
        if (strcmp(wanted, a.code) == 0) vx_copy(wanted, a.tag);

    // Loading may raise errors, whose texts are looked up under the start-up
    // lock; taking it first keeps the lock order.
    VXLockGuard startup(vx_startup_lock);
    VXLockGuard guard(vx_locale_lock);
    if (!vx_locale_tables.index)
        if (int32_t rc = load_index()) return rc;
    for (VXLocaleEntry *e = vx_locale_tables.index; e->language != 0xFFFF; ++e) {
        if (VXLocaleMatch(e, wanted)) {
            *entry = e;
            break;
        }
    }
    return 0;
}

// Counts up from the start, so an n past the last entry meets the marker and gives null. It does
// not load the index.
const VXLocaleEntry *VXLocaleIndexEntry(uint16_t n) {
    VXLockGuard guard(vx_locale_lock);
    const VXLocaleEntry *e = vx_locale_tables.index;
    for (uint16_t i = 0; e && e->language != 0xFFFF; ++i, ++e)
        if (i == n) return e;
    return nullptr;
}

int32_t VXLocaleEntryCodes(const VXLocaleEntry *entry, VXLocaleCodes *codes) {
    VXLockGuard guard(vx_locale_lock);
    const VXLocaleTables &t = vx_locale_tables;
    // The end marker fails here too, as its 0xFFFF is never below a 16-bit count.
    if (!entry || !codes || !t.index || entry->language >= t.language_count ||
        entry->country >= t.country_count)
        return 0;
    const VXLanguageRecord &language = t.languages[entry->language];
    const VXCountryRecord &country = t.countries[entry->country];
    *codes = VXLocaleCodes{};
    // The records hold their codes without a NUL, so fixed lengths are copied.
    memcpy(codes->language2, language.code2, 2);
    memcpy(codes->language3, language.code3, 3);
    memcpy(codes->country2, country.code2, 2);
    memcpy(codes->country3, country.code3, 3);
    return 1;
}
