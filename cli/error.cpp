// vxrt error, vxrt errors: texts of error codes from the message catalogue.
#include <string.h>

#include "cli/cli.h"
#include "cli/json.h"

// Looks up the texts of error codes in the message catalogue, for codes given as operands or for
// the kernel's whole list. Both commands check their arguments and settle the languages before
// they start the kernel, and create the Printer last, because creating it already begins the JSON
// array. The Printer then writes one entry per code and language and closes the array when it goes
// out of scope.
const char error_usage[] =
    "usage: vxrt error CODE... [--lang LANGUAGE] [--json]\n"
    "\n"
    "Prints the text of each error code, one line per code: the code, two\n"
    "blanks and the text.  A code the kernel has no text for (where a host\n"
    "gets \"Error CODE\") is named on standard error instead, and the exit\n"
    "status is 1.\n"
    "\n"
    "  --lang LANGUAGE  44 (the default), 1, 31, 33, 34, 49, a tag (en-gb, en-us,\n"
    "                   nl, fr, es, de), or all: one line per language, with the\n"
    "                   language number after the code.  Other numbers are\n"
    "                   refused (the kernel's \"Language\" setting falls back to\n"
    "                   UK English for them).\n"
    "  --json           an array of {\"code\", \"name\", \"language\", \"text\"}\n"
    "                   instead, the name as vxrt.h spells it (VXERR_OK), null\n"
    "                   for a code without one, and the text null for a code\n"
    "                   without a text\n";

const char errors_usage[] =
    "usage: vxrt errors [--lang LANGUAGE] [--json]\n"
    "\n"
    "Prints every code that has a text in the kernel's message table: 0 and the\n"
    "kernel's own codes from -1000 to -1097.  --lang and --json as for vxrt error.\n";

namespace {

struct CodeName {
    int32_t code;
    const char *name;
};

// The kernel's codes with their names, from the header's list.
#define CODE_NAME(name, code, text) {code, #name},
// Built from VXERR_MAP, so a code added there gains its name in the JSON and its place in the list
// of vxrt errors, in the order of the map.
const CodeName code_names[] = {VXERR_MAP(CODE_NAME)};
#undef CODE_NAME

// Whether the kernel's message table has a text for the code (the UK
// English table, which holds every code; other languages fall back to it).
bool has_text(int32_t code) {
    // The table takes 16-bit codes. Without this test 65536 would be cut to 0 by the cast and be
    // answered with the text of code 0.
    if (code < INT16_MIN || code > INT16_MAX) return false;
    VXMsgTable table = (VXMsgTable)VXLanguageSelect(VXMsgTables, 44);
    return table && table(static_cast<int16_t>(code));
}

// Null for a code outside the kernel's list, which JSON shows as a null name.
const char *name_of(int32_t code) {
    for (const CodeName &row : code_names)
        if (row.code == code) return row.name;
    return nullptr;
}

// The languages to print: one, or all of the catalogue's (in its order).
bool read_languages(const char *command, const Args &args, std::vector<uint16_t> *list, bool *all) {
    const char *text = args.get("--lang", "44");
    *all = strcmp(text, "all") == 0;
    if (*all) {
        // The catalogue ends at the entry whose language is 0.
        for (const VXLanguageEntry *e = VXMsgTables; e->language; ++e) list->push_back(e->language);
        return true;
    }
    uint16_t language;
    if (!read_language(command, text, &language)) return false;
    list->push_back(language);
    return true;
}

// The texts, one line or one JSON object per code and language.
class Printer {
public:
    // The width pads the code in the text form: 0 means no padding, and 5 fits the longest of the
    // kernel's codes, such as -1097.
    Printer(bool json, bool all, int width) : json_(out), as_json_(json), all_(all), width_(width) {
        if (as_json_) json_.begin_array();
    }
    ~Printer() {
        if (as_json_) json_.end_array();
    }
    // false for a code without a text, which the text form leaves out.
    bool print(int32_t code, uint16_t language) {
        // Asked first, so that a code without a text yields null here and not some general wording
        // from the lookup.
        const char *text = has_text(code) ? VXErrorTextLang(code, language) : nullptr;
        if (as_json_) {
            json_.begin_object();
            json_.number("code", code);
            if (const char *name = name_of(code))
                json_.string("name", name);
            else
                json_.null("name");
            json_.number("language", language);
            if (text)
                json_.string("text", text);
            else
                json_.null("text");
            json_.end_object();
            // The JSON entry has been written by now, but a missing text is still reported to the
            // caller, so the exit status does not depend on the output form.
            return text != nullptr;
        }
        if (!text) return false;
        if (all_)
            fprintf(out, "%*d  %2u  ", width_, static_cast<int>(code), language);
        else
            fprintf(out, "%*d  ", width_, static_cast<int>(code));
        print_text(text);
        fputc('\n', out);
        return true;
    }

private:
    Json json_;
    bool as_json_, all_;
    int width_;
};

}  // namespace

int error_command(int argc, char **argv) {
    Args args;
    if (!parse_args("error", argc, argv, {{"--lang", true}, {"--json", false}}, &args)) return 1;
    if (args.help) {
        fputs(error_usage, out);
        return 0;
    }
    if (!operand_count("error", args, 1, SIZE_MAX)) return 1;
    std::vector<uint16_t> list;
    bool all;
    if (!read_languages("error", args, &list, &all)) return 1;
    std::vector<int32_t> codes;
    // All operands are converted before anything is printed, so one bad word ends the command
    // without partial output.
    for (const std::string &word : args.operands) {
        long long code;
        if (!parse_int(word.c_str(), INT32_MIN, INT32_MAX, &code))
            return fail("error: not an error code: %s", word.c_str());
        codes.push_back(static_cast<int32_t>(code));
    }
    if (start_kernel(44)) return 1;
    Printer printer(args.has("--json"), all, 0);
    int status = 0;
    for (int32_t code : codes) {
        bool found = true;
        // print stands before found in the test on purpose: the other way round, the first failure
        // would skip the remaining languages.
        for (uint16_t language : list) found = printer.print(code, language) && found;
        // Reported once per code, not per language, and the loop goes on, so later codes are still
        // printed while the status keeps the failure.
        if (!found) status = fail("error: the kernel has no text for the code %d", code);
    }
    return status;
}

int errors_command(int argc, char **argv) {
    Args args;
    if (!parse_args("errors", argc, argv, {{"--lang", true}, {"--json", false}}, &args)) return 1;
    if (args.help) {
        fputs(errors_usage, out);
        return 0;
    }
    if (!operand_count("errors", args, 0, 0)) return 1;
    std::vector<uint16_t> list;
    bool all;
    if (!read_languages("errors", args, &list, &all)) return 1;
    if (start_kernel(44)) return 1;
    Printer printer(args.has("--json"), all, 5);
    // The result of print is ignored: a listed code without a text would be left out of the text
    // form and have a null text in JSON, with the status still 0.
    for (const CodeName &row : code_names)
        for (uint16_t language : list) printer.print(row.code, language);
    return 0;
}
