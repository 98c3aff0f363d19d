// vxrt env: the report gathered from a started kernel, and the settings as
// start-up reads them.
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "cli/cli.h"
#include "cli/env.h"

namespace {

// VXINI as start-up reads it: "file[,section[,ignored]]".
void split_vxini(std::string *file, std::string *section) {
    const char *value = getenv("VXINI");
    if (!value) return;
    std::string v = value;
    size_t comma = v.find(',');
    *file = v.substr(0, comma).substr(0, 255);
    if (comma == std::string::npos) return;
    size_t second = v.find(',', comma + 1);
    *section = v.substr(comma + 1, second == std::string::npos ? second : second - comma - 1);
    *section = section->substr(0, 79);
}

// How start-up came to its ini file and its section, told from the same
// inputs it had: the ini search runs in a fixed order (see VXStartup).
void find_origins(Report *r, const char *ini, const char *section_spec) {
    const VXStartState *s = r->state;
    std::string vxini_file, vxini_section;
    bool vxini_used = !(ini && *ini) && !(s->options & VXSTART_PROGDIR_INI);
    if (vxini_used) split_vxini(&vxini_file, &vxini_section);

    if (ini && *ini) {
        r->ini_how = "named";
        r->ini_asked = std::string(ini).substr(0, 255);
    } else if (!vxini_file.empty()) {
        r->ini_how = "VXINI";
        r->ini_asked = vxini_file;
    } else {
        r->ini_how = "search";
        r->ini_asked = std::string(s->ini_base) + ".ini, vxcommon.ini";
        if (s->ini_found) {
            const char *file = strrchr(s->ini_path, '\\');
            file = file ? file + 1 : s->ini_path;
            std::string base = std::string(s->ini_base) + ".ini";
            r->ini_how = strcasecmp(file, base.c_str()) == 0 ? "base name" : "vxcommon";
        }
    }
    if (!s->ini_found) r->ini_how = "not found";

    // An empty section spec (or one that starts with a comma) leaves the
    // section to VXINI and the program name, as no spec does.
    std::string asked = section_spec ? section_spec : "";
    asked = asked.substr(0, asked.find(','));
    if (!asked.empty()) {
        r->section_how = "given";
    } else if (!vxini_section.empty()) {
        r->section_how = "VXINI";
        asked = vxini_section;
    } else {
        r->section_how = "program name";
        asked = s->program;
    }
    r->section_asked = asked.substr(0, 79);
    if (r->section_asked != s->section) r->section_how = "fallback";
}

// Where the kernel's lookup finds a key: the settings section, else the
// section "VXDefault".  Leaves the section it found current.
bool locate(VXIniHandle *h, const char *section, const char *key, SettingRow *row) {
    const char *sections[] = {section, "VXDefault"};
    for (const char *name : sections) {
        if (name != section && strcasecmp(section, "VXDefault") == 0) break;
        if (VXIniFindSection(h, name) && VXIniFindKey(h, key)) {
            row->source = name == section ? "section" : "VXDefault";
            row->found_in.assign(h->section, h->header_end);
            return true;
        }
    }
    return false;
}

// Each setting as start-up reads it: the kernel's getters on the same file
// and section, with start-up's defaults.
void read_settings(Report *r, VXIniHandle *h) {
    const VXStartState *s = r->state;
    const char *section = s->section;
    bool log_errors = VXIniGetBool(h, section, "LogErrors", 0);
    // The kernel's table gives the keys in start-up's order, their kinds,
    // defaults and buffer sizes; the defaults that depend on the start-up
    // follow here.
    for (const VXSettingInfo *entry = VXSettingTable(); entry->key; ++entry) {
        const VXSettingInfo &setting = *entry;
        SettingRow row;
        row.setting = &setting;
        const char *key = setting.key;
        long long def = setting.number;
        std::string def_text = setting.text;
        if (strcmp(key, "MiniDumpType") == 0) def = r->kernel->dump_type;
        if (strcmp(key, "LogConsole") == 0) def = (s->options & VXSTART_CONSOLE_DEFAULT) != 0;
        if (strcmp(key, "LogFile") == 0 && log_errors) def_text = "vxerrors";
        // Without the key, ProgDir is the directory of the library's own file.
        if (strcmp(key, "ProgDir") == 0 || strcmp(key, "DataDir") == 0) def_text = s->prog_dir;
        if (strcmp(key, "LocaleCollation") == 0) def_text = r->rows.back().text;  // "Locale"
        // Without the key, TempDir is what the system names (TEMP, TMPDIR, /tmp).
        if (strcmp(key, "TempDir") == 0) def_text = s->temp_dir;

        bool found = h->text && locate(h, section, key, &row);
        if (setting.kind == VXSETTING_BOOL)
            row.number = VXIniGetBool(h, section, key, static_cast<int32_t>(def));
        if (setting.kind == VXSETTING_INT)
            row.number = VXIniGetInt(h, section, key, static_cast<int32_t>(def));
        if (setting.kind == VXSETTING_TEXT) {
            std::vector<char> text(setting.size);
            VXIniGetString(h, section, key, def_text.c_str(), text.data(), setting.size);
            row.text = text.data();
        }
        std::vector<char> line(setting.size);
        if (found && setting.continued)
            while (VXIniNextLine(h, line.data(), setting.size))
                row.continuation.push_back(line.data());
        if (strcmp(key, "LogConsole") == 0 &&
            (s->options & (VXSTART_CONSOLE_OFF | VXSTART_CONSOLE_ON))) {
            row.source = "option";
            row.found_in.clear();
            row.number = r->log.console;
        }
        r->rows.push_back(row);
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

// The settings are read from the kernel ini itself, which start-up keeps
// open for the purpose (see env_command); then it is closed as start-up would
// have closed it, before the allocator's statistics are taken.
void gather_report(Report *r, const char *ini, const char *section_spec, bool close_ini) {
    r->state = VXStartupState();
    r->kernel = VXKernelSettings();
    VXLogStatus(&r->log);
    r->oem_charset = VXCharsetOem();
    r->locale = VXLocaleCurrent();
    find_origins(r, ini, section_spec);
    for (uint16_t n = 0; const char *dir = VXDataDirEntry(n); ++n) r->data_dirs.push_back(dir);
    for (uint16_t n = 0; const char *text = VXErrorChainText(1, n); ++n) r->errors.push_back(text);

    VXIniHandle *h = VXConfigHandle();
    read_settings(r, h);
    if (h->text) r->warnings = check_ini(h, r->state->section);
    for (const SettingRow &row : r->rows)
        if (strcmp(row.setting->key, "LogFile") == 0) find_log_file(r, row.text);
    if (close_ini) VXConfigClose();
    VXMemStatistics(&r->memory);
}
