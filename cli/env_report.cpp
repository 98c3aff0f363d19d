// vxrt env: the report as text and as JSON.
#include <stdio.h>

#include "cli/cli.h"
#include "cli/env.h"
#include "cli/json.h"

namespace {

// A descriptor as "OemCharacterSet" would write it: kind, flag, code page.
std::string charset_text(uint32_t charset) {
    const char *kinds[] = {"?", "Ansi", "Dos", "Ebcdic"};
    // Bits 24 to 30 hold the kind, and bit 31 is masked off. With the flag clear, 0x02000352 has
    // kind 2 and low half 0x0352, which gives "Dos 850". Kinds above 3 read "?" instead of running
    // past the array.
    uint32_t kind = (charset >> 24) & 0x7F;
    std::string text = kind < 4 ? kinds[kind] : "?";
    if (charset & VXCHARSET_NODIACRITICS) text += " NoDiacritics";
    return text + " " + std::to_string(charset & 0xFFFF);
}

// digits is the least number of hex digits after "0x", padded with zeros: 0x202 with 4 gives
// "0x0202". Larger values take the digits they need, and at most 8 are needed for 32 bits, so the
// buffer suffices for the widths 4 and 8 used here.
std::string hex(uint32_t value, int digits) {
    char text[16];
    snprintf(text, sizeof text, "0x%0*x", digits, static_cast<unsigned>(value));
    return text;
}

// The current locale's tag and name, or why there is none.
std::string locale_text(const VXLocale *locale) {
    if (!locale) return "none: start-up failed before the locale";
    VXLocaleCodes codes;
    // A locale without an entry differs from a null one: the kernel has a current locale record,
    // but it points to no locale of the file. The codes are filled by the call in this test, so
    // they may be read only after it succeeds.
    if (!locale->entry || !VXLocaleEntryCodes(locale->entry, &codes)) return "none";
    return std::string(codes.language2) + "-" + codes.country2 + " " + locale->entry->name +
           (locale->collation ? ", with its collation" : "");
}

// A mode that is neither pooled nor plain reads as "debug". Both report forms use these words.
const char *memory_mode(uint32_t mode) {
    return mode == VXMEM_MODE_POOLED ? "pooled" : mode == VXMEM_MODE_PLAIN ? "plain" : "debug";
}

// The words compared here are those find_origins stores in ini_how, so a change there must be made
// here too, or the line falls through to "not found". The JSON form prints the stored word itself.
const char *ini_how_text(const std::string &how) {
    if (how == "named") return "the name given to VXStartup";
    if (how == "VXINI") return "the name in VXINI";
    if (how == "base name") return "the program's base name";
    if (how == "vxcommon") return "the common name vxcommon";
    return "not found";
}

// Matches the words find_origins stores in section_how. Whatever is left counts as the fallback
// and names the section that was looked for.
std::string section_how_text(const Report &r) {
    if (r.section_how == "given") return "the section spec given to VXStartup";
    if (r.section_how == "VXINI") return "the section in VXINI";
    if (r.section_how == "program name") return "the program name";
    return "the fallback: no section answers " + r.section_asked;
}

// Converts the value to UTF-8 here, so callers pass it unconverted. The label is padded to 16
// columns; one of 16 characters or more would run into the value.
void print_line(const char *label, const std::string &value) {
    fprintf(out, "%-16s%s\n", label, utf8(value).c_str());
}

std::string yes_no(bool on) { return on ? "on" : "off"; }

// The allocator's limit: none while it is the largest size.
std::string limit_text(uint32_t limit) {
    return limit == UINT32_MAX ? "none" : std::to_string(limit);
}

// Booleans print as their number here, while the JSON form writes true or false. An empty text
// becomes two quotation marks, so that it can be told from a missing value.
std::string row_value(const SettingRow &row) {
    if (row.setting->kind != VXSETTING_TEXT) return std::to_string(row.number);
    return row.text.empty() ? "\"\"" : row.text;
}

}  // namespace

// Expects a report filled by gather_report: state and kernel must not be null, while locale may
// be. It only formats, so its lines reflect the moment of gathering.
void print_text_report(const Report &r) {
    const VXStartState *s = r.state;
    print_line("program", s->program);
    print_line("title", s->title);
    std::string options = hex(r.options, 4);
    for (const std::string &name : option_names(r.options)) options += " " + name;
    print_line("options", options);
    print_line("ini file", s->ini_path[0] ? both_forms(s->ini_path) : "none");
    print_line("ini found by", std::string(ini_how_text(r.ini_how)) + " (" + r.ini_asked + ")");
    // The place is empty when no ini file was found, and the line is then left out.
    if (!r.ini_place.empty()) print_line("ini found in", r.ini_place);
    print_line("section", s->section);
    print_line("section from", section_how_text(r));

    fputs("\nsetting               from          value\n", out);
    for (const SettingRow &row : r.rows) {
        // A setting read from the file shows the header it stood under, in brackets; one without a
        // header shows the word for its source.
        std::string from = row.found_in.empty() ? row.source : "[" + row.found_in + "]";
        fprintf(out, "%-22s%-14s%s\n", row.setting->key, utf8(from).c_str(),
                utf8(row_value(row)).c_str());
        // The 36 blanks are the 22 and 14 columns of the row above, so each "+" stands where the
        // value begins, unless a long key or header has pushed the value to the right.
        for (const std::string &line : row.continuation)
            fprintf(out, "%-36s+%s\n", "", utf8(line).c_str());
    }
    fputc('\n', out);

    print_line("ProgDir", both_forms(s->prog_dir));
    print_line("HomeDir", both_forms(s->home_dir));
    print_line("TempDir", both_forms(s->temp_dir));
    print_line("DataDir", both_forms(s->data_dir));
    if (r.data_dirs.empty()) print_line("data directory", "none in the list");
    for (const std::string &dir : r.data_dirs) print_line("data directory", both_forms(dir));
    // Null for a language without a name; the number is still shown, with a note on which texts
    // are used.
    const char *name = language_name(s->language);
    print_line("language",
               std::to_string(s->language) + " " + (name ? name : "(no table: UK English texts)"));
    print_line("oem charset", charset_text(r.oem_charset) + " (" + hex(r.oem_charset, 8) + ")");
    print_line("locale", locale_text(r.locale));
    print_line("log file", r.log_file.empty() ? "none" : both_forms(r.log_file));
    if (!r.log_file.empty()) {
        std::string mode = r.log_append ? "appended to" : "emptied";
        mode += " by the host's start-up; ";
        // log_file and log_append say what the host's start-up would do, r.log what happened in
        // this process. The next test reads s->options, not r.options: env_command removes an
        // added VXSTART_LOG_APPEND from the latter, so a file that failed to open under --open-log
        // would be shown as not tried.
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
    // Each prefix was added with a blank in front, and substr(1) drops the first one: two set bits
    // give "milliseconds thread-id".
    print_line("log prefixes", prefixes.empty() ? "none" : prefixes.substr(1));
    print_line("log errors", yes_no(r.kernel->log_errors));
    print_line("log trace", std::to_string(r.kernel->log_trace));
    // Says that dumps are off without hiding the places, which are listed either way.
    if (!r.kernel->dump_on_exception) print_line("crash dumps", "off (DebugDumpOnException)");
    for (const std::string &place : r.dump_places) print_line("crash dump", both_forms(place));
    const VXMemStats &m = r.memory;
    print_line("allocator",
               std::string(memory_mode(m.mode)) + ", statistics " + yes_no(m.counting));
    print_line("allocated", std::to_string(m.bytes_outstanding) + " bytes in " +
                                std::to_string(m.blocks_outstanding) + " blocks, limit " +
                                limit_text(m.limit));
    print_line("pools", std::to_string(m.class_count) + " classes, " + std::to_string(m.chunks) +
                            " chunks, " + std::to_string(m.pooled_blocks) + " blocks in use");
    print_line("start-up", std::to_string(r.result) + " " + VXErrorText(r.result));
    if (r.errors.empty()) print_line("error", "none");
    for (const std::string &text : r.errors) print_line("error", text);
    // Both lists print under the same label, so "none" is right only when both are empty. The JSON
    // form keeps them apart as "warnings" and "setup_warnings".
    if (r.warnings.empty() && r.notes.empty()) print_line("warning", "none");
    for (const IniWarning &w : r.warnings)
        print_line("warning", "line " + std::to_string(w.line) + ": " + w.text);
    for (const std::string &note : r.notes) print_line("warning", note);
}

namespace {

// An empty result from linux_path becomes null, so the key is present either way. key is itself
// null for an array element.
void linux_or_null(Json &j, const char *key, const std::string &kernel_path) {
    std::string path = linux_path(kernel_path);
    if (path.empty())
        j.null(key);
    else
        j.string(key, path);
}

// Like the other json_ functions, writes members into the object that print_json_report has
// opened, and must close whatever it opens, or later members would land at the wrong depth.
void json_identity(Json &j, const Report &r) {
    const VXStartState *s = r.state;
    j.string("program", s->program);
    j.string("title", s->title);
    j.begin_object("options");
    j.number("value", r.options);
    j.begin_array("names");
    for (const std::string &name : option_names(r.options)) j.string(nullptr, name);
    j.end_array();
    j.end_object();

    j.begin_object("ini");
    if (s->ini_path[0]) {
        j.string("path", s->ini_path);
        linux_or_null(j, "linux_path", s->ini_path);
    } else {
        // Both keys are written as null, so a reader finds the same keys with or without an ini
        // file.
        j.null("path");
        j.null("linux_path");
    }
    j.string("found_by", r.ini_how);
    j.string("asked", r.ini_asked);
    if (r.ini_place.empty())
        j.null("place");
    else
        j.string("place", r.ini_place);
    j.end_object();
    j.begin_object("section");
    j.string("name", s->section);
    j.string("from", r.section_how);
    j.string("asked", r.section_asked);
    j.end_object();
}

void json_settings(Json &j, const Report &r) {
    j.begin_array("settings");
    for (const SettingRow &row : r.rows) {
        j.begin_object();
        j.string("key", row.setting->key);
        // The JSON type of "value" follows the setting's kind: true or false, a number or a
        // string.
        if (row.setting->kind == VXSETTING_BOOL) j.boolean("value", row.number != 0);
        if (row.setting->kind == VXSETTING_INT) j.number("value", row.number);
        if (row.setting->kind == VXSETTING_TEXT) j.string("value", row.text);
        j.string("source", row.source);
        if (row.found_in.empty())
            j.null("found_in");
        else
            j.string("found_in", row.found_in);
        // Depends on the setting, not on the lines found: one that may be continued has the array
        // even when it is empty, and others lack the key.
        if (row.setting->continued) {
            j.begin_array("continuation");
            for (const std::string &line : row.continuation) j.string(nullptr, line);
            j.end_array();
        }
        j.end_object();
    }
    j.end_array();
}

// Directories, language, character set and locale.
void json_environment(Json &j, const Report &r) {
    const VXStartState *s = r.state;
    j.begin_object("directories");
    j.string("ProgDir", s->prog_dir);
    j.string("HomeDir", s->home_dir);
    j.string("TempDir", s->temp_dir);
    j.string("DataDir", s->data_dir);
    j.begin_array("data");
    for (const std::string &dir : r.data_dirs) j.string(nullptr, dir);
    j.end_array();
    // Repeats the names of the enclosing object with the paths in Linux form.
    j.begin_object("linux");
    linux_or_null(j, "ProgDir", s->prog_dir);
    linux_or_null(j, "HomeDir", s->home_dir);
    linux_or_null(j, "TempDir", s->temp_dir);
    linux_or_null(j, "DataDir", s->data_dir);
    j.begin_array("data");
    // A directory without a Linux form gives a null element instead of being skipped, so the same
    // index means the same directory in both "data" arrays.
    for (const std::string &dir : r.data_dirs) linux_or_null(j, nullptr, dir);
    j.end_array();
    j.end_object();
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
    // The order of the tests matters: locale, then its entry, then the codes read from that entry.
    // Each of the three failures gives null, so the text form's distinction between a missing
    // locale and one without an entry is lost here.
    if (r.locale && r.locale->entry && VXLocaleEntryCodes(r.locale->entry, &codes)) {
        j.begin_object("locale");
        j.string("tag", std::string(codes.language2) + "-" + codes.country2);
        j.string("name", r.locale->entry->name);
        j.boolean("collation", r.locale->collation != nullptr);
        j.end_object();
    } else {
        j.null("locale");
    }
}

void json_log(Json &j, const Report &r) {
    j.begin_object("log");
    if (r.log_file.empty()) {
        j.null("file");
        j.null("linux_file");
    } else {
        j.string("file", r.log_file);
        linux_or_null(j, "linux_file", r.log_file);
    }
    j.boolean("append", r.log_append);
    // Tells of this process, while "file" and "append" tell of the host's start-up. A file name
    // with "opened" false is therefore the normal result without --open-log.
    j.boolean("opened", r.log.file[0] != 0);
    j.boolean("console", r.log.console);
    j.boolean("debugger", r.log.debugger);
    j.boolean("milliseconds", r.log.options & VXLOG_MILLISECS);
    j.boolean("time_stamp", r.log.options & VXLOG_TIMESTAMP);
    j.boolean("thread_id", r.log.options & VXLOG_THREADID);
    j.boolean("errors", r.kernel->log_errors);
    j.number("trace", r.kernel->log_trace);
    j.end_object();

    j.begin_object("crash_dumps");
    j.boolean("on", r.kernel->dump_on_exception);
    j.begin_array("places");
    for (const std::string &place : r.dump_places) j.string(nullptr, place);
    j.end_array();
    j.end_object();
}

// The allocator, the start-up's result and the errors recorded.
void json_outcome(Json &j, const Report &r) {
    const VXMemStats &m = r.memory;
    j.begin_object("allocator");
    j.string("mode", memory_mode(m.mode));
    j.boolean("statistics", m.counting);
    j.number("bytes", m.bytes_outstanding);
    j.number("blocks", m.blocks_outstanding);
    // The plain number: 4294967295 stands for no limit, which the text form writes as "none".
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
    json_warnings(j, r.warnings, "warnings");
    j.begin_array("setup_warnings");
    for (const std::string &note : r.notes) j.string(nullptr, note);
    j.end_array();
}

}  // namespace

// One writer is passed through all the parts, so the order of these calls is the order of the
// keys. The report must meet the same conditions as for print_text_report.
void print_json_report(const Report &r) {
    Json j(out);
    j.begin_object();
    json_identity(j, r);
    json_settings(j, r);
    json_environment(j, r);
    json_log(j, r);
    json_outcome(j, r);
    j.end_object();
}
