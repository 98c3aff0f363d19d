// The error dialog: an error text with OK and, when errors have been
// recorded, a details button that lists them (the newest chain or all).  The
// platform lays it out and runs it; the kernel gives the texts and the list.
#include "core/kernel.h"
#include "core/lock.h"
#include "platform/ui.h"
#include "report/error_log.h"
#include "vxrt.h"

namespace {

// Records the kernel's error log holds; the caller holds the list lock.
uint16_t held_records(void) { return vx_error_log.mode ? vx_error_log_count(&vx_error_log) : 0; }

// Read under the error-log list lock, so that threads raising meanwhile
// wait and the rows stay consistent with the count.
int fill_list(void *list, PlatAddRow add_row, int all) {
    VXLockGuard guard(vx_errlist_lock);
    const uint16_t mode = all ? 1 : 0;
    uint16_t rows = 0;
    while (const char *text = VXErrorChainText(mode, rows)) {
        add_row(list, text);
        ++rows;
    }
    return rows == held_records();
}

}  // namespace

int32_t VXErrorDialog(const char *text, int32_t offer_details) {
    const VXTextList *list = VXCurrentTextList();
    if (!list) return 0;
    uint16_t records;
    {
        VXLockGuard guard(vx_errlist_lock);
        records = held_records();
    }
    char ok[40], details[40], show_all[40];
    PlatErrorDialog dialog = {
        vx_start.title,
        text ? text : "",
        VXTextListEntry(list, VXTEXT_OK, ok, sizeof ok),
        offer_details && records ? VXTextListEntry(list, VXTEXT_DETAILS, details, sizeof details)
                                 : nullptr,
        VXTextListEntry(list, VXTEXT_SHOW_ALL, show_all, sizeof show_all),
        fill_list,
    };
    return plat_error_dialog(&dialog);
}
