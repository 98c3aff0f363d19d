// Command-line words: options, numbers and languages.
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "cli/cli.h"

// Turns the words after a subcommand's name into options and operands, and reads numbers and
// languages from such words. parse_args fills an Args in the order the words came; has and get
// then search its list of options by name. parse_language takes a number through parse_int or a
// tag from the languages table. parse_int and parse_language only return false on bad text, while
// parse_args, operand_count and read_language also print the message through fail.
bool Args::has(std::string_view name) const {
    for (const auto &v : values)
        if (v.first == name) return true;
    return false;
}

// A later match overwrites an earlier one, so "--lang 1 --lang 49" gives "49". The pointer belongs
// to the string held in values and is good only while that list stays unchanged.
const char *Args::get(std::string_view name, const char *def) const {
    const char *value = def;
    for (const auto &v : values)
        if (v.first == name) value = v.second.c_str();
    return value;
}

bool parse_args(const char *command, int argc, char **argv, const std::vector<Option> &options,
                Args *args) {
    bool only_operands = false;
    for (int i = 0; i < argc; ++i) {
        std::string word = argv[i];
        // A lone "-" and negative numbers (error codes, day counts) are operands.
        bool looks_like_option =
            word.size() > 1 && word[0] == '-' && !(word[1] >= '0' && word[1] <= '9');
        // Tested before "--" is looked for, so after a first "--" even a second one is an operand.
        if (only_operands || !looks_like_option) {
            args->operands.push_back(word);
            continue;
        }
        if (word == "--") {
            only_operands = true;
            continue;
        }
        if (word == "-h" || word == "--help") {
            args->help = true;
            continue;
        }
        std::string name = word, value;
        size_t equals = word.find('=');
        bool inline_value = equals != std::string::npos;
        // The first "=" splits the word: "--opt=a=b" has the value "a=b", and "--opt=" an empty
        // value that does not use up the next word.
        if (inline_value) {
            name = word.substr(0, equals);
            value = word.substr(equals + 1);
        }
        const Option *option = nullptr;
        for (const Option &o : options)
            if (name == o.name) option = &o;
        if (!option) {
            fail("%s: unknown option %s (see vxrt %s --help)", command, name.c_str(), command);
            return false;
        }
        if (!option->takes_value) {
            if (inline_value) {
                fail("%s: option %s takes no value", command, name.c_str());
                return false;
            }
        } else if (!inline_value) {
            if (i + 1 >= argc) {
                fail("%s: option %s needs a value", command, name.c_str());
                return false;
            }
            value = argv[++i];
        }
        // An option without a value is stored with an empty one, so that has still finds it.
        args->values.emplace_back(name, value);
    }
    return true;
}

bool operand_count(const char *command, const Args &args, size_t min, size_t max) {
    size_t n = args.operands.size();
    if (n >= min && n <= max) return true;
    if (n < min)
        fail("%s: missing operand (see vxrt %s --help)", command, command);
    else
        fail("%s: unexpected operand %s (see vxrt %s --help)", command, args.operands[max].c_str(),
             command);
    return false;
}

bool parse_int(const char *text, long long min, long long max, long long *value) {
    if (!text || !*text) return false;
    errno = 0;
    char *end = nullptr;
    const char *digits = text + (*text == '-' || *text == '+');
    // The base is chosen here rather than left to strtoll, which would read a leading 0 as octal:
    // "010" is 10.
    bool hex = digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    // strtoll would take leading blanks and a sign after "0x"; neither is a number here.
    if (*digits < '0' || *digits > '9') return false;
    long long n = strtoll(text, &end, hex ? 16 : 10);
    // A bare "0x" fails here, since strtoll stops at the "x". *value is written only on success.
    if (errno != 0 || *end != 0 || n < min || n > max) return false;
    *value = n;
    return true;
}

// The message in read_language lists these numbers and tags by hand, so both change together.
const Language languages[6] = {
    {44, "en-gb", "English, United Kingdom"},
    {1, "en-us", "English, United States"},
    {31, "nl", "Dutch"},
    {33, "fr", "French"},
    {34, "es", "Spanish"},
    {49, "de", "German"},
};

bool parse_language(const char *text, uint16_t *language) {
    long long n = 0;
    bool number = parse_int(text, 1, 65535, &n);
    for (const Language &l : languages) {
        if (strcasecmp(text, l.tag) == 0 || (number && n == l.number)) {
            *language = l.number;
            return true;
        }
    }
    return false;
}

bool read_language(const char *command, const char *text, uint16_t *language) {
    if (parse_language(text, language)) return true;
    fail(
        "%s: not a language with texts: %s (44, 1, 31, 33, 34, 49, en-gb, en-us, nl, fr, es "
        "or de)",
        command, text);
    return false;
}

const char *language_name(uint16_t number) {
    for (const Language &l : languages)
        if (l.number == number) return l.name;
    return nullptr;
}
