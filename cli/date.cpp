// vxrt date: the kernel's calendar: reading, formatting and arithmetic.
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "cli/cli.h"
#include "cli/json.h"

// Reads dates from the command line, hands them to the kernel's calendar and prints the outcome
// together with the corrections the kernel made on the way. date_command checks the options,
// starts the kernel in the chosen language and passes control to parse, format, add or diff. The
// last three take dates through the strict read_date, while parse accepts partial text and reports
// what is left over. All four note the year and the length of the error log before the kernel call
// that may correct a date; corrections compares against both afterwards, so that order must be
// kept.
const char date_usage[] =
    "usage: vxrt date parse TEXT [--lang LANGUAGE] [--json]\n"
    "       vxrt date format DATE FORMAT [--lang LANGUAGE] [--json]\n"
    "       vxrt date format DATE --style 1|2|3 [--lang LANGUAGE] [--json]\n"
    "       vxrt date add DATE DAYS [MONTHS [YEARS]] [--json]\n"
    "       vxrt date diff FIRST SECOND [--json]\n"
    "\n"
    "A DATE is day, month and year as the kernel reads them (25/12/2025,\n"
    "25 12 2025, 25:12:25), an ISO date (2025-12-25), or \"today\"; a text\n"
    "that is no such date, lacks a number, goes on after the year or has a\n"
    "sign between its digits (1-2-2025) is refused.  Two-digit years 00 to 79\n"
    "are 2000 to 2079, 80 to 99 are 1980 to 1999.  A day or month out of range\n"
    "and a year from 100 to 1899 (which becomes 1900) are corrected as the\n"
    "kernel corrects them, and the correction is reported on standard error.\n"
    "\n"
    "  parse   the numbers read, the date they make, its day number (days\n"
    "          since 1 January 1980) and weekday, and any text after the year;\n"
    "          what it corrected and what it could not read (a missing month or\n"
    "          year reads as 0, text after the year is left) go to standard error\n"
    "  format  the date through the tokens d, dd, ddd, dddd, m, mm, mmm, mmmm,\n"
    "          yy, yyyy (any case); other runs of letters vanish.  --style 1 is\n"
    "          the short date format, 2 the long, 3 the build date format, as\n"
    "          the kernel has them without settings (the short one from the\n"
    "          LC_TIME locale when it has one)\n"
    "  add     the date moved by DAYS, MONTHS and YEARS (each -32768 to 32767)\n"
    "  diff    SECOND minus FIRST in days\n"
    "\n"
    "  --lang LANGUAGE  the language of month and day names (see vxrt error --help)\n"
    "  --json           the result as a JSON object, with the corrections in it\n";

namespace {

// How many of day, month and year the kernel's reading took from text: the
// runs of digits in front of the rest it returned.
int numbers_read(const char *text, const char *rest) {
    int n = 0;
    for (const char *p = text; p < rest; ++p)
        if (*p >= '0' && *p <= '9' && (p == text || p[-1] < '0' || p[-1] > '9')) ++n;
    return n;
}

// Today's date; false, with the reason told, when the system cannot tell it
// (the kernel's date 0/0/0).
bool today(const char *command, VXDate *date) {
    VXDateToday(date);
    if (date->month != 0) return true;
    // fail returns 1, which would read as true here, so its result is dropped and false returned
    // separately.
    fail("%s: the system cannot tell today's date", command);
    return false;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// An ISO date, yyyy-mm-dd (month and day of one or two digits), into date.
bool iso_date(const std::string &text, VXDate *date) {
    int year = 0, month = 0, day = 0;
    size_t at = 0;
    // Reads at most max digits from the shared position at and succeeds with at least min. It
    // stops at the first character it cannot take, which the caller then checks.
    auto number = [&](size_t min, size_t max, int *value) {
        size_t start = at;
        while (at < text.size() && digit(text[at]) && at - start < max)
            *value = 10 * *value + (text[at++] - '0');
        return at - start >= min;
    };
    // "25/12/2025" ends here, as only two digits precede the slash. In "2025-12-25" the year
    // leaves at on 4 and the hyphen moves it to 5. The size test must come before text[at++].
    // Nothing is written to date until the whole text fits, so read_date can go on to the kernel's
    // reading.
    if (!number(4, 4, &year) || at == text.size() || text[at++] != '-') return false;
    if (!number(1, 2, &month) || at == text.size() || text[at++] != '-') return false;
    // Only the shape is checked: 2025-13-40 passes, and its month and day are left to the kernel
    // to correct.
    if (!number(1, 2, &day) || at != text.size()) return false;
    *date = VXDate{static_cast<uint16_t>(day), static_cast<uint16_t>(month),
                   static_cast<uint16_t>(year)};
    return true;
}

// A "+" or "-" with digits before and after it, which the kernel's reading
// would take as the sign of a number (2026-01-31 as the day 2026).
bool sign_between_digits(const std::string &text) {
    size_t first = text.find_first_of("0123456789");
    size_t last = text.find_last_of("0123456789");
    if (first == std::string::npos) return false;
    // The search starts at the first digit, so a leading sign does not count. In "1-2-2025" the
    // sign is at 1 and the last digit at 7, which gives true. The first sign found is enough: if
    // it lies behind the last digit, so do the later ones.
    size_t sign = text.find_first_of("+-", first);
    return sign != std::string::npos && sign < last;
}

// A date operand: "today", an ISO date, or the kernel's reading of three
// numbers with nothing after them and no sign between them.
bool read_date(const char *command, const std::string &text, VXDate *date) {
    if (text == "today") return today(command, date);
    // Must come before the sign test, which would refuse the hyphens of 2025-12-25.
    if (iso_date(text, date)) return true;
    if (sign_between_digits(text)) {
        fail("%s: not a date (a sign between its numbers): %s", command, text.c_str());
        return false;
    }
    const char *rest = VXDateParse(date, text.c_str());
    // Too few numbers are treated like a failed reading, so one message below serves both.
    // Trailing blanks are then skipped; any other character left over refuses the text.
    if (rest && numbers_read(text.c_str(), rest) < 3) rest = nullptr;
    while (rest && *rest == ' ') ++rest;
    if (!rest || *rest) {
        fail("%s: not a date (day, month and year): %s", command, text.c_str());
        return false;
    }
    return true;
}

// The limits given to parse_int are those of int16_t, so the cast below loses nothing. Hex works
// too: 0x10 is 16.
bool read_offset(const char *command, const std::string &text, int16_t *offset) {
    long long n;
    if (!parse_int(text.c_str(), INT16_MIN, INT16_MAX, &n)) {
        fail("%s: not a number from -32768 to 32767: %s", command, text.c_str());
        return false;
    }
    *offset = static_cast<int16_t>(n);
    return true;
}

// Kernel text (Windows-1252); utf8 makes it printable.
std::string formatted(const char *format, VXDate date) {
    // date is a copy, so whatever the kernel changes through the pointer does not reach the
    // caller's date.
    char text[4096];
    VXDateFormat(text, sizeof text, format, &date);
    return text;
}

// The kernel raises VXERR_INVALID_DATE for each field it corrects: those records, oldest
// first.  A year from 100 to 1899, which validation makes 1900 without a
// raise, comes first.
std::vector<std::string> corrections(uint16_t records_before,
                                     std::initializer_list<uint16_t> years) {
    // years holds the years as they were before the kernel call; afterwards they may already read
    // 1900. 1899 is listed, 99 and 1900 are not.
    std::vector<std::string> list;
    for (uint16_t year : years)
        if (year >= 100 && year < 1900)
            list.push_back("the year " + std::to_string(year) + " is before 1900: taken as 1900");
    uint16_t now = error_record_count();
    // Index 0 is the newest record, hence the countdown: with 2 records before and 4 now, n starts
    // at 2 and the texts 1 and 0 are fetched.
    for (uint16_t n = now - records_before; n-- > 0;) list.push_back(VXErrorChainText(1, n));
    return list;
}

// The result: a line of text, or with --json an object of it and the
// corrections, which the text form reports on standard error.
void print_result(const Args &args, const char *command, const char *key, const std::string &text,
                  const std::vector<std::string> &corrected) {
    if (args.has("--json")) {
        Json j(out);
        j.begin_object();
        // diff passes its day count as text like the others; under the key "days" it is turned
        // back so that JSON carries a number, not a string.
        if (strcmp(key, "days") == 0)
            j.number(key, atoll(text.c_str()));
        else
            j.string(key, text);
        j.begin_array("corrected");
        for (const std::string &c : corrected) j.string(nullptr, c);
        j.end_array();
        j.end_object();
    } else {
        fprintf(out, "%s\n", utf8(text).c_str());
    }
    // Stands outside the branches, so corrections reach standard error with --json as well and
    // standard output holds nothing but the object.
    for (const std::string &c : corrected)
        fprintf(stderr, "vxrt: %s: corrected: %s\n", command, utf8(c).c_str());
}

// Unlike read_date this refuses only what the kernel cannot read at all. The operand count of 2
// includes the word "parse" itself.
int parse(const Args &args) {
    if (!operand_count("date parse", args, 2, 2)) return 1;
    const std::string &text = args.operands[1];
    VXDate date;
    // These defaults serve "today", which has no text left over and no missing number, so the
    // tests of *rest below need no null check.
    const char *rest = "";
    int numbers = 3;
    if (text == "today") {
        if (!today("date parse", &date)) return 1;
    } else {
        // rest points into the operand's own text, which args keeps alive until the end of the
        // function.
        rest = VXDateParse(&date, text.c_str());
        if (!rest) return fail("date parse: not a date: %s", text.c_str());
        numbers = numbers_read(text.c_str(), rest);
    }
    // Validation corrects date in place; this copy keeps the numbers as they were read, for the
    // output and for the year check.
    VXDate read = date;
    uint16_t before = error_record_count();
    VXDateValidate(&date, 80);
    std::vector<std::string> corrected = corrections(before, {read.year});
    // "25 12" yields 2 numbers, so the year is named as missing; with all 3 the pointer stays null
    // and nothing is reported.
    const char *missing = numbers == 1 ? "month and year" : numbers == 2 ? "year" : nullptr;
    if (args.has("--json")) {
        Json j(out);
        j.begin_object();
        j.begin_array("read");
        j.number(nullptr, read.day);
        j.number(nullptr, read.month);
        j.number(nullptr, read.year);
        j.end_array();
        j.string("date", formatted("dd/mm/yyyy", date));
        j.number("day_number", VXDateDayNumber(&date));
        j.number("weekday", VXDateWeekday(&date));
        j.string("weekday_name", formatted("dddd", date));
        if (*rest)
            j.string("rest", rest);
        else
            j.null("rest");
        if (missing)
            j.string("missing", missing);
        else
            j.null("missing");
        j.begin_array("corrected");
        for (const std::string &c : corrected) j.string(nullptr, c);
        j.end_array();
        j.end_object();
    } else {
        fprintf(out, "read        %u %u %u\n", read.day, read.month, read.year);
        fprintf(out, "date        %s\n", utf8(formatted("dd/mm/yyyy", date)).c_str());
        fprintf(out, "day number  %d\n", static_cast<int>(VXDateDayNumber(&date)));
        fprintf(out, "weekday     %u %s\n", VXDateWeekday(&date),
                utf8(formatted("dddd", date)).c_str());
        if (*rest) fprintf(out, "rest        \"%s\"\n", rest);
    }
    if (missing) fprintf(stderr, "vxrt: date parse: not read: the %s (taken as 0)\n", missing);
    if (*rest) fprintf(stderr, "vxrt: date parse: not read: \"%s\" after the year\n", rest);
    for (const std::string &c : corrected)
        fprintf(stderr, "vxrt: date parse: corrected: %s\n", utf8(c).c_str());
    return 0;
}

int format(const Args &args) {
    bool style = args.has("--style");
    // With --style the operands are "format" and DATE; without it FORMAT is the third.
    if (!operand_count("date format", args, style ? 2 : 3, style ? 2 : 3)) return 1;
    VXDate date;
    if (!read_date("date format", args.operands[1], &date)) return 1;
    // Saved now because the kernel gets a pointer to date below and may change the year.
    uint16_t year = date.year;
    long long n = 0;
    if (style && !parse_int(args.get("--style"), 1, 3, &n))
        return fail("date format: --style takes 1, 2 or 3, not %s", args.get("--style"));
    uint16_t before = error_record_count();
    std::string text;
    if (style) {
        char buffer[64];
        VXDateFormatStyle(buffer, static_cast<uint16_t>(n), &date);
        text = buffer;
    } else {
        // The kernel reads its format as Windows-1252, while the command line gives UTF-8.
        text = formatted(cp1252(args.operands[2]).c_str(), date);
    }
    print_result(args, "date format", "text", text, corrections(before, {year}));
    return 0;
}

int add(const Args &args) {
    if (!operand_count("date add", args, 3, 5)) return 1;
    VXDate date;
    int16_t offset[3] = {0, 0, 0};
    if (!read_date("date add", args.operands[1], &date)) return 1;
    // Operand 2 goes to offset[0], so "add DATE 7 1" gives 7 days, 1 month and 0 years. The limit
    // of 5 operands keeps the index within the array.
    for (size_t i = 2; i < args.operands.size(); ++i)
        if (!read_offset("date add", args.operands[i], &offset[i - 2])) return 1;
    uint16_t before = error_record_count(), year = date.year;
    VXDateAdd(&date, offset[0], offset[1], offset[2]);
    print_result(args, "date add", "date", formatted("dd/mm/yyyy", date),
                 corrections(before, {year}));
    return 0;
}

int diff(const Args &args) {
    if (!operand_count("date diff", args, 3, 3)) return 1;
    VXDate first, second;
    if (!read_date("date diff", args.operands[1], &first)) return 1;
    if (!read_date("date diff", args.operands[2], &second)) return 1;
    // Both years are noted, since either date may be corrected while the difference is taken.
    uint16_t before = error_record_count(), first_year = first.year, second_year = second.year;
    std::string days = std::to_string(VXDateDiff(&first, &second));
    print_result(args, "date diff", "days", days, corrections(before, {first_year, second_year}));
    return 0;
}

}  // namespace

int date_command(int argc, char **argv) {
    Args args;
    std::vector<Option> options = {{"--lang", true}, {"--style", true}, {"--json", false}};
    if (!parse_args("date", argc, argv, options, &args)) return 1;
    if (args.help) {
        fputs(date_usage, out);
        return 0;
    }
    if (args.operands.empty()) return fail("date: missing subcommand (see vxrt date --help)");
    const std::string &what = args.operands[0];
    // parse_args accepts --style for every subcommand, so it is refused here for the others.
    if (args.has("--style") && what != "format")
        return fail("date %s: --style belongs to date format", what.c_str());
    uint16_t language = 44;
    if (args.has("--lang") && !read_language("date", args.get("--lang"), &language)) return 1;
    // Has to precede the dispatch, because the subcommands call the kernel and count its error
    // records. An unknown subcommand is therefore refused only after the start.
    if (start_kernel(language)) return 1;
    if (what == "parse") return parse(args);
    if (what == "format") return format(args);
    if (what == "add") return add(args);
    if (what == "diff") return diff(args);
    return fail("date: no subcommand %s (see vxrt date --help)", what.c_str());
}
