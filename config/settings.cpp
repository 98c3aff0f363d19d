// The table of the settings start-up reads and the record of what it read.
#include "config/settings.h"

#include <assert.h>

#include "config/ini.h"
#include "core/kernel.h"

namespace {

// The parameters put the part before the kind and let trailing fields default, while the aggregate
// lists them in its own order. So entry("Language", MESSAGES, INT, 44) becomes {"Language", INT,
// VX_PATH_SIZE, 0, MESSAGES, 44, ""}.
constexpr VXSettingInfo entry(const char *key, uint16_t part, uint16_t kind, int32_t number = 0,
                              const char *text = "", uint16_t size = VX_PATH_SIZE,
                              uint16_t continued = 0) {
    return VXSettingInfo{key, kind, size, continued, part, number, text};
}
constexpr uint16_t BOOL = VXSETTING_BOOL, INT = VXSETTING_INT, TEXT = VXSETTING_TEXT;
constexpr uint16_t MESSAGES = VXPART_MESSAGES, CRASH = VXPART_CRASH, LOG = VXPART_LOG,
                   TIME = VXPART_TIME, ERRORS = VXPART_ERRORS, STARTUP = VXPART_STARTUP,
                   DIRS = VXPART_DIRS, CHARSET = VXPART_CHARSET, MEMORY = VXPART_MEMORY,
                   LOCALE = VXPART_LOCALE;

// Indexed by VXSettingId, so a row must stand at its enumerator's position: a swapped pair
// compiles, yet each id would then read the other's key. The extra last row has a null key, which
// marks the end for a reader that walks the table without the count.
const VXSettingInfo table[VX_SET_COUNT + 1] = {
    entry("Language", MESSAGES, INT, 44),
    entry("DebugDumpOnException", CRASH, BOOL, 1),
    entry("MiniDumpType", CRASH, INT),
    entry("LogConsole", LOG, BOOL),
    entry("LogDebugger", LOG, BOOL),
    entry("LogTimeStamp", LOG, BOOL),
    entry("LogMillisecs", LOG, BOOL),
    entry("LogThreadId", LOG, BOOL),
    entry("ShortDate", TIME, TEXT, 0, "", 60),
    entry("LongDate", TIME, TEXT, 0, "", 60),
    entry("BuildDate", TIME, TEXT, 0, "dd MMMM yyyy", 60),
    entry("HighResTiming", TIME, BOOL),
    entry("LogErrors", ERRORS, BOOL),
    entry("BreakOnStart", STARTUP, BOOL),
    entry("BreakOnError", ERRORS, BOOL),
    entry("LogTrace", DIRS, INT),
    entry("Files", STARTUP, TEXT),
    entry("OemCharacterSet", CHARSET, TEXT, 0, "", 32),
    entry("OemCodePage", CHARSET, INT),
    entry("LogFile", LOG, TEXT),
    entry("ProgDir", DIRS, TEXT),
    entry("HomeDir", DIRS, TEXT),
    entry("TempDir", DIRS, TEXT),
    entry("DebugAlloc", MEMORY, BOOL),
    entry("MemAllocator", MEMORY, TEXT, 0, "Plain NoStats", 100),
    entry("MemBlocks", MEMORY, INT, 0, "", 100, 1),
    entry("MemLimit", MEMORY, TEXT, 0, "", 100),
    entry("DataDir", DIRS, TEXT, 0, "", VX_PATH_SIZE, 1),
    entry("Locale", LOCALE, TEXT, 0, "C", 8),
    entry("LocaleCollation", LOCALE, TEXT, 0, "", 8),
    VXSettingInfo{nullptr, 0, 0, 0, 0, 0, nullptr},
};

// What the outermost start-up read; `taken` marks the settings read so far.
VXSettingValue values[VX_SET_COUNT];
bool taken[VX_SET_COUNT];
// The last member points at the values array, so the readers fill the record by writing
// values[id].
VXStartupRecord record = {0, 0, 0, "", "", 0, "", 0, values};

// Looks the setting up in the kernel ini and records where its value comes
// from; the value's line, or null for the default.
const char *look_up(VXSettingId id) {
    VXSettingValue &v = values[id];
    VXIniHandle *ini = VXConfigHandle();
    bool fallback;
    const char *line = vx_ini_lookup(ini, vx_start.section, table[id].key, &fallback);
    // Set even when no line was found, so vx_settings_record_end does not read the setting again
    // and overwrite a value that vx_setting_decided stored after the failed lookup.
    taken[id] = true;
    v.origin = !line ? VXORIGIN_DEFAULT : fallback ? VXORIGIN_VXDEFAULT : VXORIGIN_SECTION;
    v.found_in[0] = 0;
    if (line) {
        size_t n = static_cast<size_t>(ini->header_end - ini->section);
        // The size given to vx_copy counts the NUL: a section text of 8 characters is copied with
        // size 9, and one too long for found_in is cut to fit.
        vx_copy(v.found_in, ini->section, n + 1 < sizeof v.found_in ? n + 1 : sizeof v.found_in);
    }
    return line;
}

}  // namespace

const VXSettingInfo *VXSettingTable(void) { return table; }

const VXStartupRecord *VXStartupSettings(void) { return &record; }

void vx_settings_record_begin(void) {
    // Resets recorded to 0 and attaches the values array again, which the loop below then clears.
    record = VXStartupRecord{0, VXINI_NONE, VXPLACE_NONE, "", "", 0, "", 0, values};
    for (size_t i = 0; i < VX_SET_COUNT; ++i) {
        values[i] = VXSettingValue{};
        taken[i] = false;
    }
}

VXStartupRecord *vx_settings_record(void) { return &record; }

void vx_settings_record_end(void) {
    // Ascending order matters: VX_SET_LOCALE comes before VX_SET_LOCALE_COLLATION, so the locale's
    // text is already in values when the collation takes it as its default.
    for (uint16_t i = 0; i < VX_SET_COUNT; ++i) {
        auto id = static_cast<VXSettingId>(i);
        if (taken[id]) continue;
        if (table[id].kind != VXSETTING_TEXT) {
            vx_setting_number(id);
        } else {
            char text[VX_PATH_SIZE];
            // The one default of a setting that may be left unread which
            // depends on another.
            const char *def =
                id == VX_SET_LOCALE_COLLATION ? values[VX_SET_LOCALE].text : table[id].text;
            vx_setting_text(id, def, text, sizeof text);
        }
    }
    record.count = VX_SET_COUNT;
    record.recorded = 1;
}

const VXSettingValue &vx_setting_value(VXSettingId id) { return values[id]; }

// Leaves `taken` alone, so the setting must have been looked up before; otherwise
// vx_settings_record_end would read it and replace what is stored here. A null text is recorded as
// empty, and found_in is cleared because no ini section supplied the value.
void vx_setting_decided(VXSettingId id, uint32_t origin, int32_t number, const char *text) {
    VXSettingValue &v = values[id];
    v.origin = origin;
    v.number = number;
    vx_copy(v.text, text ? text : "", table[id].size);
    v.found_in[0] = 0;
}

// `def` stands in only for a missing key; a line that is present goes through the parser for its
// kind, whatever it holds. With no Language line, the one-argument overload returns and records
// 44.
int32_t vx_setting_number(VXSettingId id, int32_t def) {
    const VXSettingInfo &s = table[id];
    assert(s.kind != VXSETTING_TEXT);
    const char *line = look_up(id);
    int32_t n = !line                      ? def
                : s.kind == VXSETTING_BOOL ? VXIsTrue(line)
                                           : VXParseNumber(line, nullptr);
    values[id].number = n;
    return n;
}

int32_t vx_setting_number(VXSettingId id) { return vx_setting_number(id, table[id].number); }

// `def` may be `out` itself, when the caller has already put the default there; the copy is then
// skipped, since source and destination would overlap. A null `def` gives an empty text.
int vx_setting_text(VXSettingId id, const char *def, char *out, size_t out_size) {
    const VXSettingInfo &s = table[id];
    // The copies below are bounded by s.size, not out_size, so the buffer must be that large even
    // where assert is compiled out.
    assert(s.kind == VXSETTING_TEXT && out_size >= s.size);
    (void)out_size;
    const char *line = look_up(id);
    if (line)
        vx_ini_copy_line(out, line, s.size);
    else if (def != out)
        vx_copy(out, def ? def : "", s.size);
    // Copied from `out` rather than from the line or the default, so the record matches what the
    // caller received, up to the table's size.
    vx_copy(values[id].text, out, s.size);
    return line != nullptr;
}

int vx_setting_text(VXSettingId id, char *out, size_t out_size) {
    return vx_setting_text(id, table[id].text, out, out_size);
}
