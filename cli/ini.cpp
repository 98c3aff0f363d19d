// vxrt ini: ini files read (and written) by the kernel's own ini routines.
#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include "cli/cli.h"
#include "cli/ini_check.h"
#include "cli/json.h"

// Runs the ini subcommands: ini_command parses the options, refuses those that belong to another
// subcommand, starts the kernel and passes the operands to the function for that subcommand. Each
// such function loads its file into an IniFile, which first reads the content through to refuse
// what is unfit, then opens it with the kernel's routines, and closes the handle when it goes out
// of scope. The handle carries the search position from call to call, so a section is found before
// its keys and a getter runs before the continuation lines are fetched. set and del change the
// loaded text and then write it with save. The functions return the exit status, and fail both
// prints a message and yields 1.
const char ini_usage[] =
    "usage: vxrt ini get FILE SECTION KEY [--default TEXT] [--as text|int|bool] [--json]\n"
    "       vxrt ini sections FILE [--json]\n"
    "       vxrt ini keys FILE SECTION [--json]\n"
    "       vxrt ini check FILE [SECTION] [--host-keys FILE | --strict] [--json]\n"
    "       vxrt ini set FILE SECTION KEY VALUE\n"
    "       vxrt ini del FILE SECTION KEY\n"
    "\n"
    "Reads and changes an ini file as the kernel reads its settings and writes\n"
    "ini files.  FILE is a kernel path: a file that exists as named is taken as\n"
    "it is, else \"ini\" is added when the name has no extension; names match\n"
    "without regard to case, Linux and Windows forms both work (/etc/app.ini,\n"
    "Z:\\etc\\app.ini); \"-\" reads standard input (not for set and del).\n"
    "Section names in the file are patterns (* and ?); keys are everything in\n"
    "front of the \"=\", blanks included, and match without regard to case.\n"
    "\n"
    "  get       the value of KEY in SECTION, else in the section \"VXDefault\",\n"
    "            then its continuation lines (\"+\" lines), one per line.  Without\n"
    "            a value and without --default: exit status 1.\n"
    "            --as int and --as bool read the value as the kernel's integer\n"
    "            and boolean settings do (0x28 is 40, Yes/On/1 are 1).\n"
    "  sections  the section names as written in the file, in file order\n"
    "  keys      the keys of the first section that answers SECTION, in file\n"
    "            order; a key that an earlier one hides is left out\n"
    "  set       sets KEY in the first section that answers SECTION (no\n"
    "            \"VXDefault\" fallback): the value is replaced in place and its\n"
    "            continuation lines go; a missing key is added after the\n"
    "            section's last line, a missing section at the end of the file,\n"
    "            a missing file is created\n"
    "  check     what the kernel reads otherwise than meant: a UTF-8 byte-order\n"
    "            mark, keys with leading or trailing blanks, a key given twice\n"
    "            in a section, lines that hold no key or that no lookup reaches,\n"
    "            keys that are a near miss of a kernel setting (LogFlie, did you\n"
    "            mean LogFile?) and a \"MemAllocator\" whose first word is none\n"
    "            of Plain, Pool and Pooled, in the sections that answer SECTION and\n"
    "            \"VXDefault\", or in every section without SECTION.  One line per\n"
    "            warning, FILE:LINE: text; exit status 1 when there is one.\n"
    "            Other keys that are no kernel setting are the host's own: each\n"
    "            gets a line FILE:LINE: note: text, which leaves the exit status\n"
    "            0.  --host-keys FILE names the host's keys, one a line (blank\n"
    "            lines and lines that begin with \";\" or \"#\" aside, any case):\n"
    "            those pass without a word, every other key is a warning.\n"
    "            --strict makes every key that is no kernel setting a warning\n"
    "  del       deletes KEY and its continuation lines; exit status 1 when\n"
    "            the section has no such key\n"
    "\n"
    "A changed file is written whole, every line ending with CR LF; the other\n"
    "lines keep their bytes.  Sections, keys and values hold no line breaks; a\n"
    "key holds no \"=\" and does not begin with \"[\" or \"+\", and a section\n"
    "name holds no \"]\".  Values, sections and keys are printed as UTF-8 (the\n"
    "file's bytes with vxrt --raw) and written as the bytes given.  A FILE that\n"
    "is a directory is refused.\n"
    "Files larger than 16 MiB and files holding NUL bytes are refused.  Messages\n"
    "name FILE as given, then the file the kernel took, in its Windows form and\n"
    "as a Linux path.  --json prints the value (with \"continuation\"), the\n"
    "names or the warnings as JSON (a note has the kind \"host-key\").\n";

namespace {

// 16 MiB, 16777216 bytes. A text of exactly this size still passes, as the tests ask for more than
// the limit.
constexpr uint32_t size_limit = 16u << 20;

// Follows symbolic links, as stat does, so a link to a directory counts as one. A name that stat
// cannot reach gives false and is left for the later open to report.
bool is_directory(const std::string &name) {
    struct stat st;
    return stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The system's name of a kernel path (on Windows the path itself).
std::string system_path(const char *kernel_path) {
    // linux_path gives an empty string when there is no Linux form, and the kernel's own path then
    // stands in for it.
    std::string linux = linux_path(kernel_path);
    return linux.empty() ? kernel_path : linux;
}
constexpr uint16_t value_size = 65535;  // the getters' largest buffer

// An ini file loaded through VXIniOpen, after a check that the file is there,
// is text and is not too large: the kernel itself would read a binary file
// up to its first NUL byte.  Standard input is read into a scratch file
// first, which no message names.
class IniFile {
public:
    // A handle that was never opened keeps the zero open_count of its initializer, so a load that
    // stopped early closes nothing. This body runs before the members are destroyed: the kernel
    // lets go of the file before stdin_copy_ deletes it.
    ~IniFile() {
        if (handle.open_count) VXIniClose(&handle);
    }
    // 0, or prints a message and returns 1.  With missing_ok a file that does
    // not exist loads as an empty text and sets missing.
    int load(const char *name, bool missing_ok = false) {
        // given is set before anything can fail, because shown builds the messages from it.
        given = name;
        if (given == "-") {
            std::string text;
            // read_input also succeeds when it stops just past the limit. The scratch file then
            // holds more than size_limit bytes, and check refuses it as too large, so standard
            // input gets the same message as a named file.
            if (!read_input("-", size_limit, &text))
                return fail("ini: cannot read standard input: %s", strerror(errno));
            if (!stdin_copy_.create(temp_dir() + "/vxrt-XXXXXX", text))
                return fail("ini: cannot copy standard input to %s: %s", temp_dir().c_str(),
                            strerror(errno));
            // The scratch name has no extension. Without the final "." the kernel would look for
            // the name with "ini" added and miss the copy.
            kernel_name = stdin_copy_.path + ".";
        } else {
            // This catches a directory under the name as typed. One that turns up only after the
            // kernel has resolved the name is caught in check.
            if (is_directory(name)) return fail("ini: %s: is a directory", name);
            // A name that is a file as it stands is taken so (a trailing "."
            // asks the kernel for the name without an extension), whether the
            // kernel can open it or not.
            char found[VX_PATH_SIZE];
            struct stat st;
            kernel_name = given;
            // The first test asks the system, the second the kernel, which also knows Windows
            // forms and names in another case. If neither finds a file, the name stays without the
            // "." and the "ini" extension applies: "app" with no such file leads to app.ini. The
            // buffer found only receives the kernel's answer and is not read.
            if ((stat(name, &st) == 0 && S_ISREG(st.st_mode)) ||
                VXFileExists(found, nullptr, (given + ".").c_str(), nullptr))
                kernel_name += ".";
        }
        // Must come before VXIniOpen: it fills path for the messages and sets missing, which
        // decides whether the kernel is given a name or nullptr.
        int rc = check(missing_ok);
        if (rc) return rc;
        int32_t code = VXIniOpen(&handle, missing ? nullptr : kernel_name.c_str());
        return code ? fail("ini: %s: %s", shown().c_str(), utf8(VXErrorText(code)).c_str()) : 0;
    }
    // The file as the user named it, and the file the kernel took.
    std::string shown() const {
        if (given == "-") return "standard input";
        // An empty path means the kernel has not resolved the name, so there is only the given
        // name to show, in quotes.
        if (!path[0]) return "\"" + given + "\"";
        std::string linux = linux_path(path);
        return given + " (" + utf8(path) + (linux.empty() ? "" : ", " + utf8(linux)) + ")";
    }

    VXIniHandle handle{};
    std::string given, kernel_name;  // the name as given, and as handed to the kernel
    // Filled by VXFileOpen in check with the name the kernel settled on; empty until then.
    char path[VX_PATH_SIZE] = "";
    // Set only by check, and only when the caller passed missing_ok.
    bool missing = false;

private:
    int check(bool missing_ok) {
        VXFile file;
        // The arguments match the later VXIniOpen: the same kernel_name, with "ini" as the default
        // extension, so that the file checked is the file loaded. path receives the resolved name
        // even for use in the error messages below.
        int32_t code = VXFileOpen(path, nullptr, kernel_name.c_str(), "ini",
                                  VXFILE_SEQUENTIAL | VXFILE_SILENT, &file);
        // Only "not found" is forgiven. Any other failure, such as a file that may not be read,
        // still stops set, which would otherwise go on with an empty text.
        if (code == VXERR_FILE_NOT_FOUND && missing_ok) {
            missing = true;
            return 0;
        }
        // Asked only after a failed open, to replace the kernel's general error text with the
        // actual reason.
        if (code && path[0] && is_directory(system_path(path)))
            return fail("ini: %s: is a directory", shown().c_str());
        if (code) return fail("ini: %s: %s", shown().c_str(), utf8(VXErrorText(code)).c_str());
        constexpr uint32_t chunk = 1 << 16;
        std::vector<char> buffer(chunk);
        uint32_t total = 0, got;
        const char *fault = nullptr;
        // Reads in pieces of 64 KiB and stops at the first fault, so total passes the limit by
        // less than one piece and cannot wrap round. If one piece both holds a NUL byte and
        // crosses the limit, the size message wins, as it is set last.
        while (!fault && (got = VXFileRead(file, buffer.data(), chunk)) > 0) {
            if (memchr(buffer.data(), 0, got)) fault = "not a text file (it holds NUL bytes)";
            total += got;
            if (total > size_limit) fault = "too large for an ini file (more than 16 MiB)";
        }
        // Closed before the result is reported, on the good path and the faulty one alike, since
        // VXIniOpen opens the file anew.
        VXFileClose(file);
        return fault ? fail("ini: %s: %s", shown().c_str(), fault) : 0;
    }

    ScratchFile stdin_copy_;
};

// A list of names, one a line or as a JSON array.
void print_names(const Args &args, const std::vector<std::string> &names) {
    if (!args.has("--json")) {
        for (const std::string &name : names) fprintf(out, "%s\n", utf8(name).c_str());
        return;
    }
    Json j(out);
    j.begin_array();
    for (const std::string &name : names) j.string(nullptr, name);
    j.end_array();
}

// The getters copy at most 65534 characters of a line (a value, or a
// continuation line behind its "+"); a longer one would come out cut.
bool too_long(const char *text) {
    // The search needs no test for nullptr: text points into a loaded ini text, and its tail "\n["
    // gives even the last line an end.
    const char *end = strchr(text, '\n');
    while (end > text && end[-1] == ' ') --end;  // trailing blanks go anyway
    // A line of 65534 characters passes and one of 65535 does not, because the getters' buffer of
    // 65535 bytes also holds the closing NUL.
    return end - text > value_size - 1;
}

int get(const Args &args) {
    // The counts include the subcommand itself, which is operands[0]: here get, FILE, SECTION and
    // KEY make four.
    if (!operand_count("ini get", args, 4, 4)) return 1;
    const char *section = args.operands[2].c_str();
    const char *key = args.operands[3].c_str();
    const char *as = args.get("--as", "text");
    const char *def = args.get("--default");
    long long def_number = 0;
    if (strcmp(as, "text") != 0 && strcmp(as, "int") != 0 && strcmp(as, "bool") != 0)
        return fail("ini get: --as takes text, int or bool, not %s", as);
    // The number is parsed before the file is loaded, so a bad default is refused even when the
    // key exists and the default would not be needed. As text, a default may be anything.
    if (def && strcmp(as, "text") != 0 && !parse_int(def, INT32_MIN, INT32_MAX, &def_number))
        return fail("ini get: --default with --as %s takes a number, not %s", as, def);

    IniFile ini;
    if (ini.load(args.operands[1].c_str())) return 1;
    VXIniHandle *h = &ini.handle;
    // Asks only whether the key is there and where its value starts in the text. The getters
    // further down search again by name, so their own default values do not decide whether a key
    // counts as missing.
    const char *found = VXIniLookup(h, section, key);
    bool json = args.has("--json");
    if (!found) {
        if (!def)
            return fail("ini get: %s: no key %s in [%s] or [VXDefault]", ini.shown().c_str(), key,
                        section);
        if (!json) {
            // Plain output repeats the default as typed, while JSON gives it the asked type: with
            // --as bool and --default 7 this prints 7, but the JSON value is true.
            fprintf(out, "%s\n", def);
            return 0;
        }
        Json j(out);
        j.begin_object();
        if (strcmp(as, "text") == 0)
            j.string("value", def);
        else if (strcmp(as, "int") == 0)
            j.number("value", def_number);
        else
            j.boolean("value", def_number != 0);
        j.boolean("default", true);
        j.end_object();
        return 0;
    }
    bool cut = too_long(found);
    // Steps through the "+" lines behind the value, testing each from the character after its "+".
    // At the end of the text the step lands on the tail's "[", which ends the loop. The whole
    // entry is tested before anything is printed, so an overlong line leaves no partial output.
    for (const char *line = strchr(found, '\n') + 1; *line == '+'; line = strchr(line, '\n') + 1)
        cut = cut || too_long(line + 1);
    if (cut)
        return fail("ini get: %s: %s has a line of more than 65534 characters", ini.shown().c_str(),
                    key);
    std::vector<char> value(value_size);
    if (json) {
        Json j(out);
        j.begin_object();
        if (strcmp(as, "int") == 0) {
            j.number("value", VXIniGetInt(h, section, key, 0));
        } else if (strcmp(as, "bool") == 0) {
            j.boolean("value", VXIniGetBool(h, section, key, 0));
        } else {
            VXIniGetString(h, section, key, "", value.data(), value_size);
            j.string("value", value.data());
        }
        j.boolean("default", false);
        // VXIniNextLine takes no section or key: it goes on from where the getter above left the
        // handle. No other lookup may come between the two.
        j.begin_array("continuation");
        while (VXIniNextLine(h, value.data(), value_size)) j.string(nullptr, value.data());
        j.end_array();
        j.end_object();
    } else if (strcmp(as, "int") == 0) {
        fprintf(out, "%d\n", static_cast<int>(VXIniGetInt(h, section, key, 0)));
    } else if (strcmp(as, "bool") == 0) {
        fprintf(out, "%d\n", static_cast<int>(VXIniGetBool(h, section, key, 0)));
    } else {
        VXIniGetString(h, section, key, "", value.data(), value_size);
        fprintf(out, "%s\n", utf8(value.data()).c_str());
        // Continuation lines are printed for text only; --as int and --as bool print the one
        // number in plain output.
        while (VXIniNextLine(h, value.data(), value_size))
            fprintf(out, "%s\n", utf8(value.data()).c_str());
    }
    return 0;
}

// Section headers as VXIniFindSection scans them: a "[" at the start of a
// line, the name up to the next "]", cut to 79 characters; a "[" without "]"
// ends the scan (the text's tail is one).
int sections(const Args &args) {
    if (!operand_count("ini sections", args, 2, 2)) return 1;
    IniFile ini;
    if (ini.load(args.operands[1].c_str())) return 1;
    const char *text = ini.handle.text;
    // With the tail inside the range, the scan always meets a final "[" without "]" and stops
    // there at the latest.
    const char *end = text + ini.handle.length + 2;  // the tail "\n[" included
    std::vector<std::string> names;
    for (const char *p = text; p < end;) {
        if (*p == '[') {
            const char *close = static_cast<const char *>(memchr(p, ']', end - p));
            if (!close) break;
            // The name lies between the brackets: for "[abc]" close is 4 past p, which gives 3
            // characters.
            size_t n = static_cast<size_t>(close - p - 1);
            names.emplace_back(p + 1, n < 79 ? n : 79);
        }
        const char *eol = static_cast<const char *>(memchr(p, '\n', end - p));
        if (!eol) break;
        p = eol + 1;
    }
    print_names(args, names);
    return 0;
}

// Every line of the section's body that holds an "=" offers the text in
// front of its first "=" as a key; the kernel's own key search says which of
// them it reaches.
int keys(const Args &args) {
    if (!operand_count("ini keys", args, 3, 3)) return 1;
    IniFile ini;
    if (ini.load(args.operands[1].c_str())) return 1;
    VXIniHandle *h = &ini.handle;
    const char *section = args.operands[2].c_str();
    // Besides answering yes or no, this sets body_start and body_end in the handle, which the loop
    // below walks, and the section that VXIniFindKey searches.
    if (!VXIniFindSection(h, section))
        return fail("ini keys: %s: no section answers %s", ini.shown().c_str(), section);
    const char *body_end = h->body_end;
    std::vector<std::string> names;
    for (const char *line = h->body_start; line < body_end;) {
        const char *eol = static_cast<const char *>(memchr(line, '\n', body_end - line));
        // The last line of the body may have no line break inside the range. It then ends at
        // body_end, and the step to eol + 1 ends the loop.
        if (!eol) eol = body_end;
        const char *equals = static_cast<const char *>(memchr(line, '=', eol - line));
        if (equals) {
            std::string key(line, equals);
            // Pointers are compared, not texts. For the lines "a=1" and "A=2" the lookup of "A"
            // returns the value of the first line, which is not the one behind this "=", so the
            // second key is left out.
            if (VXIniFindKey(h, key.c_str()) == equals + 1) names.push_back(key);
        }
        line = eol + 1;
    }
    print_names(args, names);
    return 0;
}

// The keys of a --host-keys file: one a line, blanks around it dropped;
// blank lines and comments (";", "#") aside.
bool read_host_keys(const char *name, std::vector<std::string> *keys) {
    std::string text;
    // fail returns 1, so its negation is the false that tells the caller to stop, with the message
    // already printed.
    if (is_directory(name)) return !fail("ini check: %s: is a directory", name);
    if (!read_input(name, size_limit, &text))
        return !fail("ini check: %s: %s", name, strerror(errno));
    for (size_t at = 0; at < text.size();) {
        size_t eol = text.find('\n', at);
        if (eol == std::string::npos) eol = text.size();
        std::string line = text.substr(at, eol - at);
        at = eol + 1;
        // The carriage return counts as a blank here, so a list with CR LF line ends gives the
        // same keys as one with LF. A line of blanks alone gives npos, which must be tested before
        // line[start] is read.
        size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == ';' || line[start] == '#') continue;
        // For "  Depth \r" the first letter is at 2 and the last at 6, so 6 - 2 + 1 = 5 characters
        // are kept. Blanks inside a key stay.
        keys->push_back(line.substr(start, line.find_last_not_of(" \t\r") - start + 1));
    }
    return true;
}

int check(const Args &args) {
    if (!operand_count("ini check", args, 2, 3)) return 1;
    IniCheckOptions options;
    // By default a key that is no kernel setting is only noted. Either --host-keys or --strict
    // turns such keys into warnings, which count for the exit status.
    options.other_keys = OtherKeys::note;
    if (args.has("--host-keys") && args.has("--strict"))
        return fail("ini check: --host-keys and --strict exclude each other");
    if (args.has("--host-keys")) {
        const char *keys = args.get("--host-keys");
        // Standard input can be read through only once, so it cannot serve both lists.
        if (strcmp(keys, "-") == 0 && args.operands[1] == "-")
            return fail("ini check: standard input cannot be the file and the host's keys");
        if (!read_host_keys(keys, &options.host_keys)) return 1;
        options.other_keys = OtherKeys::warn;
    }
    if (args.has("--strict")) options.other_keys = OtherKeys::warn;
    IniFile ini;
    if (ini.load(args.operands[1].c_str())) return 1;
    // A nullptr makes check_ini treat every section as one that holds kernel settings.
    const char *section = args.operands.size() == 3 ? args.operands[2].c_str() : nullptr;
    std::vector<IniWarning> warnings = check_ini(&ini.handle, section, options);
    if (args.has("--json")) {
        Json j(out);
        json_warnings(j, warnings);
    } else {
        for (const IniWarning &w : warnings)
            fprintf(out, "%s:%u: %s%s\n", ini.given.c_str(), w.line, w.note ? "note: " : "",
                    utf8(w.text).c_str());
    }
    // Notes are passed over, so a file with nothing but notes gives 0. The output format has no
    // influence on the status.
    for (const IniWarning &w : warnings)
        if (!w.note) return 1;
    return 0;
}

// Names and values that the written line would not give back: a line break
// starts a new line, an "=" in a key splits it, a key line that begins with
// "[" or "+" reads as a header or a continuation, and a "]" ends a section
// name.
bool writable(const char *command, const char *section, const char *key, const char *value) {
    // The first rule that is broken sets the message. A value of nullptr stands for a deletion and
    // skips the tests of the value.
    const char *fault = nullptr;
    if (!*section || strpbrk(section, "]\r\n"))
        fault = "a section name that is not empty and holds no \"]\" or line break";
    else if (!*key || strpbrk(key, "=\r\n") || *key == '[' || *key == '+')
        fault =
            "a key that is not empty, holds no \"=\" or line break and does not begin with \"[\" "
            "or \"+\"";
    else if (value && strpbrk(value, "\r\n"))
        fault = "a value without line breaks";
    else if (value && strlen(value) > value_size - 1u)
        fault = "a value of at most 65534 characters, as much as the kernel's getters read";
    if (fault) fail("%s: an ini line needs %s", command, fault);
    return !fault;
}

int save(IniFile &ini) {
    // Uses the name that load settled on, with its "." where one was added, so that the text goes
    // back to the file it came from.
    int32_t code = VXIniSave(&ini.handle, ini.kernel_name.c_str());
    return code ? fail("ini: %s: %s", ini.shown().c_str(), utf8(VXErrorText(code)).c_str()) : 0;
}

bool writable_file(const char *command, const char *name) {
    if (strcmp(name, "-") != 0) return true;
    fail("%s: standard input cannot be written: name a file", command);
    return false;
}

int set(const Args &args) {
    if (!operand_count("ini set", args, 5, 5)) return 1;
    const char *name = args.operands[1].c_str();
    const char *section = args.operands[2].c_str();
    const char *key = args.operands[3].c_str();
    const char *value = args.operands[4].c_str();
    // Both tests come before the load, so a refused argument touches no file and "-" does not wait
    // for input.
    if (!writable("ini set", section, key, value) || !writable_file("ini set", name)) return 1;
    IniFile ini;
    if (ini.load(name, true)) return 1;
    int32_t code = VXIniSetValue(&ini.handle, section, key, value);
    if (code) return fail("ini set: %s", utf8(VXErrorText(code)).c_str());
    return save(ini);
}

int del(const Args &args) {
    if (!operand_count("ini del", args, 4, 4)) return 1;
    const char *name = args.operands[1].c_str();
    const char *section = args.operands[2].c_str();
    const char *key = args.operands[3].c_str();
    if (!writable("ini del", section, key, nullptr) || !writable_file("ini del", name)) return 1;
    IniFile ini;
    if (ini.load(name)) return 1;
    // Deleting finds the key as setting does: the first section that
    // answers, the key cut to 39 characters.
    std::string cut = std::string(key).substr(0, 39);
    // The section must be found first, because VXIniFindKey searches the one the handle holds.
    // Unlike get, this does not fall back to "VXDefault", so a key that exists only there counts
    // as missing.
    if (!VXIniFindSection(&ini.handle, section) || !VXIniFindKey(&ini.handle, cut.c_str()))
        return fail("ini del: %s: no key %s in [%s]", ini.shown().c_str(), key, section);
    // A nullptr as the value asks for deletion. The full key is passed here, while the test above
    // used the cut one.
    int32_t code = VXIniSetValue(&ini.handle, section, key, nullptr);
    if (code) return fail("ini del: %s", utf8(VXErrorText(code)).c_str());
    return save(ini);
}

}  // namespace

int ini_command(int argc, char **argv) {
    Args args;
    std::vector<Option> options = {{"--default", true},
                                   {"--as", true},
                                   {"--json", false},
                                   {"--host-keys", true},
                                   {"--strict", false}};
    // Options are declared for all subcommands together, so the parser accepts each of them
    // anywhere; the tests below sort out which subcommand may have them.
    if (!parse_args("ini", argc, argv, options, &args)) return 1;
    if (args.help) {
        fputs(ini_usage, out);
        return 0;
    }
    if (args.operands.empty()) return fail("ini: missing subcommand (see vxrt ini --help)");
    const std::string &what = args.operands[0];
    if (what != "get" && (args.has("--default") || args.has("--as")))
        return fail("ini %s: --default and --as belong to ini get", what.c_str());
    if (what != "check" && (args.has("--host-keys") || args.has("--strict")))
        return fail("ini %s: --host-keys and --strict belong to ini check", what.c_str());
    if ((what == "set" || what == "del") && args.has("--json"))
        return fail("ini %s: prints nothing to give as JSON", what.c_str());
    // Comes after the option tests and before the first kernel call, so help and misplaced options
    // are dealt with without a kernel.
    if (start_kernel(44)) return 1;
    if (what == "get") return get(args);
    if (what == "sections") return sections(args);
    if (what == "keys") return keys(args);
    if (what == "check") return check(args);
    if (what == "set") return set(args);
    if (what == "del") return del(args);
    return fail("ini: no subcommand %s (see vxrt ini --help)", what.c_str());
}
