// vxrt: the runtime kernel's services from the shell.  A small host of the
// kernel: it links the shared library and uses only the public header.
#include <errno.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "cli/cli.h"

FILE *out = stdout;

int fail(const char *format, ...) {
    fflush(out);
    fputs("vxrt: ", stderr);
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fputc('\n', stderr);
    return 1;
}

int start_kernel(uint16_t language, const std::string &settings) {
    std::string ini = "[VXDefault]\nLanguage=" + std::to_string(language) + "\n" + settings;
    ScratchFile file;
    if (!file.create(temp_dir() + "/vxrt-XXXXXX.ini", ini))
        return fail("cannot write a settings file in %s: %s", temp_dir().c_str(), strerror(errno));
    // Directories that fail their checks are no matter here: the commands
    // that start this way do not use them.
    int32_t rc =
        VXStartup("vxrt", VXRT_VERSION, "", VXSTART_QUIET_DIRS, file.path.c_str(), nullptr);
    if (rc == VXERR_INI_NOT_FOUND)
        return fail("cannot start the kernel: %s", utf8(VXErrorText(rc)).c_str());
    return 0;
}

uint16_t error_record_count(void) {
    uint16_t n = 0;
    while (n < VXERRLOG_CAPACITY && VXErrorChainText(1, n)) ++n;
    return n;
}

namespace {

struct Command {
    const char *name;
    int (*run)(int argc, char **argv);
    const char *usage;
    const char *summary;
};

const Command commands[] = {
    {"env", env_command, env_usage, "start the kernel as a program and show what it set up"},
    {"ini", ini_command, ini_usage, "read and change ini files as the kernel does"},
    {"error", error_command, error_usage, "the texts of error codes"},
    {"errors", errors_command, errors_usage, "the table of the kernel's error codes"},
    {"date", date_command, date_usage, "read, format and compute dates"},
    {"charset", charset_command, charset_usage, "translate text between character sets"},
    {"plain", plain_command, plain_usage, "text in plain letters, without diacritics"},
    {"locale", locale_command, locale_usage, "list, show and build locale files"},
    {"dump", dump_command, dump_usage, "the summary of a crash dump"},
};

void print_usage(FILE *file) {
    fputs(
        "usage: vxrt [--raw] COMMAND [ARGUMENTS]\n"
        "       vxrt COMMAND --help\n"
        "\n"
        "The runtime kernel's services from the shell.\n"
        "\n"
        "Commands:\n",
        file);
    for (const Command &c : commands) fprintf(file, "  %-8s %s\n", c.name, c.summary);
    fputs(
        "  help     this text, or a command's (vxrt help COMMAND); vxrt help --man\n"
        "           writes all of them as the manual page vxrt(1)\n"
        "\n"
        "Options:\n"
        "  -h, --help  this text\n"
        "  --version   the command's version and the kernel library's\n"
        "  --raw       kernel texts and ini values as the bytes they are\n"
        "              (Windows-1252), in front of the command\n"
        "\n"
        "The kernel's texts and ini values are printed as UTF-8, on a terminal\n"
        "and into a pipe or file alike; bytes that already form UTF-8 (a Linux\n"
        "path) pass unchanged, other bytes above 127 are read as Windows-1252.\n"
        "JSON is UTF-8 always, with --raw too.\n"
        "Log lines that the kernel writes to its console go to standard error.\n"
        "Exit status: 0 on success, 1 on failure (with a message on standard error).\n",
        file);
}

// Text as roff prints it unchanged: backslashes escaped, and a line that
// would begin with a request (".", "'") guarded.
std::string roff(const std::string &text) {
    std::string r;
    bool line_start = true;
    for (char c : text) {
        if (line_start && (c == '.' || c == '\'')) r += "\\&";
        r += c == '\\' ? std::string("\\e") : std::string(1, c);
        line_start = c == '\n';
    }
    return r;
}

// The manual page vxrt(1): the text of vxrt --help and of each command's
// --help, as they are, in no-fill blocks.
void print_man_page(void) {
#if defined(_WIN32)
    // No memory streams: the usage goes through a temporary file.
    FILE *text = tmpfile();
    if (!text) return;
    print_usage(text);
    long size = ftell(text);
    rewind(text);
    char *usage = static_cast<char *>(calloc(static_cast<size_t>(size > 0 ? size : 0) + 1, 1));
    if (usage && size > 0 && fread(usage, 1, static_cast<size_t>(size), text) == 0) usage[0] = 0;
    fclose(text);
    if (!usage) return;
#else
    char *usage = nullptr;
    size_t size = 0;
    FILE *text = open_memstream(&usage, &size);
    if (!text) return;
    print_usage(text);
    fclose(text);
#endif
    fprintf(out, ".TH VXRT 1 \"\" \"vxrt %s\" \"User Commands\"\n", VXRT_VERSION);
    fputs(".SH NAME\nvxrt \\- the runtime kernel's services from the shell\n", out);
    fprintf(out, ".SH SYNOPSIS\n.nf\n%s.fi\n", roff(usage).c_str());
    free(usage);
    fputs(".SH COMMANDS\n", out);
    for (const Command &c : commands)
        fprintf(out, ".SS %s\n%s\n.nf\n%s.fi\n", c.name, roff(c.summary).c_str(),
                roff(c.usage).c_str());
    fputs(".SH SEE ALSO\niconv(1)\n", out);
}

const Command *find_command(const char *name) {
    for (const Command &c : commands)
        if (strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

int run(int argc, char **argv) {
    if (argc >= 2 && strcmp(argv[1], "--raw") == 0) {
        raw_output = true;
        --argc;
        ++argv;
    }
    if (argc < 2) {
        print_usage(stderr);
        return 1;
    }
    const char *name = argv[1];
    if (strcmp(name, "-h") == 0 || strcmp(name, "--help") == 0) {
        print_usage(out);
        return 0;
    }
    if (strcmp(name, "--version") == 0) {
        fprintf(out, "vxrt %s, library %s\n", VXRT_VERSION, VXLibraryVersion());
        return 0;
    }
    if (strcmp(name, "help") == 0) {
        if (argc < 3) {
            print_usage(out);
            return 0;
        }
        if (strcmp(argv[2], "--man") == 0) {
            print_man_page();
            return 0;
        }
        const Command *c = find_command(argv[2]);
        if (!c) return fail("no command %s (see vxrt --help)", argv[2]);
        fputs(c->usage, out);
        return 0;
    }
    const Command *c = find_command(name);
    if (!c) return fail("no command %s (see vxrt --help)", name);
    return c->run(argc - 2, argv + 2);
}

}  // namespace

int main(int argc, char **argv) {
    // The kernel writes its console lines to file descriptor 1: point that
    // at standard error and keep the real standard output for the command.
    int fd = dup(STDOUT_FILENO);
    if (fd >= 0 && (out = fdopen(fd, "w")) != nullptr)
        dup2(STDERR_FILENO, STDOUT_FILENO);
    else
        out = stdout;
#if defined(_WIN32)
    // There the kernel's console is the system's standard output handle, and
    // the command's input and output are bytes, not text.
    SetStdHandle(STD_OUTPUT_HANDLE, GetStdHandle(STD_ERROR_HANDLE));
    _setmode(_fileno(out), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
#endif

    int rc = run(argc, argv);
    if (VXStartupState()->start_count > 0) VXShutdown(0);
    if (fflush(out) != 0 || ferror(out)) {
        fprintf(stderr, "vxrt: cannot write the output: %s\n", strerror(errno));
        return 1;
    }
    return rc;
}
