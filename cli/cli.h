// The vxrt command: shared pieces of its subcommands.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <string_view>
#include <vector>

#include "vxrt.h"

// The command's standard output.  The kernel's console is moved to standard
// error (see main), so that standard output carries only what the command
// prints itself.
extern FILE *out;

// Prints "vxrt: " and the message to standard error; returns exit status 1.
#if defined(__MINGW32__)
int fail(const char *format, ...) __attribute__((format(gnu_printf, 1, 2)));  // mingw's own printf
#else
int fail(const char *format, ...) __attribute__((format(printf, 1, 2)));
#endif

// A subcommand's words after its name: options and their values, and the
// other words (operands) in order.
struct Option {
    const char *name;  // "--lang"
    bool takes_value;
};

struct Args {
    std::vector<std::string> operands;
    std::vector<std::pair<std::string, std::string>> values;  // options given, in order
    bool help = false;

    bool has(std::string_view name) const;
    // The last value given for the option, or def.
    const char *get(std::string_view name, const char *def = nullptr) const;
};

// Reads words against the options allowed (-h and --help always are);
// "--opt value", "--opt=value" and "--" work.  On a fault prints the message
// and returns false.
bool parse_args(const char *command, int argc, char **argv, const std::vector<Option> &options,
                Args *args);
// Operand count check: prints a message naming the command and returns false
// when the count lies outside min..max.
bool operand_count(const char *command, const Args &args, size_t min, size_t max);

// Whole-word integer in decimal, or hex with 0x; false when the text is no
// such number or lies outside min..max.
bool parse_int(const char *text, long long min, long long max, long long *value);

// Languages: the six of the message catalogue, by number or tag.
struct Language {
    uint16_t number;
    const char *tag;
    const char *name;
};
extern const Language languages[6];
// A language of the catalogue by its number or its tag; false otherwise
// (the kernel itself takes any number, with UK English texts for the
// others, but a command given one would only hide the typing error).
bool parse_language(const char *text, uint16_t *language);
// parse_language, then a message naming the command when the text is no
// language or one that has no texts; false then.
bool read_language(const char *command, const char *text, uint16_t *language);
// The name of a catalogue language, or null.
const char *language_name(uint16_t number);

// Kernel text (8-bit Windows-1252) as UTF-8: multi-byte UTF-8 sequences
// pass unchanged, every other byte above 127 is read as Windows-1252.  So
// paths of the Linux file system and the kernel's message texts both come
// out right.  JSON and vxrt plain always take this.
std::string to_utf8(std::string_view text);
// The global option --raw: kernel texts and ini values are printed as the
// bytes they are.
extern bool raw_output;
// Kernel text as the command prints it: to_utf8, or with --raw unchanged.
std::string utf8(std::string_view text);
void print_text(const char *text);  // utf8 of text to out
// The other way, for text that the kernel reads (a date format): UTF-8
// sequences become their Windows-1252 byte, or "?" when the code page has
// none; other bytes pass unchanged.
std::string cp1252(std::string_view text);
// The same for text that must be exact: false when it is no UTF-8 or holds
// a character that Windows-1252 lacks.
bool cp1252_exact(std::string_view text, std::string *out);

// The Linux path of a kernel path (VXPathToSystem), or "" for a path that
// has none and on Windows, where the kernel's path is the system's.
std::string linux_path(const std::string &kernel_path);
// The kernel path and, in parentheses, its Linux path when there is one.
std::string both_forms(const std::string &kernel_path);
// The whole of a file, or of standard input for "-", but stops once more
// than limit bytes are read; false with errno set on a failure.
bool read_input(const std::string &name, size_t limit, std::string *text);
// A file of the command's own, removed when the object goes: the pattern
// holds "XXXXXX", which mkstemps makes unique (a suffix after it stays).
struct ScratchFile {
    std::string path;
    ~ScratchFile();
    // false with errno set when the file cannot be made or written.
    bool create(const std::string &pattern, const std::string &text);
};

// Starts the kernel for a subcommand other than env: on a settings file of
// its own that sets "Language" and the settings lines given, and nothing
// else, so that the result does not depend on ini files found along PATH.
// Returns 0 or prints a message and returns 1.
int start_kernel(uint16_t language, const std::string &settings = "");
// The number of records in the kernel's error log (all chains).
uint16_t error_record_count(void);

// Subcommands: main passes the words after the subcommand's name.
int env_command(int argc, char **argv);
int ini_command(int argc, char **argv);
int error_command(int argc, char **argv);
int errors_command(int argc, char **argv);
int date_command(int argc, char **argv);
int charset_command(int argc, char **argv);
int plain_command(int argc, char **argv);
int locale_command(int argc, char **argv);
int dump_command(int argc, char **argv);
// vxrt locale build DESCRIPTION OUT (args as locale_command parsed them).
int locale_build(const Args &args);

extern const char env_usage[];
extern const char ini_usage[];
extern const char error_usage[];
extern const char errors_usage[];
extern const char date_usage[];
extern const char charset_usage[];
extern const char plain_usage[];
extern const char locale_usage[];
extern const char dump_usage[];

// ---- The command's own files (files.cpp) ----

// TMPDIR, else the system's temporary directory.
std::string temp_dir();
// A new file, opened for reading and writing, whose name is `pattern` with
// the six X before its last suffix_length characters replaced (mkstemps);
// -1 with errno set on failure.
int create_temp_file(std::string *pattern, int suffix_length);
// A new directory named like `pattern`, whose last six characters are X
// (mkdtemp).
bool create_temp_dir(std::string *pattern);
// Writes all of text to the descriptor.
bool write_all(int fd, const std::string &text);
// The absolute path of an existing file, links resolved where the system has
// them.
bool full_path(const char *file, std::string *path);
bool is_regular_file(const std::string &path);
// `link` names the file `target` (on Windows: a copy of it).
bool link_file(const std::string &target, const std::string &link);
// Moves `from` over the file `to` (which may exist) in one step.
bool replace_file(const std::string &from, const char *to);
