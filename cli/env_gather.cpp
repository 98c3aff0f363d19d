// vxrt env: the report gathered from a started kernel: the settings as
// start-up recorded them.
#include <string.h>

#include "cli/cli.h"
#include "cli/env.h"

namespace {

// How start-up came to its ini file and its section, as its record says.
void find_origins(Report *r) {
    const VXStartupRecord *record = r->record;
    const char *hows[] = {"not found", "named", "VXINI", "base name", "vxcommon"};
    const bool found = record->ini_place != VXPLACE_NONE;
    r->ini_how = found && record->ini_how < 5 ? hows[record->ini_how] : "not found";
    r->ini_asked = record->ini_asked;
    // The search asks for the base name and then the common name.
    if (record->ini_how == VXINI_BASE || record->ini_how == VXINI_COMMON)
        r->ini_asked += ".ini, vxcommon.ini";
    const char *places[] = {"",
                            "as named",
                            "program directory",
                            "PATH",
                            "executable's directory",
                            "user's configuration",
                            "system configuration"};
    r->ini_place = record->ini_place < 7 ? places[record->ini_place] : "";
    const char *sections[] = {"program name", "given", "VXINI", "fallback"};
    r->section_how = record->section_how < 4 ? sections[record->section_how] : "fallback";
    r->section_asked = record->section_asked;
}

// Each setting as start-up's record holds it; the "+" lines, which the
// record does not hold, from the kernel ini that start-up kept open.
void read_settings(Report *r) {
    const VXStartupRecord *record = r->record;
    const char *origins[] = {"default", "section", "VXDefault", "option", "environment"};
    const VXSettingInfo *table = VXSettingTable();
    for (uint32_t i = 0; i < record->count; ++i) {
        const VXSettingInfo &setting = table[i];
        const VXSettingValue &value = record->values[i];
        SettingRow row;
        row.setting = &setting;
        row.source = value.origin < 5 ? origins[value.origin] : "default";
        row.found_in = value.found_in;
        if (setting.kind == VXSETTING_TEXT)
            row.text = value.text;
        else
            row.number = value.number;
        const bool from_file =
            value.origin == VXORIGIN_SECTION || value.origin == VXORIGIN_VXDEFAULT;
        if (from_file && setting.continued) {
            std::vector<char> line(setting.size);
            VXConfigGetString(r->state->section, setting.key, "", line.data(), setting.size);
            while (VXConfigNextLine(line.data(), setting.size))
                row.continuation.push_back(line.data());
        }
        r->rows.push_back(row);
    }
}

// A "Locale" or "LocaleCollation" that names no locale of the locale file
// leaves the kernel without a locale: worth a warning.
void check_locale(Report *r) {
    if (!r->locale || r->locale->entry) return;
    for (const SettingRow &row : r->rows) {
        if (strcmp(row.setting->key, "LocaleCollation") != 0 || row.text == "C") continue;
        const char *key = row.source == "default" ? "Locale" : "LocaleCollation";
        r->notes.push_back(std::string(key) + " \"" + row.text +
                           "\" names no locale in the locale file");
    }
}

// The log file as the host's start-up opens it (see VXLogOpen): the
// "LogFile" setting without leading blanks and without a "+", which asks for
// appending, composed with the extension "log" against the current
// directory, since start-up opens it before it reads HomeDir.
void find_log_file(Report *r, const std::string &setting) {
    size_t start = setting.find_first_not_of(' ');
    if (start == std::string::npos || (r->options & VXSTART_NO_LOG_OPEN)) return;
    std::string name = setting.substr(start);
    r->log_append = name[0] == '+';
    if (r->log_append) name.erase(0, 1);
    char cwd[VX_PATH_SIZE], path[VX_PATH_SIZE];
    VXErrorSuppress();  // a missing directory is start-up's to report, not ours
    VXFullPath(cwd, ".", nullptr);
    VXFileMakePath(path, cwd, name.c_str(), "log");
    VXErrorResume();
    r->log_file = path;
}

}  // namespace

// The report of a started kernel: its records, and the "+" lines from the
// kernel ini that start-up kept open; then it is closed as start-up would
// have closed it, before the allocator's statistics are taken.
void gather_report(Report *r, bool close_ini) {
    r->state = VXStartupState();
    r->record = VXStartupSettings();
    r->kernel = VXKernelSettings();
    VXLogStatus(&r->log);
    r->oem_charset = VXCharsetOem();
    r->locale = VXLocaleCurrent();
    find_origins(r);
    for (uint16_t n = 0; const char *dir = VXDataDirEntry(n); ++n) r->data_dirs.push_back(dir);
    for (uint16_t n = 0; const char *text = VXErrorChainText(1, n); ++n) r->errors.push_back(text);
    char place[VX_PATH_SIZE];
    for (uint16_t n = 0; VXCrashDumpPlace(n, place); ++n) r->dump_places.push_back(place);

    VXIniHandle *h = VXConfigHandle();
    read_settings(r);
    check_locale(r);
    if (h->text) r->warnings = check_ini(h, r->state->section);
    for (const SettingRow &row : r->rows)
        if (strcmp(row.setting->key, "LogFile") == 0) find_log_file(r, row.text);
    if (close_ini) VXConfigClose();
    VXMemStatistics(&r->memory);
}
