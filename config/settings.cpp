/*
 * Describes the start-up settings in one table and reads them from the kernel ini through it. A
 * VXSettingId is the index of its row, which gives the key, the kind, the default and the text
 * size. The readers pass that key, with the section named in vx_start.section, to the VXConfig
 * getters; nothing is cached here, so a call looks the key up anew.
 */
#include "config/settings.h"

#include <assert.h>

#include "core/kernel.h"

namespace {

constexpr VXSettingInfo entry(const char *key, uint16_t kind, int32_t number = 0,
                              const char *text = "", uint16_t size = VX_PATH_SIZE,
                              uint16_t continued = 0) {
    return VXSettingInfo{key, kind, size, continued, number, text};
}
constexpr uint16_t BOOL = VXSETTING_BOOL, INT = VXSETTING_INT, TEXT = VXSETTING_TEXT;

// The array's size refuses a row too many but not one too few: the rows behind a gap would be read
// under the wrong id. The null key marks the end for users of VXSettingTable, which returns no
// count.
const VXSettingInfo table[VX_SET_COUNT + 1] = {
    entry("Language", INT, 44),
    entry("DebugDumpOnException", BOOL, 1),
    entry("MiniDumpType", INT),
    entry("LogConsole", BOOL),
    entry("LogDebugger", BOOL),
    entry("LogTimeStamp", BOOL),
    entry("LogMillisecs", BOOL),
    entry("LogThreadId", BOOL),
    entry("ShortDate", TEXT, 0, "", 60),
    entry("LongDate", TEXT, 0, "", 60),
    entry("BuildDate", TEXT, 0, "dd MMMM yyyy", 60),
    entry("HighResTiming", BOOL),
    entry("LogErrors", BOOL),
    entry("BreakOnStart", BOOL),
    entry("BreakOnError", BOOL),
    entry("LogTrace", INT),
    entry("Files", TEXT),
    entry("OemCharacterSet", TEXT, 0, "", 32),
    entry("OemCodePage", INT),
    entry("LogFile", TEXT),
    entry("ProgDir", TEXT),
    entry("HomeDir", TEXT),
    entry("TempDir", TEXT),
    entry("DebugAlloc", BOOL),
    entry("MemAllocator", TEXT, 0, "Plain NoStats", 100),
    entry("MemBlocks", INT, 0, "", 100, 1),
    entry("MemLimit", TEXT, 0, "", 100),
    entry("DataDir", TEXT, 0, "", VX_PATH_SIZE, 1),
    entry("Locale", TEXT, 0, "C", 8),
    entry("LocaleCollation", TEXT, 0, "", 8),
    VXSettingInfo{nullptr, 0, 0, 0, 0, nullptr},
};

}  // namespace

const VXSettingInfo *VXSettingTable(void) { return table; }

int32_t vx_setting_number(VXSettingId id, int32_t def) {
    const VXSettingInfo &s = table[id];
    assert(s.kind != VXSETTING_TEXT);
    return s.kind == VXSETTING_BOOL ? VXConfigGetBool(vx_start.section, s.key, def)
                                    : VXConfigGetInt(vx_start.section, s.key, def);
}

int32_t vx_setting_number(VXSettingId id) { return vx_setting_number(id, table[id].number); }

int vx_setting_text(VXSettingId id, const char *def, char *out, size_t out_size) {
    const VXSettingInfo &s = table[id];
    assert(s.kind == VXSETTING_TEXT && out_size >= s.size);
    (void)out_size;
    // The row's size is the limit, not out_size, so a text is cut alike for every caller: Locale
    // gets 8 bytes even in a larger buffer.
    return VXConfigGetString(vx_start.section, s.key, def, out, s.size);
}

int vx_setting_text(VXSettingId id, char *out, size_t out_size) {
    return vx_setting_text(id, table[id].text, out, out_size);
}
