// vxrt env: starts the kernel as a host would and shows what it set up,
// leaving the host's log file as it is.
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "cli/cli.h"
#include "cli/json.h"

const char env_usage[] =
    "usage: vxrt env [--program NAME] [--ini FILE] [--section SECTION]\n"
    "                [--options OPTIONS] [--open-log] [--json]\n"
    "\n"
    "Starts the kernel as the program NAME (default vxrt) with VXStartup, as a\n"
    "host would, and prints the environment it set up: the ini file it found and\n"
    "how, the settings section, every start-up setting with its value and where\n"
    "it came from (the settings section, the section \"VXDefault\", the default,\n"
    "or a start-up option), the directories, the language, the log, the\n"
    "allocator, the start-up result and the errors raised, newest first.\n"
    "\n"
    "  --program NAME     the program name given to VXStartup\n"
    "  --ini FILE         the ini name given to VXStartup; without it the kernel\n"
    "                     searches: VXINI, then NAME.ini and vxcommon.ini in the\n"
    "                     current directory, the program directory and along PATH\n"
    "  --section SECTION  the section spec given to VXStartup\n"
    "  --options OPTIONS  the start-up options: a number (0x202) or names joined\n"
    "                     by \",\" (KEEP_INI, CONSOLE_ON, CONSOLE_DEFAULT,\n"
    "                     QUIET_DIRS, NO_FS_CHECKS, PROGDIR_INI, INI_OPTIONAL,\n"
    "                     CONSOLE_OFF, NO_DISK_PROMPT, LOG_APPEND, NO_LOG_OPEN)\n"
    "  --open-log         let start-up open the log file, appending to it\n"
    "  --json             the same as JSON\n"
    "\n"
    "The start-up is real: TempDir is created as for the host.  The log file is\n"
    "not: start-up runs with VXSTART_NO_LOG_OPEN, and the report names the file\n"
    "that the host's start-up opens and whether that empties it or appends to\n"
    "it (a \"LogFile\" name that begins with \"+\").  With --open-log start-up\n"
    "opens it with VXSTART_LOG_APPEND instead, so that it gets start-up's own\n"
    "lines after what it holds.  The options shown are those given.  The\n"
    "program directory is the directory of the installed library.\n"
    "Exit status 1 when the start-up fails (the report is printed all the same).\n";

namespace {

struct StartOption {
    uint32_t bit;
    const char *name;
};

const StartOption start_options[] = {
    {VXSTART_KEEP_INI, "KEEP_INI"},
    {VXSTART_CONSOLE_ON, "CONSOLE_ON"},
    {VXSTART_CONSOLE_DEFAULT, "CONSOLE_DEFAULT"},
    {VXSTART_QUIET_DIRS, "QUIET_DIRS"},
    {VXSTART_NO_FS_CHECKS, "NO_FS_CHECKS"},
    {VXSTART_PROGDIR_INI, "PROGDIR_INI"},
    {VXSTART_INI_OPTIONAL, "INI_OPTIONAL"},
    {VXSTART_CONSOLE_OFF, "CONSOLE_OFF"},
    {VXSTART_NO_DISK_PROMPT, "NO_DISK_PROMPT"},
    {VXSTART_LOG_APPEND, "LOG_APPEND"},
    {VXSTART_NO_LOG_OPEN, "NO_LOG_OPEN"},
};

bool parse_options(const char *text, uint32_t *options) {
    long long n;
    if (parse_int(text, 0, UINT32_MAX, &n)) {
        *options = static_cast<uint32_t>(n);
        return true;
    }
    *options = 0;
    std::string list = text;
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        std::string name = list.substr(start, end - start);
        if (strncasecmp(name.c_str(), "VXSTART_", 8) == 0) name.erase(0, 8);
        bool known = false;
        for (const StartOption &o : start_options) {
            if (strcasecmp(name.c_str(), o.name) == 0) {
                *options |= o.bit;
                known = true;
            }
        }
        if (!known) return false;
        start = end + 1;
    }
    return true;
}

std::vector<std::string> option_names(uint32_t options) {
    std::vector<std::string> names;
    for (const StartOption &o : start_options)
        if (options & o.bit) names.push_back(std::string("VXSTART_") + o.name);
    return names;
}

// The settings that start-up reads, in its order, with the defaults and the
// buffer sizes it reads them with; the defaults that depend on the start-up
// follow in read_settings.
enum Kind { BOOL, INT, TEXT };

struct Setting {
    const char *key;
    Kind kind;
    long long def = 0;
    const char *def_text = "";
    uint16_t size = VX_PATH_SIZE;  // the buffer for a text and for its "+" lines
    bool continued = false;        // followed by "+" lines
};

const Setting settings[] = {
    {"Language", INT, 44},
    {"DebugDumpOnException", BOOL, 1},
    {"MiniDumpType", INT},
    {"LogConsole", BOOL},
    {"LogDebugger", BOOL},
    {"LogTimeStamp", BOOL},
    {"LogMillisecs", BOOL},
    {"LogThreadId", BOOL},
    {"ShortDate", TEXT, 0, "", 60},
    {"LongDate", TEXT, 0, "", 60},
    {"BuildDate", TEXT, 0, "dd MMMM yyyy", 60},
    {"HighResTiming", BOOL},
    {"LogErrors", BOOL},
    {"BreakOnStart", BOOL},
    {"BreakOnError", BOOL},
    {"LogTrace", INT},
    {"Files", TEXT},
    {"OemCharacterSet", TEXT, 0, "", 32},
    {"OemCodePage", INT},
    {"LogFile", TEXT},
    {"ProgDir", TEXT},
    {"HomeDir", TEXT},
    {"TempDir", TEXT},
    {"DebugAlloc", BOOL},
    {"MemAllocator", TEXT, 0, "Plain NoStats", 100},
    {"MemBlocks", INT, 0, "", 100, true},
    {"MemLimit", TEXT, 0, "", 100},
    {"DataDir", TEXT, 0, "", VX_PATH_SIZE, true},
    {"Locale", TEXT, 0, "C", 8},
    {"LocaleCollation", TEXT, 0, "", 8},
};

struct SettingRow {
    const Setting *setting;
    long long number = 0;
    std::string text;
    std::string source = "default";  // or "section", "VXDefault", "option"
    std::string found_in;            // the section header as the file writes it
    std::vector<std::string> continuation;
};

// What the report shows, gathered before anything is printed.
struct Report {
    const VXStartState *state;
    const VXSettings *kernel;
    int32_t result;
    uint32_t options;  // the kernel options after start-up
    uint32_t oem_charset;
    const VXLocale *locale;
    VXLogInfo log;
    std::string log_file;     // the file the host's start-up opens, "" when none
    bool log_append = false;  // ... for appending, not emptying it
    VXMemStats memory;
    std::string ini_how, ini_asked, section_how, section_asked;
    std::vector<SettingRow> rows;
    std::vector<std::string> data_dirs, errors;
};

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
    for (const Setting &setting : settings) {
        SettingRow row;
        row.setting = &setting;
        const char *key = setting.key;
        long long def = setting.def;
        std::string def_text = setting.def_text;
        if (strcmp(key, "MiniDumpType") == 0) def = r->kernel->dump_type;
        if (strcmp(key, "LogConsole") == 0) def = (s->options & VXSTART_CONSOLE_DEFAULT) != 0;
        if (strcmp(key, "LogFile") == 0 && log_errors) def_text = "vxerrors";
        // Without the key, ProgDir is the directory of the library's own file.
        if (strcmp(key, "ProgDir") == 0 || strcmp(key, "DataDir") == 0) def_text = s->prog_dir;
        if (strcmp(key, "LocaleCollation") == 0) def_text = r->rows.back().text;  // "Locale"
        if (strcmp(key, "TempDir") == 0 && getenv("TEMP"))
            def_text = std::string(getenv("TEMP")).substr(0, 255);

        bool found = h->text && locate(h, section, key, &row);
        if (setting.kind == BOOL)
            row.number = VXIniGetBool(h, section, key, static_cast<int32_t>(def));
        if (setting.kind == INT)
            row.number = VXIniGetInt(h, section, key, static_cast<int32_t>(def));
        if (setting.kind == TEXT) {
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

// The settings are read from the kernel ini itself, which start-up keeps
// open for the purpose (see env_command); then it is closed as start-up would
// have closed it, before the allocator's statistics are taken.
void gather(Report *r, const char *ini, const char *section_spec, bool close_ini) {
    r->state = VXStartupState();
    r->kernel = VXKernelSettings();
    VXLogStatus(&r->log);
    r->oem_charset = VXCharsetOem();
    r->locale = VXLocaleCurrent();
    find_origins(r, ini, section_spec);
    for (uint16_t n = 0; const char *dir = VXDataDirEntry(n); ++n) r->data_dirs.push_back(dir);
    for (uint16_t n = 0; const char *text = VXErrorChainText(1, n); ++n) r->errors.push_back(text);

    read_settings(r, VXConfigHandle());
    for (const SettingRow &row : r->rows)
        if (strcmp(row.setting->key, "LogFile") == 0) find_log_file(r, row.text);
    if (close_ini) VXConfigClose();
    VXMemStatistics(&r->memory);
}

// A descriptor as "OemCharacterSet" would write it: kind, flag, code page.
std::string charset_text(uint32_t charset) {
    const char *kinds[] = {"?", "Ansi", "Dos", "Ebcdic"};
    uint32_t kind = (charset >> 24) & 0x7F;
    std::string text = kind < 4 ? kinds[kind] : "?";
    if (charset & VXCHARSET_NODIACRITICS) text += " NoDiacritics";
    return text + " " + std::to_string(charset & 0xFFFF);
}

std::string hex(uint32_t value, int digits) {
    char text[16];
    snprintf(text, sizeof text, "0x%0*x", digits, static_cast<unsigned>(value));
    return text;
}

// The current locale's tag and name, or why there is none.
std::string locale_text(const VXLocale *locale) {
    if (!locale) return "none: start-up failed before the locale";
    VXLocaleCodes codes;
    if (!locale->entry || !VXLocaleEntryCodes(locale->entry, &codes)) return "none";
    return std::string(codes.language2) + "-" + codes.country2 + " " + locale->entry->name +
           (locale->collation ? ", with its collation" : "");
}

const char *memory_mode(uint32_t mode) {
    return mode == VXMEM_MODE_POOLED ? "pooled" : mode == VXMEM_MODE_PLAIN ? "plain" : "debug";
}

const char *ini_how_text(const std::string &how) {
    if (how == "named") return "the name given to VXStartup";
    if (how == "VXINI") return "the name in VXINI";
    if (how == "base name") return "the program's base name";
    if (how == "vxcommon") return "the common name vxcommon";
    return "not found";
}

std::string section_how_text(const Report &r) {
    if (r.section_how == "given") return "the section spec given to VXStartup";
    if (r.section_how == "VXINI") return "the section in VXINI";
    if (r.section_how == "program name") return "the program name";
    return "the fallback: no section answers " + r.section_asked;
}

void print_line(const char *label, const std::string &value) {
    fprintf(out, "%-16s%s\n", label, utf8(value).c_str());
}

std::string yes_no(bool on) { return on ? "on" : "off"; }

std::string row_value(const SettingRow &row) {
    if (row.setting->kind != TEXT) return std::to_string(row.number);
    return row.text.empty() ? "\"\"" : row.text;
}

void print_text_report(const Report &r) {
    const VXStartState *s = r.state;
    print_line("program", s->program);
    print_line("title", s->title);
    std::string options = hex(r.options, 4);
    for (const std::string &name : option_names(r.options)) options += " " + name;
    print_line("options", options);
    print_line("ini file", s->ini_path[0] ? s->ini_path : "none");
    print_line("ini found by", std::string(ini_how_text(r.ini_how)) + " (" + r.ini_asked + ")");
    print_line("section", s->section);
    print_line("section from", section_how_text(r));

    fputs("\nsetting               from          value\n", out);
    for (const SettingRow &row : r.rows) {
        std::string from = row.source == "default" || row.source == "option"
                               ? row.source
                               : "[" + row.found_in + "]";
        fprintf(out, "%-22s%-14s%s\n", row.setting->key, utf8(from).c_str(),
                utf8(row_value(row)).c_str());
        for (const std::string &line : row.continuation)
            fprintf(out, "%-36s+%s\n", "", utf8(line).c_str());
    }
    fputc('\n', out);

    print_line("ProgDir", s->prog_dir);
    print_line("HomeDir", s->home_dir);
    print_line("TempDir", s->temp_dir);
    print_line("DataDir", s->data_dir);
    if (r.data_dirs.empty()) print_line("data directory", "none in the list");
    for (const std::string &dir : r.data_dirs) print_line("data directory", dir);
    const char *name = language_name(s->language);
    print_line("language",
               std::to_string(s->language) + " " + (name ? name : "(no table: UK English texts)"));
    print_line("oem charset", charset_text(r.oem_charset) + " (" + hex(r.oem_charset, 8) + ")");
    print_line("locale", locale_text(r.locale));
    print_line("log file", r.log_file.empty() ? "none" : r.log_file);
    if (!r.log_file.empty()) {
        std::string mode = r.log_append ? "appended to" : "emptied";
        mode += " by the host's start-up; ";
        if (r.log.file[0])
            mode += "opened here for appending";
        else if (s->options & VXSTART_LOG_APPEND)
            mode += "could not be opened here";
        else
            mode += "not opened here (--open-log appends)";
        print_line("log mode", mode);
    }
    print_line("log console", yes_no(r.log.console));
    print_line("log debugger", yes_no(r.log.debugger));
    std::string prefixes;
    if (r.log.options & VXLOG_MILLISECS) prefixes += " milliseconds";
    if (r.log.options & VXLOG_TIMESTAMP) prefixes += " time-stamp";
    if (r.log.options & VXLOG_THREADID) prefixes += " thread-id";
    print_line("log prefixes", prefixes.empty() ? "none" : prefixes.substr(1));
    print_line("log errors", yes_no(r.kernel->log_errors));
    print_line("log trace", std::to_string(r.kernel->log_trace));
    const VXMemStats &m = r.memory;
    print_line("allocator",
               std::string(memory_mode(m.mode)) + ", statistics " + yes_no(m.counting));
    print_line("allocated", std::to_string(m.bytes_outstanding) + " bytes in " +
                                std::to_string(m.blocks_outstanding) + " blocks, limit " +
                                std::to_string(m.limit));
    print_line("pools", std::to_string(m.class_count) + " classes, " + std::to_string(m.chunks) +
                            " chunks, " + std::to_string(m.pooled_blocks) + " blocks in use");
    print_line("start-up", std::to_string(r.result) + " " + VXErrorText(r.result));
    if (r.errors.empty()) print_line("error", "none");
    for (const std::string &text : r.errors) print_line("error", text);
}

void print_json_report(const Report &r) {
    const VXStartState *s = r.state;
    Json j(out);
    j.begin_object();
    j.string("program", s->program);
    j.string("title", s->title);
    j.begin_object("options");
    j.number("value", r.options);
    j.begin_array("names");
    for (const std::string &name : option_names(r.options)) j.string(nullptr, name);
    j.end_array();
    j.end_object();

    j.begin_object("ini");
    if (s->ini_path[0])
        j.string("path", s->ini_path);
    else
        j.null("path");
    j.string("found_by", r.ini_how);
    j.string("asked", r.ini_asked);
    j.end_object();
    j.begin_object("section");
    j.string("name", s->section);
    j.string("from", r.section_how);
    j.string("asked", r.section_asked);
    j.end_object();

    j.begin_array("settings");
    for (const SettingRow &row : r.rows) {
        j.begin_object();
        j.string("key", row.setting->key);
        if (row.setting->kind == BOOL) j.boolean("value", row.number != 0);
        if (row.setting->kind == INT) j.number("value", row.number);
        if (row.setting->kind == TEXT) j.string("value", row.text);
        j.string("source", row.source);
        if (row.found_in.empty())
            j.null("found_in");
        else
            j.string("found_in", row.found_in);
        if (row.setting->continued) {
            j.begin_array("continuation");
            for (const std::string &line : row.continuation) j.string(nullptr, line);
            j.end_array();
        }
        j.end_object();
    }
    j.end_array();

    j.begin_object("directories");
    j.string("ProgDir", s->prog_dir);
    j.string("HomeDir", s->home_dir);
    j.string("TempDir", s->temp_dir);
    j.string("DataDir", s->data_dir);
    j.begin_array("data");
    for (const std::string &dir : r.data_dirs) j.string(nullptr, dir);
    j.end_array();
    j.end_object();

    j.begin_object("language");
    j.number("number", s->language);
    if (const char *name = language_name(s->language))
        j.string("name", name);
    else
        j.null("name");
    j.end_object();

    j.begin_object("oem_charset");
    j.number("value", r.oem_charset);
    j.string("text", charset_text(r.oem_charset));
    j.end_object();

    VXLocaleCodes codes;
    if (r.locale && r.locale->entry && VXLocaleEntryCodes(r.locale->entry, &codes)) {
        j.begin_object("locale");
        j.string("tag", std::string(codes.language2) + "-" + codes.country2);
        j.string("name", r.locale->entry->name);
        j.boolean("collation", r.locale->collation != nullptr);
        j.end_object();
    } else {
        j.null("locale");
    }

    j.begin_object("log");
    if (r.log_file.empty())
        j.null("file");
    else
        j.string("file", r.log_file);
    j.boolean("append", r.log_append);
    j.boolean("opened", r.log.file[0] != 0);
    j.boolean("console", r.log.console);
    j.boolean("debugger", r.log.debugger);
    j.boolean("milliseconds", r.log.options & VXLOG_MILLISECS);
    j.boolean("time_stamp", r.log.options & VXLOG_TIMESTAMP);
    j.boolean("thread_id", r.log.options & VXLOG_THREADID);
    j.boolean("errors", r.kernel->log_errors);
    j.number("trace", r.kernel->log_trace);
    j.end_object();

    const VXMemStats &m = r.memory;
    j.begin_object("allocator");
    j.string("mode", memory_mode(m.mode));
    j.boolean("statistics", m.counting);
    j.number("bytes", m.bytes_outstanding);
    j.number("blocks", m.blocks_outstanding);
    j.number("limit", m.limit);
    j.number("classes", m.class_count);
    j.number("chunks", m.chunks);
    j.number("pooled_blocks", m.pooled_blocks);
    j.end_object();

    j.begin_object("startup");
    j.number("result", r.result);
    j.string("text", VXErrorText(r.result));
    j.end_object();
    j.begin_array("errors");
    for (const std::string &text : r.errors) j.string(nullptr, text);
    j.end_array();
    j.end_object();
}

}  // namespace

int env_command(int argc, char **argv) {
    Args args;
    std::vector<Option> options = {
        {"--program", true}, {"--ini", true},       {"--section", true},
        {"--options", true}, {"--open-log", false}, {"--json", false},
    };
    if (!parse_args("env", argc, argv, options, &args)) return 1;
    if (args.help) {
        fputs(env_usage, out);
        return 0;
    }
    if (!operand_count("env", args, 0, 0)) return 1;
    uint32_t requested = 0;
    if (args.has("--options") && !parse_options(args.get("--options"), &requested))
        return fail("env: not start-up options: %s (see vxrt env --help)", args.get("--options"));
    const char *program = args.get("--program", "vxrt");
    if (!*program) return fail("env: the program name is empty");
    const char *ini = args.get("--ini");
    const char *section = args.get("--section");

    // VXSTART_KEEP_INI changes nothing but the closing of the kernel ini at
    // the end of start-up, which gather does instead.  Start-up leaves the
    // host's log file alone, or appends to it with --open-log.  The report
    // shows the options as given.
    Report r;
    uint32_t added =
        VXSTART_KEEP_INI | (args.has("--open-log") ? VXSTART_LOG_APPEND : VXSTART_NO_LOG_OPEN);
    r.result = VXStartup(program, VXRT_VERSION, "", requested | added, ini, section);
    if (r.result == -1002) return fail("env: the kernel is not attached to the process");
    r.options = VXStartupState()->options & ~(added & ~requested);
    gather(&r, ini, section, !(requested & VXSTART_KEEP_INI));
    if (args.has("--json"))
        print_json_report(r);
    else
        print_text_report(r);
    if (r.result != 0)
        return fail("env: start-up failed: %d %s", static_cast<int>(r.result),
                    utf8(VXErrorText(r.result)).c_str());
    return 0;
}
