// vxrt env: starts the kernel as a host would and shows what it set up,
// leaving the host's log file as it is.
#include "cli/env.h"

#include <string.h>
#include <strings.h>

#include "cli/cli.h"

// Turns command-line arguments into one real kernel start-up and a report of its outcome. The
// arguments are parsed and checked first, then VXStartup runs, then gather_report fills a Report
// that goes to either the text or the JSON printer. Start-up options travel as a bit mask: one
// function reads text into bits, another turns bits back into names, and both work from the same
// table. Bits that the command adds for its own needs are taken out of the mask again before it is
// reported.
const char env_usage[] =
    "usage: vxrt env [--program NAME] [--host-version VERSION] [--ini FILE]\n"
    "                [--section SECTION] [--options OPTIONS] [--open-log] [--json]\n"
    "\n"
    "Starts the kernel as the program NAME (default vxrt) with VXStartup, as a\n"
    "host would, and prints the environment it set up: the ini file it found and\n"
    "how, the settings section, every start-up setting with its value and where\n"
    "it came from (the settings section, the section \"VXDefault\", the default,\n"
    "a start-up option or an environment variable), the directories, the\n"
    "language, the log, the places a crash dump would go, the allocator, the\n"
    "start-up result, the errors raised, newest first, and the warnings of vxrt\n"
    "ini check for the ini file and its settings section, and of a \"Locale\"\n"
    "that names no locale of the locale file.  It shows what start-up recorded\n"
    "(VXStartupSettings).\n"
    "Paths are shown in the kernel's Windows form and as Linux paths.\n"
    "\n"
    "  --program NAME     the program name given to VXStartup\n"
    "  --host-version VERSION\n"
    "                     the version given to VXStartup (default: vxrt's own)\n"
    "  --ini FILE         the ini name given to VXStartup; without it the kernel\n"
    "                     searches: VXINI, then NAME.ini and vxcommon.ini in the\n"
    "                     current directory, the program directory and along PATH,\n"
    "                     and on Linux beside the executable, in $XDG_CONFIG_HOME\n"
    "                     (or ~/.config) and in /etc\n"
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

// The name is kept without its VXSTART_ prefix: parse_options strips the prefix from what the user
// typed, and option_names puts it back.
struct StartOption {
    uint32_t bit;
    const char *name;
};

// Serves both directions, so a bit without a row can be given as a number but not by name, and
// shows in the report's number but not among its names. The order of the rows is the order in
// which names are reported.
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

// Tries the text as one number, then as a comma-separated list: "KEEP_INI,vxstart_log_append"
// gives VXSTART_KEEP_INI | VXSTART_LOG_APPEND. On false, *options may already hold the bits of
// names before the unknown one, so the caller must not use it.
bool parse_options(const char *text, uint32_t *options) {
    long long n;
    // The bounds keep the value within 32 bits, so the cast loses nothing. A number is not held
    // against the table.
    if (parse_int(text, 0, UINT32_MAX, &n)) {
        *options = static_cast<uint32_t>(n);
        return true;
    }
    *options = 0;
    std::string list = text;
    // With <= an empty last piece is examined too: in "KEEP_INI," the comma is at 8 and the size
    // is 9, so start becomes 9, the name is empty, no row matches and the list is refused. After
    // the last piece start is size + 1, which ends the loop.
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

}  // namespace

std::vector<std::string> option_names(uint32_t options) {
    std::vector<std::string> names;
    for (const StartOption &o : start_options)
        if (options & o.bit) names.push_back(std::string("VXSTART_") + o.name);
    return names;
}

int env_command(int argc, char **argv) {
    Args args;
    std::vector<Option> options = {
        {"--program", true}, {"--host-version", true}, {"--ini", true},   {"--section", true},
        {"--options", true}, {"--open-log", false},    {"--json", false},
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
    const char *version = args.get("--host-version", VXRT_VERSION);
    const char *ini = args.get("--ini");
    const char *section = args.get("--section");

    // VXSTART_KEEP_INI changes nothing but the closing of the kernel ini at
    // the end of start-up, which gather does instead.  Start-up leaves the
    // host's log file alone, or appends to it with --open-log.  The report
    // shows the options as given.
    Report r;
    uint32_t added =
        VXSTART_KEEP_INI | (args.has("--open-log") ? VXSTART_LOG_APPEND : VXSTART_NO_LOG_OPEN);
    r.result = VXStartup(program, version, "", requested | added, ini, section);
    // This result ends the command before any kernel state is read; other failures go on to the
    // report.
    if (r.result == VXERR_INVALID_INSTANCE)
        return fail("env: the kernel is not attached to the process");
    // Takes out just the bits the user did not ask for. With --options KEEP_INI, added holds
    // KEEP_INI and NO_LOG_OPEN, but only NO_LOG_OPEN is masked.
    r.options = VXStartupState()->options & ~(added & ~requested);
    // Needs r.options in its final form: the search for the log file stops when it sees
    // VXSTART_NO_LOG_OPEN there, so the added bit would hide the file the host opens.
    gather_report(&r, !(requested & VXSTART_KEEP_INI));
    if (args.has("--json"))
        print_json_report(r);
    else
        print_text_report(r);
    // Tested after printing, so that a failed start-up still shows how far it came.
    if (r.result != 0)
        return fail("env: start-up failed: %d %s", static_cast<int>(r.result),
                    utf8(VXErrorText(r.result)).c_str());
    return 0;
}
