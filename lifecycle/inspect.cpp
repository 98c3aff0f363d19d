// Read-only views of the state that start-up sets up, for a host's
// diagnostics: the log, the data-directory list, the OEM character set and
// the locale.
#include <string.h>

#include "charset/charset.h"
#include "charset/locale.h"
#include "config/datadir.h"
#include "core/kernel.h"
#include "core/lock.h"
#include "errors/log.h"

void VXLogStatus(VXLogInfo *info) {
    if (!info) return;
    {
        // VXLogOpen writes the name in place under the log lock.
        VXLockGuard guard(vx_log_lock);
        vx_copy(info->file, vx_log.name);
    }
    info->options = vx_log.options;
    info->console = vx_log.console;
    info->debugger = vx_log.debugger;
}

const char *VXDataDirEntry(uint16_t n) {
    return n < vx_datadirs.count ? vx_datadirs.entry[n] : nullptr;
}

uint32_t VXCharsetOem(void) { return vx_oem_charset; }

const VXLocale *VXLocaleCurrent(void) { return vx_locale_current; }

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
    if (!entry || !codes || !t.index || entry->language >= t.language_count ||
        entry->country >= t.country_count)
        return 0;
    const VXLanguageRecord &language = t.languages[entry->language];
    const VXCountryRecord &country = t.countries[entry->country];
    *codes = VXLocaleCodes{};
    memcpy(codes->language2, language.code2, 2);
    memcpy(codes->language3, language.code3, 3);
    memcpy(codes->country2, country.code2, 2);
    memcpy(codes->country3, country.code3, 3);
    return 1;
}
