// The kernel's locale: set up at start-up from "Locale" and
// "LocaleCollation", kept in the locale list, released at shutdown.
#include "charset/locale.h"

#include <string.h>

#include "charset/charset.h"
#include "config/settings.h"
#include "core/kernel.h"
#include "core/lock.h"

VXLock vx_locale_lock;

VXLocale *vx_locales;
VXLocale *vx_locale_current;
uint32_t vx_locale_charset;

// Links a filled record in at the head of the list. On null nothing was linked, and the collation
// still belongs to the caller.
VXLocale *VXLocaleAdd(uint32_t kind, VXLocaleEntry *entry, VXCollation *collation) {
    auto *locale = static_cast<VXLocale *>(VXMemAlloc(0, sizeof(VXLocale)));
    if (!locale) return nullptr;
    locale->kind = kind;
    locale->entry = entry;
    locale->collation = collation;
    VXLockGuard guard(vx_locale_lock);
    locale->next = vx_locales;
    vx_locales = locale;
    return locale;
}

// A failed look-up or load still yields a current locale, one without entry or collation, for
// which VXLocaleCompare falls back to strcmp; the error is returned all the same.
int32_t VXLocaleSetup(void) {
    char locale[8];
    char collation_tag[8];
    vx_setting_text(VX_SET_LOCALE, locale, sizeof locale);
    vx_setting_text(VX_SET_LOCALE_COLLATION, locale, collation_tag, sizeof collation_tag);

    int32_t rc = 0;
    VXLocaleEntry *entry = nullptr;
    VXCollation *collation = nullptr;
    // For "C" no locale is looked up, and both pointers stay null.
    if (strcmp(collation_tag, "C") != 0) {
        rc = VXLocaleFind(&entry, collation_tag);
        if (rc == 0 && entry) rc = VXLocaleLoadCollation(&collation, entry);
        if (rc != 0) entry = nullptr;
    }
    VXLocale *record = VXLocaleAdd(VXLOCALE_OWNS_COLLATION, entry, collation);
    if (!record) {
        if (collation) VXMemFree(collation);
        return VXERR_OUT_OF_MEMORY;
    }
    vx_locale_current = record;
    vx_locale_charset = vx_oem_charset;
    return rc;
}

const VXLocale *VXLocaleCurrent(void) { return vx_locale_current; }

void VXLocaleShutdown(void) {
    VXLockGuard guard(vx_locale_lock);
    for (VXLocale *locale = vx_locales; locale;) {
        // Read first, because the record is freed before the loop moves on.
        VXLocale *next = locale->next;
        // The entry lies in the index, which vx_locale_tables_free releases below, so it is not
        // freed here.
        locale->entry = nullptr;
        if ((locale->kind & VXLOCALE_OWNS_COLLATION) && locale->collation)
            VXMemFree(locale->collation);
        VXMemFree(locale);
        locale = next;
    }
    vx_locales = nullptr;
    vx_locale_current = nullptr;
    vx_locale_tables_free();
}
