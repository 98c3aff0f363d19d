/*
 * Checks VXDateFormat from several sides: hand-written tables of patterns, exact buffer sizes,
 * random patterns and dates, and long runs over the calendar compared with printf, VXDateWeekday
 * and the kernel's own text list. Many cases go through format(), which hands the kernel a copy of
 * the date; those that look at the date afterwards call VXDateFormat themselves. Month and day
 * names exist only once a kernel has started, so a case that expects names holds a StartedKernel
 * while it formats. Errors raised on the way are found by taking error_texts() before the call and
 * errors_since() after it.
 */
#include <gtest/gtest.h>
#include <stdio.h>
#include <strings.h>

#include <random>
#include <string>
#include <vector>

#include "started_kernel.h"
#include "support/support.h"
#include "vxrt.h"

namespace {

const VXDate march_5_2026 = {5, 3, 2026};

struct Formatted {
    std::string text;
    int32_t result;
};

// The buffer starts out full of '#', so a missing NUL shows as stray characters instead of being
// hidden by zeroed memory. The size must be at least 1, as the text is read back up to its NUL.
// The date comes by value, so corrections that VXDateFormat makes in it do not reach the caller.
Formatted format(const char *pattern, uint16_t size = 100, VXDate date = march_5_2026) {
    std::vector<char> out(size, '#');
    int32_t result = VXDateFormat(out.data(), size, pattern, &date);
    return {out.data(), result};
}

// A run is one letter repeated in one case, and its length picks the form: for 5 March 2026, d
// gives 5, dd 05, ddd Thu and dddd Thursday. Upper and lower case mean the same but do not join,
// so Mm is two runs and prints 3 twice. A run without a meaning, such as hh, yyy or ddddd, prints
// nothing, while other characters are copied.
const struct {
    const char *format, *text;
} format_cases[] = {
    {"dd/mm/yy", "05/03/26"},
    {"d mmmm yyyy", "5 March 2026"},
    {"dd.MM.yyyy", "05.03.2026"},
    {"yyyy-mm-dd hh:nn", "2026-03-05 :"},  // hh and nn are no tokens
    {"DD MMM YYYY", "05 Mar 2026"},
    {"dddd, dd MMMM yyyy", "Thursday, 05 March 2026"},
    {"ddd d m", "Thu 5 3"},
    {"Mm", "33"},  // two runs, each a month
    {"yyy ddddd mmmmm y", "   "},
    {"de", "5"},                     // d, then the run e
    {"%d\xAA\x80", "%5\xAA\x80"},    // neither folds to a letter: copied
    {"\xC9\xC9/\x8A\xE9/d", "//5"},  // accented letters start runs and vanish
    {"", ""},
};

TEST(DateFormat, WritesTokensAndCopiesTheRest) {
    StartedKernel kernel;
    for (const auto &c : format_cases) EXPECT_EQ(c.text, format(c.format).text) << c.format;
}

// A run is measured to its end before its length is judged: sixty d's count as one unknown token
// and print nothing, and only the d behind the slash gives 5.
TEST(DateFormat, ConsumesLongRunsWhole) {
    std::string long_run(60, 'd');
    EXPECT_EQ("/5", format((long_run + "/d").c_str()).text);
    EXPECT_EQ("", format(std::string(1000, 'y').c_str()).text);
}

// Day 31 of April becomes 30 and year 26 becomes 2026 before anything is written. The correction
// also lands in the caller's date and raises one error.
TEST(DateFormat, FormatsTheValidatedDate) {
    StartedKernel kernel;
    VXDate date = {31, 4, 26};
    std::vector<std::string> before = error_texts();
    char out[20];
    EXPECT_EQ(1, VXDateFormat(out, sizeof out, "dd/mm/yyyy", &date));
    EXPECT_STREQ("30/04/2026", out);
    EXPECT_EQ(30, date.day);
    EXPECT_EQ(std::vector<std::string>{"> Invalid time/date (Day > 30)"}, errors_since(before));
}

// Numbers need their whole width (two places, four for yyyy), names are cut,
// and the result says whether room was left.
TEST(DateFormat, KeepsToTheRoom) {
    StartedKernel kernel;
    // Result 1 means that a place is still free behind the text and its NUL: 2026 takes 5 places,
    // so size 5 gives 0 and size 6 gives 1. A number left out gives 0 as well: behind "March " a
    // buffer of 8 has one place besides the NUL, too few for yyyy. A plain d asks for two places
    // even when it prints one digit, hence nothing in size 2 and 5 in size 3.
    const struct {
        const char *format;
        uint16_t size;
        const char *text;
        int32_t result;
    } cases[] = {
        {"yyyy", 4, "", 0},
        {"yyyy", 5, "2026", 0},
        {"yyyy", 6, "2026", 1},
        {"dd/mm/yy", 8, "05/03/", 0},
        {"dd/mm/yy", 9, "05/03/26", 0},
        {"dd/mm/yy", 10, "05/03/26", 1},
        {"d", 2, "", 0},
        {"d", 3, "5", 1},
        {"yy", 2, "", 0},
        {"mmmm", 4, "Mar", 0},
        {"mmmm", 6, "March", 0},
        {"mmmm", 7, "March", 1},
        {"mmmm yyyy", 8, "March ", 0},
        {"", 1, "", 0},
        {"", 2, "", 1},
        {"hh", 1, "", 0},
        {"x/", 2, "/", 0},
        {"dd/", 4, "05/", 0},
    };
    for (const auto &c : cases) {
        Formatted f = format(c.format, c.size);
        EXPECT_EQ(c.text, f.text) << c.format << " in " << c.size;
        EXPECT_EQ(c.result, f.result) << c.format << " in " << c.size;
    }
}

TEST(DateFormat, GivesFiveDigitYearsTheirWidth) {
    // This year needs five places and the NUL, so it is left out of a buffer of 5 and printed
    // whole in one of 6; yy still gives the last two digits, 12345 % 100 = 45.
    const VXDate far = {1, 1, 12345};
    EXPECT_EQ("", format("yyyy", 5, far).text);
    EXPECT_EQ("12345", format("yyyy", 6, far).text);
    EXPECT_EQ("45", format("yy", 3, far).text);
}

TEST(DateFormat, HasNoNamesBeforeTheFirstStartUp) {
    // Runs in a process of its own, since an earlier case may already have started a kernel in
    // this one. Both names print as nothing, the two blanks between the tokens stay, and the
    // result still reports room.
    EXPECT_IN_NEW_PROCESS([] {
        Formatted f = format("dddd mmmm yyyy");
        EXPECT_EQ("  2026", f.text);
        EXPECT_EQ(1, f.result);
    });
}

TEST(DateFormat, SurvivesAnyFormatInAnyBuffer) {
    StartedKernel kernel;
    // The fixed seed gives the same patterns, sizes and dates on each run, so a failing round can
    // be repeated.
    std::mt19937 random(20260305);
    const char likely[] = "dDmMyY/.- ,\xE9";
    for (int round = 0; round < 20000; ++round) {
        std::string pattern(random() % 1001, ' ');
        for (char &c : pattern) {
            // About half the characters are token letters and separators, so that real runs occur
            // often; the rest are any byte but NUL, which would end the pattern early. The - 1
            // keeps the closing NUL of likely out for the same reason.
            c = random() % 2 ? likely[random() % (sizeof likely - 1)]
                             : static_cast<char>(random() % 255 + 1);
        }
        uint16_t size = static_cast<uint16_t>(random() % 100 + 1);
        VXDate date = {static_cast<uint16_t>(random() % 40), static_cast<uint16_t>(random() % 15),
                       static_cast<uint16_t>(random())};
        // The buffer sits in a larger block whose tail must stay untouched.
        std::vector<char> block(size + 16u, '\x5A');
        int32_t result = VXDateFormat(block.data(), size, pattern.c_str(), &date);
        // strnlen stops at the buffer's end, so a missing NUL gives length == size and fails the
        // next check instead of reading on into the tail.
        size_t length = strnlen(block.data(), size);
        ASSERT_LT(length, size) << "no NUL inside the buffer of " << size;
        ASSERT_EQ(std::string(16, '\x5A'), std::string(block.data() + size, 16))
            << "written past a buffer of " << size;
        // Checked one way only: a nonzero result promises a free place, but 0 may also come with a
        // short text, when a number did not fit.
        ASSERT_TRUE(result == 0 || length + 1 < size) << "room reported where none was left";
    }
}

// Month and day names of every language.  The day names' capitals differ
// between the languages' conventions, so they are compared ignoring case.
struct LanguageNames {
    uint16_t language;
    const char *months[12];
    // Sunday first, the order in which VXDateWeekday counts from 0.
    const char *days[7];
};

// Accented letters are single bytes written as hex escapes. An escape takes in every hex digit
// that follows it, so a literal must be split where the next letter is one, as before the c of
// "cembre" and the b of "bado".
const LanguageNames language_names[] = {
    {44,
     {"January", "February", "March", "April", "May", "June", "July", "August", "September",
      "October", "November", "December"},
     {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}},
    {1,
     {"January", "February", "March", "April", "May", "June", "July", "August", "September",
      "October", "November", "December"},
     {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}},
    {49,
     {"Januar", "Februar", "M\xE4rz", "April", "Mai", "Juni", "Juli", "August", "September",
      "Oktober", "November", "Dezember"},
     {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"}},
    {33,
     {"janvier",
      "f\xE9"
      "vrier",
      "mars", "avril", "mai", "juin", "juillet", "ao\xFBt", "septembre", "octobre", "novembre",
      "d\xE9"
      "cembre"},
     {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"}},
    {34,
     {"enero", "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto", "septiembre",
      "octubre", "noviembre", "diciembre"},
     {"domingo", "lunes", "martes",
      "mi\xE9"
      "rcoles",
      "jueves", "viernes",
      "s\xE1"
      "bado"}},
    {31,
     {"januari", "februari", "maart", "april", "mei", "juni", "juli", "augustus", "september",
      "oktober", "november", "december"},
     {"zondag", "maandag", "dinsdag", "woensdag", "donderdag", "vrijdag", "zaterdag"}},
};

// GoogleTest finds this by the argument's namespace and prints the language number for a
// parameter, where it would otherwise dump the bytes of the struct.
void PrintTo(const LanguageNames &names, std::ostream *out) { *out << names.language; }

class DateNames : public testing::TestWithParam<LanguageNames> {};

// Reads from the text list in use at the moment of the call, so the kernel must already be running
// in the language wanted.
std::string list_entry(uint16_t index) {
    char out[80];
    return VXTextListEntry(VXCurrentTextList(), index, out, sizeof out);
}

TEST_P(DateNames, ComeFromTheLanguagesTextList) {
    const LanguageNames &names = GetParam();
    StartedKernel kernel("Language=" + std::to_string(names.language) + "\n");
    for (uint16_t month = 1; month <= 12; ++month) {
        VXDate first = {1, month, 2026};
        EXPECT_EQ(names.months[month - 1], format("mmmm", 100, first).text);
        std::string short_name = format("mmm", 100, first).text;
        // The long names are held against the table, the short ones only against the text list. An
        // empty entry there would equal an empty output, so it is ruled out first.
        EXPECT_FALSE(short_name.empty()) << month;
        EXPECT_EQ(list_entry(VXTEXT_MONTH_SHORT + month - 1), short_name);
    }
    for (uint16_t weekday = 0; weekday < 7; ++weekday) {
        VXDate date = {static_cast<uint16_t>(4 + weekday), 1, 2026};  // 4 January 2026: Sunday
        std::string name = format("dddd", 100, date).text;
        EXPECT_EQ(0, strcasecmp(names.days[weekday], name.c_str())) << name;
        // The token is in capitals here, unlike the month's mmm, and must find the same short
        // names.
        std::string short_name = format("DDD", 100, date).text;
        EXPECT_FALSE(short_name.empty()) << weekday;
        EXPECT_EQ(list_entry(VXTEXT_DAY_SHORT + weekday), short_name);
    }
}

// Every day from 1900 to 2100 (the century years with and without 29
// February, January and February on both sides of a year's turn) gets the
// name of the weekday that VXDateWeekday gives it.
TEST(DateFormat, NamesTheWeekdayThatVXDateWeekdayGives) {
    StartedKernel kernel;
    for (uint16_t year = 1900; year <= 2100; ++year) {
        for (uint16_t month = 1; month <= 12; ++month) {
            // The bound comes from VXDateDaysInMonth, so each date is a real one and validation
            // has nothing to change in it.
            for (uint16_t day = 1; day <= VXDateDaysInMonth(month, year); ++day) {
                const VXDate date = {day, month, year};
                const uint16_t weekday = VXDateWeekday(&date);
                ASSERT_EQ(list_entry(VXTEXT_DAY + weekday), format("dddd", 100, date).text)
                    << day << "." << month << "." << year;
            }
        }
    }
}

// Every token against what the public operations give: the numbers as
// printf writes them and the names of the weekday that VXDateWeekday gives,
// in every language, on the days around the ends of February and of the year
// of every year from 1900 to 65535.
TEST(DateFormat, WritesEveryYearsNumbersAndNames) {
    const uint16_t languages[] = {44, 49, 33, 34, 31};
    // The year 0 is a placeholder that the loop fills in on its own copy of each date.
    const VXDate days[] = {{1, 1, 0}, {28, 2, 0}, {29, 2, 0}, {1, 3, 0}, {31, 12, 0}};
    for (uint16_t language : languages) {
        StartedKernel kernel("Language=" + std::to_string(language) + "\n");
        // Language 44 goes through every year, the others through every 97th. As 97 shares no
        // factor with 400, the 657 years visited still meet each place in the 400-year leap cycle.
        const uint32_t step = language == 44 ? 1 : 97;
        // Counted in 32 bits: a uint16_t would wrap from 65535 to 0 and the loop would not end.
        for (uint32_t year = 1900; year <= 65535; year += step) {
            for (VXDate date : days) {
                date.year = static_cast<uint16_t>(year);
                // Leaves out 29 February in common years, which the formatter would correct to the
                // 28th.
                if (date.day > VXDateDaysInMonth(date.month, date.year)) continue;
                const uint16_t weekday = VXDateWeekday(&date);
                char expected[200];
                // The fields stand in the order of the pattern below; %u is the unpadded d or m,
                // %02u the padded form.
                snprintf(expected, sizeof expected, "%u/%u/%02u %04u %02u.%02u %s %s %s %s",
                         date.day, date.month, year % 100, year, date.day, date.month,
                         list_entry(VXTEXT_DAY_SHORT + weekday).c_str(),
                         list_entry(VXTEXT_DAY + weekday).c_str(),
                         list_entry(VXTEXT_MONTH_SHORT + date.month - 1).c_str(),
                         list_entry(VXTEXT_MONTH + date.month - 1).c_str());
                ASSERT_EQ(expected, format("d/m/yy yyyy dd.mm ddd dddd mmm mmmm", 200, date).text)
                    << language;
            }
        }
    }
}

// A date that validation would change is validated first; one it would leave
// as it is stays so and raises nothing.
TEST(DateFormat, ValidatesAsVXDateValidateDoes) {
    StartedKernel kernel;
    std::mt19937 random(20260104);
    for (int round = 0; round < 20000; ++round) {
        // Day and month reach a little past both ends of their ranges. Three years in four lie
        // below 2200, where two-digit years and years before 1900 get changed; the rest take any
        // 16-bit value.
        VXDate date = {static_cast<uint16_t>(random() % 34), static_cast<uint16_t>(random() % 15),
                       static_cast<uint16_t>(random() % 4 ? random() % 2200 : random())};
        VXDate validated = date;
        // The formatter must use the same pivot of 80. With another one, a year such as 79 could
        // come out as 1979 here and 2079 there, or the reverse.
        VXDateValidate(&validated, 80);
        const std::string text = format("dd/mm/yyyy", 20, validated).text;
        char out[20];
        VXDateFormat(out, sizeof out, "dd/mm/yyyy", &date);
        ASSERT_EQ(text, out);
        ASSERT_EQ(validated.day, date.day);
        ASSERT_EQ(validated.month, date.month);
        ASSERT_EQ(validated.year, date.year);
    }
    // The last days of February in a common and a leap year and the last date a record can hold:
    // all valid, so no error may be added.
    for (VXDate date : {VXDate{28, 2, 2025}, VXDate{29, 2, 2024}, VXDate{31, 12, 65535}}) {
        const std::vector<std::string> before = error_texts();
        char out[20];
        EXPECT_EQ(1, VXDateFormat(out, sizeof out, "dd/mm/yyyy", &date));
        EXPECT_EQ(std::vector<std::string>{}, errors_since(before)) << out;
    }
}

INSTANTIATE_TEST_SUITE_P(AllLanguages, DateNames, testing::ValuesIn(language_names),
                         [](const testing::TestParamInfo<LanguageNames> &info) {
                             // GoogleTest wants unique names of letters, digits and underscores,
                             // so the numbers in the table must differ from one another.
                             return "Language" + std::to_string(info.param.language);
                         });

}  // namespace
