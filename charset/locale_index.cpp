// VXLocaleFind: the locale index, read from the locale file on first use
// and kept until VXLocaleShutdown, and the search of it by tag.
#include <string.h>

#include "charset/locale.h"
#include "core/kernel.h"
#include "core/lock.h"

VXLocaleTables vx_locale_tables;

namespace {

// Telephone country codes that stand for a tag.
const struct {
    const char *code;
    const char *tag;
} aliases[] = {
    {"044", "en-gb"}, {"001", "en-us"}, {"031", "nl"}, {"033", "fr"}, {"034", "es"},
    {"039", "it"},    {"045", "da"},    {"046", "sv"}, {"047", "no"}, {"049", "de"},
    {"351", "pt"},    {"354", "is"},    {"358", "fi"},
};

void *alloc_read(VXFile file, const char *path, uint32_t size, uint64_t *taken, int32_t *rc) {
    if (size == 0) return nullptr;
    void *block = VXMemAlloc(0, size);
    if (!block)
        *rc = -1001;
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
        t.index = static_cast<VXLocaleEntry *>(
            VXMemAlloc(0, (locales + 1u) * static_cast<uint32_t>(sizeof(VXLocaleEntry))));
        if (!t.index) rc = -1001;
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
            rc = VXErrorRaise(-1075, path, VXERR_ORIGIN);
    }
    if (rc == 0) t.index[locales] = VXLocaleEntry{0xFFFF, 0xFFFF, "", 0xFFFFFFFFu};
    if (records) VXMemFree(records);
    return rc;
}

int32_t load_index(void) {
    char path[VX_PATH_SIZE];
    VXFile file;
    if (int32_t rc = vx_locale_open(path, &file)) return rc;
    unsigned char header[VX_LOCALE_HEADER_SIZE];
    uint64_t taken = 0;
    int32_t rc = vx_locale_read(file, path, header, sizeof header, &taken);
    if (rc == 0 && !vx_locale_mark(header)) rc = VXErrorRaise(-1075, path, VXERR_ORIGIN);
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
