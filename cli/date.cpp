// vxrt date: the kernel's calendar: reading, formatting and arithmetic.
#include <string.h>

#include "cli/cli.h"

const char date_usage[] =
    "usage: vxrt date parse TEXT [--lang LANGUAGE]\n"
    "       vxrt date format DATE FORMAT [--lang LANGUAGE]\n"
    "       vxrt date format DATE --style 1|2|3 [--lang LANGUAGE]\n"
    "       vxrt date add DATE DAYS [MONTHS [YEARS]]\n"
    "       vxrt date diff FIRST SECOND\n"
    "\n"
    "A DATE is day, month and year as the kernel reads them (25/12/2025,\n"
    "25 12 2025, 25:12:25), or \"today\".  Two-digit years 00 to 79 are 2000 to\n"
    "2079, 80 to 99 are 1980 to 1999.  A day or month out of range is corrected\n"
    "as the kernel corrects it, and the correction is reported on standard error.\n"
    "\n"
    "  parse   the three numbers read, the date they make, its day number (days\n"
    "          since 1 January 1980) and weekday, and any text after the year\n"
    "  format  the date through the tokens d, dd, ddd, dddd, m, mm, mmm, mmmm,\n"
    "          yy, yyyy (any case); other runs of letters vanish.  --style 1 is\n"
    "          the short date format, 2 the long, 3 the build date format, as\n"
    "          the kernel has them without settings (the short one from the\n"
    "          LC_TIME locale when it has one)\n"
    "  add     the date moved by DAYS, MONTHS and YEARS (each -32768 to 32767)\n"
    "  diff    SECOND minus FIRST in days\n"
    "\n"
    "  --lang LANGUAGE  the language of month and day names (see vxrt error --help)\n";

namespace {

// A date operand: "today", or the kernel's reading with nothing after it.
bool read_date(const char *command, const std::string &text, VXDate *date) {
    if (text == "today") {
        VXDateToday(date);
        return true;
    }
    const char *rest = VXDateParse(date, text.c_str());
    while (rest && *rest == ' ') ++rest;
    if (!rest || *rest) {
        fail("%s: not a date: %s", command, text.c_str());
        return false;
    }
    return true;
}

bool read_offset(const char *command, const std::string &text, int16_t *offset) {
    long long n;
    if (!parse_int(text.c_str(), INT16_MIN, INT16_MAX, &n)) {
        fail("%s: not a number from -32768 to 32767: %s", command, text.c_str());
        return false;
    }
    *offset = static_cast<int16_t>(n);
    return true;
}

std::string formatted(const char *format, VXDate date) {
    char text[4096];
    VXDateFormat(text, sizeof text, format, &date);
    return utf8(text);
}

// The kernel raises -1045 for each field it corrects; those records, oldest
// first, go to standard error.
void report_corrections(const char *command, uint16_t records_before) {
    uint16_t now = error_record_count();
    for (uint16_t n = now - records_before; n-- > 0;)
        fprintf(stderr, "vxrt: %s: corrected: %s\n", command, utf8(VXErrorChainText(1, n)).c_str());
}

int parse(const Args &args) {
    if (!operand_count("date parse", args, 2, 2)) return 1;
    const std::string &text = args.operands[1];
    VXDate date;
    const char *rest = VXDateParse(&date, text.c_str());
    if (!rest) return fail("date parse: not a date: %s", text.c_str());
    fprintf(out, "read        %u %u %u\n", date.day, date.month, date.year);
    uint16_t before = error_record_count();
    VXDateValidate(&date, 80);
    fprintf(out, "date        %s\n", formatted("dd/mm/yyyy", date).c_str());
    fprintf(out, "day number  %d\n", static_cast<int>(VXDateDayNumber(&date)));
    fprintf(out, "weekday     %u %s\n", VXDateWeekday(&date), formatted("dddd", date).c_str());
    if (*rest) fprintf(out, "rest        \"%s\"\n", rest);
    report_corrections("date parse", before);
    return 0;
}

int format(const Args &args) {
    bool style = args.has("--style");
    if (!operand_count("date format", args, style ? 2 : 3, style ? 2 : 3)) return 1;
    VXDate date;
    if (!read_date("date format", args.operands[1], &date)) return 1;
    uint16_t before = error_record_count();
    if (style) {
        long long n;
        if (!parse_int(args.get("--style"), 1, 3, &n))
            return fail("date format: --style takes 1, 2 or 3, not %s", args.get("--style"));
        char text[64];
        VXDateFormatStyle(text, static_cast<uint16_t>(n), &date);
        fprintf(out, "%s\n", utf8(text).c_str());
    } else {
        fprintf(out, "%s\n", formatted(cp1252(args.operands[2]).c_str(), date).c_str());
    }
    report_corrections("date format", before);
    return 0;
}

int add(const Args &args) {
    if (!operand_count("date add", args, 3, 5)) return 1;
    VXDate date;
    int16_t offset[3] = {0, 0, 0};
    if (!read_date("date add", args.operands[1], &date)) return 1;
    for (size_t i = 2; i < args.operands.size(); ++i)
        if (!read_offset("date add", args.operands[i], &offset[i - 2])) return 1;
    uint16_t before = error_record_count();
    VXDateAdd(&date, offset[0], offset[1], offset[2]);
    fprintf(out, "%s\n", formatted("dd/mm/yyyy", date).c_str());
    report_corrections("date add", before);
    return 0;
}

int diff(const Args &args) {
    if (!operand_count("date diff", args, 3, 3)) return 1;
    VXDate first, second;
    if (!read_date("date diff", args.operands[1], &first)) return 1;
    if (!read_date("date diff", args.operands[2], &second)) return 1;
    uint16_t before = error_record_count();
    fprintf(out, "%d\n", static_cast<int>(VXDateDiff(&first, &second)));
    report_corrections("date diff", before);
    return 0;
}

}  // namespace

int date_command(int argc, char **argv) {
    Args args;
    if (!parse_args("date", argc, argv, {{"--lang", true}, {"--style", true}}, &args)) return 1;
    if (args.help) {
        fputs(date_usage, out);
        return 0;
    }
    if (args.operands.empty()) return fail("date: missing subcommand (see vxrt date --help)");
    const std::string &what = args.operands[0];
    if (args.has("--style") && what != "format")
        return fail("date %s: --style belongs to date format", what.c_str());
    uint16_t language = 44;
    if (args.has("--lang") && !parse_language(args.get("--lang"), &language))
        return fail("date: not a language: %s", args.get("--lang"));
    if (start_kernel(language)) return 1;
    if (what == "parse") return parse(args);
    if (what == "format") return format(args);
    if (what == "add") return add(args);
    if (what == "diff") return diff(args);
    return fail("date: no subcommand %s (see vxrt date --help)", what.c_str());
}
