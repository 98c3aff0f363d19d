// The C++ layer's dates as std::chrono days.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "vxrt.hpp"

namespace {

// Checks the C++ layer's conversions between VXDate and the days of std::chrono. A table of known
// days is converted in both directions, a sweep compares a long run of days with the kernel's own
// count and validation, and both ends of the year range are probed for the error they must raise.
// The cases share nothing but the table. Dates are written day, month, year.
struct Day {
    VXDate date;
    int32_t since_1970;
};

// 3651 and 3652 lie on either side of a year's end, 11016 is the leap day of a century year that
// has one, and 1 March 2100 follows a February of 28 days. The last row is negative, before 1970.
const Day days[] = {{{1, 1, 1970}, 0},     {{31, 12, 1979}, 3651}, {{1, 1, 1980}, 3652},
                    {{1, 1, 2000}, 10957}, {{29, 2, 2000}, 11016}, {{1, 3, 2100}, 47541},
                    {{1, 1, 1900}, -25567}};

TEST(CxxDates, ADateIsItsDaySinceTheEpoch) {
    for (const Day &d : days) {
        EXPECT_EQ(d.since_1970, vx::to_chrono(d.date).time_since_epoch().count()) << d.since_1970;
        VXDate back = vx::to_date(vx::DayPoint(vx::Days(d.since_1970)));
        EXPECT_EQ(d.date.day, back.day) << d.since_1970;
        EXPECT_EQ(d.date.month, back.month) << d.since_1970;
        EXPECT_EQ(d.date.year, back.year) << d.since_1970;
    }
}

// Every day of three centuries agrees with the kernel's own count and is a
// date the kernel's validation leaves as it is.
TEST(CxxDates, EveryDayRoundTripsThroughTheKernel) {
    std::string first_wrong;
    // Starts at 1 January 1900 and stops at the first wrong day, so a broken conversion gives one
    // message and not thousands.
    for (int32_t n = -25567; n < 84000 && first_wrong.empty(); ++n) {
        VXDate date = vx::to_date(vx::DayPoint(vx::Days(n)));
        VXDate checked = date;
        // The two counts begin on different days, and epoch_1980 shifts the kernel's to the one
        // from 1970. Validation gets a copy, so that a change it made would show.
        if (VXDateDayNumber(&date) + vx::epoch_1980 != n || VXDateValidate(&checked, 80) != 0 ||
            checked.day != date.day || checked.month != date.month || checked.year != date.year)
            first_wrong = std::to_string(n);
    }
    EXPECT_EQ("", first_wrong);
}

TEST(CxxDates, YearsTheKernelCannotHoldAreRefused) {
    // 1 January 1, 31 December 99, 1 January 65536
    for (int32_t n : {-1000000, -719162, -683004, 23217004}) {
        try {
            vx::to_date(vx::DayPoint(vx::Days(n)));
            ADD_FAILURE() << n << ": converted";
        } catch (const vx::Error &e) {
            EXPECT_EQ(e.code(), VXERR_INVALID_DATE) << n;
        }
    }
    // These are the direct neighbours of refused days: -683004 throws and -683003 converts,
    // 23217003 converts and 23217004 throws.
    EXPECT_EQ(100, vx::to_date(vx::DayPoint(vx::Days(-683003))).year);     // 1 January 100
    EXPECT_EQ(65535, vx::to_date(vx::DayPoint(vx::Days(23217003))).year);  // 31 December 65535
}

#if __cplusplus >= 202002L
TEST(CxxDates, CalendarTypesOfCxx20) {
    using namespace std::chrono;
    static_assert(std::is_same_v<vx::DayPoint, sys_days>);
    EXPECT_EQ(year_month_day(2024y / February / 29), vx::to_year_month_day(VXDate{29, 2, 2024}));
    VXDate date = vx::to_date(2024y / March / 1);
    EXPECT_EQ(1, date.day);
    EXPECT_EQ(3, date.month);
    EXPECT_EQ(2024, date.year);
}
#endif

}  // namespace
