/*
 * Checks the kernel's date arithmetic: validation, month lengths, day numbers, weekdays, adding,
 * differences and today's date. Hand-worked tables cover the edges, and one long case compares
 * every day of 1900 to 2199 with the calendar of std::chrono. Dates are corrected in place, so the
 * cases compare the record after a call as well as the result. A StartedKernel is held only where
 * recorded errors are examined, and today's date comes from a clock fixed through the seam, which
 * has to be released afterwards.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/seam.h"
#include "started_kernel.h"
#include "vxrt.h"

namespace {

std::string show(const VXDate &d) {
    return std::to_string(d.day) + "/" + std::to_string(d.month) + "/" + std::to_string(d.year);
}

bool same(const VXDate &a, const VXDate &b) {
    return a.day == b.day && a.month == b.month && a.year == b.year;
}

// The start of the error text; a case adds its detail and the closing bracket, giving for example
// "> Invalid time/date (Day > 28)".
const std::string invalid = "> Invalid time/date (";

struct ValidateCase {
    VXDate in;
    // Two-digit years below this go to the 2000s, the others to the 1900s: with 80, year 79
    // becomes 2079 and year 80 becomes 1980.
    uint16_t pivot;
    VXDate out;
    int32_t code;
    std::vector<std::string> details;  // in the order raised
};

// Changing the year is no error: 100 and 1850 both become 1900 with code 0. The month is put right
// before the day is measured against it, so 31/14 turns into 31/12 with one error, and 0/0 reports
// the month first. The year comes before both, which is why 29/2/24 is accepted as a day of 2024.
const ValidateCase validate_cases[] = {
    {{1, 1, 79}, 80, {1, 1, 2079}, 0, {}},
    {{1, 1, 80}, 80, {1, 1, 1980}, 0, {}},
    {{1, 1, 0}, 80, {1, 1, 2000}, 0, {}},
    {{1, 1, 99}, 80, {1, 1, 1999}, 0, {}},
    {{1, 1, 49}, 50, {1, 1, 2049}, 0, {}},
    {{1, 1, 50}, 50, {1, 1, 1950}, 0, {}},
    {{1, 1, 1850}, 80, {1, 1, 1900}, 0, {}},
    {{1, 1, 100}, 80, {1, 1, 1900}, 0, {}},
    {{29, 2, 1900}, 80, {28, 2, 1900}, -1045, {"Day > 28"}},
    {{29, 2, 2000}, 80, {29, 2, 2000}, 0, {}},
    {{29, 2, 2100}, 80, {28, 2, 2100}, -1045, {"Day > 28"}},
    {{29, 2, 24}, 80, {29, 2, 2024}, 0, {}},
    {{31, 4, 2026}, 80, {30, 4, 2026}, -1045, {"Day > 30"}},
    {{0, 5, 2026}, 80, {1, 5, 2026}, -1045, {"Day < 1"}},
    {{5, 0, 2026}, 80, {5, 1, 2026}, -1045, {"Month < 1"}},
    {{5, 13, 2026}, 80, {5, 12, 2026}, -1045, {"Month > 12"}},
    {{31, 14, 2026}, 80, {31, 12, 2026}, -1045, {"Month > 12"}},
    {{0, 0, 2026}, 80, {1, 1, 2026}, -1045, {"Month < 1", "Day < 1"}},
    {{40, 65535, 65535}, 80, {31, 12, 65535}, -1045, {"Month > 12", "Day > 31"}},
    {{31, 12, 65535}, 80, {31, 12, 65535}, 0, {}},
};

TEST(DateValidate, CorrectsInPlaceAndRaisesOncePerWrongField) {
    StartedKernel kernel;
    for (const ValidateCase &c : validate_cases) {
        VXDate d = c.in;
        std::vector<std::string> before = error_texts();
        EXPECT_EQ(c.code, VXDateValidate(&d, c.pivot)) << show(c.in);
        EXPECT_TRUE(same(c.out, d)) << show(c.in) << " gave " << show(d);
        std::vector<std::string> expected;
        for (const std::string &detail : c.details) expected.push_back(invalid + detail + ")");
        EXPECT_EQ(expected, errors_since(before)) << show(c.in);
    }
}

// The correction and the return code do not depend on a running kernel; only the record in the
// error chain is missing.
TEST(DateValidate, BeforeStartUpCorrectsWithoutRecording) {
    VXDate d = {31, 4, 26};
    EXPECT_EQ(-1045, VXDateValidate(&d, 80));
    EXPECT_TRUE(same(VXDate{30, 4, 2026}, d));
    EXPECT_EQ(nullptr, VXErrorChainText(1, 0));
}

TEST(DateDaysInMonth, FollowsTheLeapYearRules) {
    // Century years are leap years only when 400 divides them, hence 28 for 1900 and 2100 but 29
    // for 2000. The months 0 and 13 do not exist and get 31.
    struct {
        uint16_t month, year, days;
    } cases[] = {{1, 2026, 31},  {2, 1900, 28}, {2, 2000, 29}, {2, 2024, 29},
                 {2, 2026, 28},  {2, 2100, 28}, {4, 2026, 30}, {9, 2026, 30},
                 {12, 2026, 31}, {0, 2026, 31}, {13, 2026, 31}};
    for (const auto &c : cases) {
        EXPECT_EQ(c.days, VXDateDaysInMonth(c.month, c.year)) << c.month << "/" << c.year;
    }
}

TEST(DateDayNumber, CountsFromFirstJanuary1980WithTheWeekday) {
    // Weekdays count from Sunday as 0, and day 0 was a Tuesday, 2. For 1 March 1980 the number is
    // 31 + 29 = 60, and (2 + 60) % 7 = 6, a Saturday. Days before 1980 are negative and the
    // weekday must still come out from 0 to 6: -1 is a Monday, 1.
    struct {
        VXDate date;
        int32_t number;
        uint16_t weekday;
    } cases[] = {
        {{1, 1, 1980}, 0, 2},
        {{1, 3, 1980}, 60, 6},
        {{31, 12, 1979}, -1, 1},
        {{1, 1, 2000}, 7305, 6},
        {{1, 1, 1900}, -29219, 1},
        {{5, 3, 2026}, 16865, 4},
        {{31, 12, 2199}, 80353, 2},
        // Fields are taken unchecked: day 0 is the last of the month before,
        // and months outside 1 to 12 carry into the year.
        {{0, 1, 1980}, -1, 1},
        {{1, 13, 2025}, 16802, 4},
        {{1, 0, 2026}, 16771, 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.number, VXDateDayNumber(&c.date)) << show(c.date);
        EXPECT_EQ(c.weekday, VXDateWeekday(&c.date)) << show(c.date);
    }
}

// Every date of three centuries against the standard library's calendar.
TEST(DateProperty, EveryDateFrom1900To2199AgreesWithTheCivilCalendar) {
    using namespace std::chrono;
    const sys_days epoch = sys_days{year{1980} / January / 1};
    // The loop ends after ten failures, so that one broken rule does not report every date of the
    // range.
    int failures = 0;
    // Drives the distances n and k below, which therefore vary from day to day but are the same on
    // each run.
    uint32_t step = 0;
    for (sys_days day = sys_days{year{1900} / January / 1};
         day <= sys_days{year{2199} / December / 31} && failures < 10; day += days{1}, ++step) {
        year_month_day ymd{day};
        const VXDate date = {static_cast<uint16_t>(unsigned(ymd.day())),
                             static_cast<uint16_t>(unsigned(ymd.month())),
                             static_cast<uint16_t>(int(ymd.year()))};
        VXDate checked = date;
        bool ok = VXDateValidate(&checked, 80) == 0 && same(date, checked);
        ok &= VXDateDayNumber(&date) == (day - epoch).count();
        ok &= VXDateWeekday(&date) == weekday{day}.c_encoding();
        ok &= VXDateDaysInMonth(date.month, date.year) ==
              unsigned(year_month_day_last{ymd.year() / ymd.month() / last}.day());

        // n days forward or back (staying in the years that validation
        // keeps), then back again.
        int16_t n = static_cast<int16_t>((step * 7919u) % 6001u) - 3000;
        // The distance lies between -3000 and 3000. On the first day it is -3000, which would lead
        // before 1900, so it is turned into 3000; from an earlier year the way back would start
        // with validation raising the year to 1900.
        if (day + days{n} < sys_days{year{1900} / January / 1}) n = static_cast<int16_t>(-n);
        VXDate moved = date;
        VXDateAdd(&moved, n, 0, 0);
        year_month_day target{day + days{n}};
        ok &= moved.day == unsigned(target.day()) && moved.month == unsigned(target.month()) &&
              moved.year == int(target.year());
        VXDateAdd(&moved, static_cast<int16_t>(-n), 0, 0);
        ok &= same(date, moved);

        // k months: the same day, cut to the length of the month reached.
        int16_t k = static_cast<int16_t>((step * 104729u) % 241u) - 120;
        VXDate shifted = date;
        // There is no way back to check here, because cutting the day loses it: 31 January plus a
        // month is 28 February, and a month less is 28 January. The month reached may lie before
        // 1900, since it is the date given that is validated and not the result.
        VXDateAdd(&shifted, 0, k, 0);
        year_month reached = ymd.year() / ymd.month() + months{k};
        unsigned last_day = unsigned(year_month_day_last{reached / last}.day());
        ok &= shifted.day == std::min(unsigned(ymd.day()), last_day) &&
              shifted.month == unsigned(reached.month()) && shifted.year == int(reached.year());
        if (!ok) {
            ++failures;
            ADD_FAILURE() << show(date) << " n=" << n << " k=" << k << " moved " << show(moved)
                          << " shifted " << show(shifted);
        }
    }
    EXPECT_EQ(0, failures);
}

struct AddCase {
    VXDate in;
    int16_t days, months, years;
    VXDate out;
};

// Months and years move first, and the days are counted from a day that has not been cut yet: 31
// January 2025 plus a month and a day passes through "31 February", which counts as 3 March, and
// ends on 4 March. With no days to add, the day is cut to the 28th instead. Past the upper limit
// the whole date becomes 31/12/65535, not just its year.
const AddCase add_cases[] = {
    {{15, 1, 2026}, 0, -1, 0, {15, 12, 2025}},
    {{31, 1, 2026}, 0, 13, 0, {28, 2, 2027}},
    {{1, 3, 2024}, -1, 0, 0, {29, 2, 2024}},
    {{25, 12, 2025}, 40, 0, 0, {3, 2, 2026}},
    {{31, 1, 2025}, 1, 1, 0, {4, 3, 2025}},
    {{31, 1, 2025}, 0, 1, 0, {28, 2, 2025}},
    {{31, 1, 2024}, 0, 1, 0, {29, 2, 2024}},
    {{15, 1, 2026}, 0, -13, 0, {15, 12, 2024}},  // month -12: December two years before
    {{15, 1, 2026}, 0, -12, 0, {15, 1, 2025}},
    {{15, 12, 2026}, 0, 1, 0, {15, 1, 2027}},
    {{29, 2, 2024}, 0, 0, 1, {28, 2, 2025}},
    {{1, 1, 2026}, -1, 0, 0, {31, 12, 2025}},
    {{31, 12, 2025}, 1, 0, 0, {1, 1, 2026}},
    {{31, 4, 2026}, 1, 0, 0, {1, 5, 2026}},  // validated to 30 April first
    {{1, 1, 26}, 0, 0, 0, {1, 1, 2026}},
    {{1, 1, 2026}, 32767, 0, 0, {19, 9, 2115}},
    {{1, 1, 2026}, -32768, 0, 0, {15, 4, 1936}},
    {{15, 6, 2026}, 0, 32767, 0, {15, 1, 4757}},
    {{1, 1, 2026}, 0, 0, 32767, {1, 1, 34793}},
    // Years beyond the record's range are held at its limits.
    {{1, 1, 65535}, 0, 0, 1, {31, 12, 65535}},
    {{31, 12, 65535}, 1, 0, 0, {31, 12, 65535}},
    {{1, 1, 1900}, 0, 0, -32768, {1, 1, 0}},
};

TEST(DateAdd, MovesByDaysMonthsAndYears) {
    for (const AddCase &c : add_cases) {
        VXDate d = c.in;
        VXDateAdd(&d, c.days, c.months, c.years);
        EXPECT_TRUE(same(c.out, d)) << show(c.in) << " + " << c.days << "d " << c.months << "m "
                                    << c.years << "y gave " << show(d);
    }
}

TEST(DateDiff, ValidatesBothAndSubtractsTheFirst) {
    struct {
        VXDate first, second;
        // The second date minus the first, after both are validated: the years 79 and 80 become
        // 2079 and 1980, which gives -36160.
        int32_t diff;
        VXDate first_after;
    } cases[] = {
        {{1, 1, 2000}, {1, 1, 1980}, -7305, {1, 1, 2000}},
        {{1, 1, 1980}, {1, 1, 2000}, 7305, {1, 1, 1980}},
        {{31, 4, 2026}, {1, 5, 2026}, 1, {30, 4, 2026}},
        {{1, 1, 79}, {1, 1, 80}, -36160, {1, 1, 2079}},
    };
    // Not const, because VXDateDiff corrects the dates it is given in place.
    for (auto &c : cases) {
        EXPECT_EQ(c.diff, VXDateDiff(&c.first, &c.second)) << show(c.first_after);
        EXPECT_TRUE(same(c.first_after, c.first)) << show(c.first);
    }
}

TEST(DateToday, ReadsTheLocalDateAndCountsDaysFromIt) {
    PlatClock now = {2026, 3, 7, 6, 9, 5, 3, 42};
    seam_fix_clock(&now);
    VXDate today = {0, 0, 0};
    VXDateToday(&today);
    EXPECT_TRUE(same(VXDate{7, 3, 2026}, today)) << show(today);
    // A null pointer must be accepted without a crash.
    VXDateToday(nullptr);

    // Days are positive after today, and the date is validated first: 29/2/2026 counts as the
    // 28th, 7 days before 7 March.
    struct {
        VXDate date;
        int32_t days;
    } cases[] = {{{7, 3, 2026}, 0}, {{8, 3, 2026}, 1},   {{1, 1, 2026}, -65},
                 {{7, 3, 26}, 0},   {{7, 3, 2027}, 365}, {{29, 2, 2026}, -7}};
    for (auto &c : cases) EXPECT_EQ(c.days, VXDateDaysFromToday(&c.date)) << show(c.date);
    // Gives the real clock back; otherwise later cases in this process would still see March 2026.
    seam_fix_clock(nullptr);
}

}  // namespace
