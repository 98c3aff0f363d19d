// vxrt error, vxrt errors: texts of error codes from the message catalogue.
#include <string.h>

#include "cli/cli.h"

const char error_usage[] =
    "usage: vxrt error CODE... [--lang LANGUAGE]\n"
    "\n"
    "Prints the text of each error code, one line per code: the code, two\n"
    "blanks and the text.  Codes the kernel has no text for read \"Error CODE\".\n"
    "\n"
    "  --lang LANGUAGE  44 (the default), 1, 31, 33, 34, 49, a tag (en-gb, en-us,\n"
    "                   nl, fr, es, de), or all: one line per language, with the\n"
    "                   language number after the code.  Other numbers fall back\n"
    "                   to UK English, as the kernel's \"Language\" setting does.\n";

const char errors_usage[] =
    "usage: vxrt errors [--lang LANGUAGE]\n"
    "\n"
    "Prints every code that has a text in the kernel's message table: 0 and the\n"
    "kernel's own codes from -1000 to -1097.  --lang as for vxrt error.\n";

namespace {

// The languages to print: one, or all of the catalogue's (in its order).
bool read_languages(const char *command, const Args &args, std::vector<uint16_t> *list, bool *all) {
    const char *text = args.get("--lang", "44");
    *all = strcmp(text, "all") == 0;
    if (*all) {
        for (const VXLanguageEntry *e = VXMsgTables; e->language; ++e) list->push_back(e->language);
        return true;
    }
    uint16_t language;
    if (!parse_language(text, &language)) {
        fail("%s: not a language: %s", command, text);
        return false;
    }
    list->push_back(language);
    return true;
}

void print_code(int32_t code, uint16_t language, bool all, int width) {
    if (all)
        fprintf(out, "%*d  %2u  ", width, static_cast<int>(code), language);
    else
        fprintf(out, "%*d  ", width, static_cast<int>(code));
    print_text(VXErrorTextLang(code, language));
    fputc('\n', out);
}

}  // namespace

int error_command(int argc, char **argv) {
    Args args;
    if (!parse_args("error", argc, argv, {{"--lang", true}}, &args)) return 1;
    if (args.help) {
        fputs(error_usage, out);
        return 0;
    }
    if (!operand_count("error", args, 1, SIZE_MAX)) return 1;
    std::vector<uint16_t> list;
    bool all;
    if (!read_languages("error", args, &list, &all)) return 1;
    std::vector<int32_t> codes;
    for (const std::string &word : args.operands) {
        long long code;
        if (!parse_int(word.c_str(), INT32_MIN, INT32_MAX, &code))
            return fail("error: not an error code: %s", word.c_str());
        codes.push_back(static_cast<int32_t>(code));
    }
    if (start_kernel(44)) return 1;
    for (int32_t code : codes)
        for (uint16_t language : list) print_code(code, language, all, 0);
    return 0;
}

int errors_command(int argc, char **argv) {
    Args args;
    if (!parse_args("errors", argc, argv, {{"--lang", true}}, &args)) return 1;
    if (args.help) {
        fputs(errors_usage, out);
        return 0;
    }
    if (!operand_count("errors", args, 0, 0)) return 1;
    std::vector<uint16_t> list;
    bool all;
    if (!read_languages("errors", args, &list, &all)) return 1;
    if (start_kernel(44)) return 1;
    // The message table says which codes have a text; the others would only
    // read "Error CODE".
    VXMsgTable table = (VXMsgTable)VXLanguageSelect(VXMsgTables, 44);
    for (int32_t code = 0; code >= -1097; code = code == 0 ? -1000 : code - 1) {
        if (!table || !table(static_cast<int16_t>(code))) continue;
        for (uint16_t language : list) print_code(code, language, all, 5);
    }
    return 0;
}
