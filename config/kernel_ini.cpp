// The kernel ini: one global handle that start-up opens on the ini file it
// has found, with an open count so that nested opens share one text.
#include "config/files.h"
#include "config/ini.h"
#include "core/kernel.h"
#include "vxrt.h"

// Static storage starts it zeroed, so before the first open the count is 0 and the text null, the
// two states that the functions below test for.
static VXIniHandle kernel_ini;

VXIniHandle *VXConfigHandle(void) { return &kernel_ini; }

void vx_config_reset(void) { VXIniClose(&kernel_ini); }

int32_t VXConfigOpen(const char *name) { return vx_config_open_kept(name, nullptr); }

int32_t vx_config_open_kept(const char *name, VXKeptFile *kept) {
    // While the handle is open the name is ignored: the text already loaded is shared. The kept
    // file is closed here because this path never hands it on.
    if (kernel_ini.open_count) {
        if (kept) VXFileClose(kept->file);
        kernel_ini.open_count++;
        return 0;
    }
    return vx_ini_open_kept(&kernel_ini, name, kept);
}

void VXConfigClose(void) {
    // A surplus close returns here, so the count cannot wrap below 0.
    if (!vx_attached || !kernel_ini.open_count) return;
    if (--kernel_ini.open_count == 0) VXIniClose(&kernel_ini);
}

int32_t VXConfigSectionExists(const char *section) {
    // The text is tested first, so a closed handle gives 0 without a search.
    return kernel_ini.text && VXIniFindSection(&kernel_ini, section);
}

int32_t VXConfigGetString(const char *section, const char *key, const char *def, char *out,
                          uint16_t size) {
    return VXIniGetString(&kernel_ini, section, key, def, out, size);
}

int32_t VXConfigGetInt(const char *section, const char *key, int32_t def) {
    return VXIniGetInt(&kernel_ini, section, key, def);
}

int32_t VXConfigGetBool(const char *section, const char *key, int32_t def) {
    return VXIniGetBool(&kernel_ini, section, key, def);
}

int32_t VXConfigNextLine(char *out, uint16_t size) { return VXIniNextLine(&kernel_ini, out, size); }
