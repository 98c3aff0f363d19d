// Read-only views of the state that start-up sets up, for a host's
// diagnostics: the log, the data-directory list, the OEM character set.
#include "charset/charset.h"
#include "config/datadir.h"
#include "errors/log.h"
#include "lifecycle/kernel.h"

void VXLogStatus(VXLogInfo *info) {
    if (!info) return;
    vx_copy(info->file, vx_log.name);
    info->options = vx_log.options;
    info->console = vx_log.console;
    info->debugger = vx_log.debugger;
}

const char *VXDataDirEntry(uint16_t n) {
    return n < vx_datadirs.count ? vx_datadirs.entry[n] : nullptr;
}

uint32_t VXCharsetOem(void) { return vx_oem_charset; }
