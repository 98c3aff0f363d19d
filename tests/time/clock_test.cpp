#include "time/clock.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/seam.h"
#include "support/local_time.h"
#include "vxrt.h"

namespace {

TEST(TimeStamp, PrintsTimeThenDayMonthAndTwoDigitYear) {
    // The clock lists year, month, day, weekday, hour, minute, second and milliseconds. Hour and
    // day are padded with a space, the other fields with zeros.
    const struct {
        PlatClock clock;
        const char *stamp, *stamp_ms;
    } cases[] = {
        {{2026, 3, 7, 6, 9, 5, 3, 42}, " 9:05:03  7/03/26", " 9:05:03.042  7/03/26"},
        {{1999, 12, 31, 5, 23, 59, 59, 999}, "23:59:59 31/12/99", "23:59:59.999 31/12/99"},
        {{2000, 1, 1, 6, 0, 0, 0, 0}, " 0:00:00  1/01/00", " 0:00:00.000  1/01/00"},
    };
    for (const auto &c : cases) {
        seam_fix_clock(&c.clock);
        // The longest usual stamp, "23:59:59.999 31/12/99", has 21 characters, which with the NUL
        // fills the 22 bytes.
        char stamp[22], stamp_ms[22];
        VXTimeStamp(stamp);
        VXTimeStampMs(stamp_ms);
        EXPECT_STREQ(c.stamp, stamp);
        EXPECT_STREQ(c.stamp_ms, stamp_ms);
    }
    seam_fix_clock(nullptr);
}

// One stamp after another, as a log writes them: each shows its own clock,
// whether the second stays, changes in any field, or the milliseconds go on
// or off; fields wider than usual print whole.
TEST(TimeStamp, EachStampOfASequenceShowsItsOwnClock) {
    // The order matters, since each step differs from the one before in a chosen field. A field
    // too wide pushes the end out: "10:06:04.1234  8/04/27" has 22 characters and loses its last.
    const struct {
        PlatClock clock;
        bool milliseconds;
        const char *stamp;
    } steps[] = {
        {{2026, 3, 7, 6, 9, 5, 3, 42}, true, " 9:05:03.042  7/03/26"},
        {{2026, 3, 7, 6, 9, 5, 3, 999}, true, " 9:05:03.999  7/03/26"},
        {{2026, 3, 7, 6, 9, 5, 3, 7}, true, " 9:05:03.007  7/03/26"},
        {{2026, 3, 7, 6, 9, 5, 3, 7}, false, " 9:05:03  7/03/26"},
        {{2026, 3, 7, 6, 9, 5, 3, 500}, true, " 9:05:03.500  7/03/26"},
        {{2026, 3, 7, 6, 9, 5, 4, 500}, true, " 9:05:04.500  7/03/26"},
        {{2026, 3, 7, 6, 9, 6, 4, 500}, true, " 9:06:04.500  7/03/26"},
        {{2026, 3, 7, 6, 10, 6, 4, 500}, true, "10:06:04.500  7/03/26"},
        {{2026, 3, 8, 0, 10, 6, 4, 500}, true, "10:06:04.500  8/03/26"},
        {{2026, 4, 8, 3, 10, 6, 4, 500}, true, "10:06:04.500  8/04/26"},
        {{2027, 4, 8, 4, 10, 6, 4, 500}, true, "10:06:04.500  8/04/27"},
        {{2027, 4, 8, 4, 10, 6, 4, 1234}, true, "10:06:04.1234  8/04/2"},
        {{2027, 4, 8, 4, 10, 6, 4, 12}, true, "10:06:04.012  8/04/27"},
        {{2027, 4, 8, 4, 123, 6, 4, 12}, true, "123:06:04.012  8/04/2"},
        {{2027, 4, 8, 4, 123, 6, 4, 13}, true, "123:06:04.013  8/04/2"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.stamp);
        seam_fix_clock(&step.clock);
        char stamp[22];
        if (step.milliseconds)
            VXTimeStampMs(stamp);
        else
            VXTimeStamp(stamp);
        EXPECT_STREQ(step.stamp, stamp);
    }
    seam_fix_clock(nullptr);
}

TEST(TimeNow, ReadsTheLocalTime) {
    PlatClock clock = {2026, 3, 7, 6, 21, 45, 9, 500};
    seam_fix_clock(&clock);
    // The 99s show that the call writes all three fields.
    VXTime now = {99, 99, 99};
    VXTimeNow(&now);
    EXPECT_EQ(21, now.hour);
    EXPECT_EQ(45, now.minute);
    EXPECT_EQ(9, now.second);
    // Null must be accepted; the call only has to return.
    VXTimeNow(nullptr);
    seam_fix_clock(nullptr);
}

// The counter is the tick count since the state reset, modulo 2^32.
TEST(TickCount, CountsFromTheStateResetAcrossTheWrap) {
    // In the third case 0x100 minus 0xFFFFFF00 is 0x200 modulo 2^32, so a wrap between reset and
    // reading does not show.
    const struct {
        uint32_t at_reset, now, expected;
    } cases[] = {
        {1000, 1000, 0},
        {1000, 61000, 60000},
        {0xFFFFFF00u, 0x00000100u, 0x200u},
        {0xFFFFFFFFu, 0, 1},
        {0x80000000u, 0x7FFFFFFFu, 0xFFFFFFFFu},
    };
    for (const auto &c : cases) {
        // The count must be fixed before the reset, which takes it as the starting point.
        seam_fix_tick_count(&c.at_reset);
        vx_time_reset();
        seam_fix_tick_count(&c.now);
        EXPECT_EQ(c.expected, VXTickCount()) << c.at_reset << " to " << c.now;
    }
    seam_fix_tick_count(nullptr);
}

}  // namespace

// The real clock, whatever the moment: the test command runs these cases
// again with the clock pinned to moments that matter (a one-digit day and
// hour, a leap day's last second, past the 32-bit time_t, the year 2099).
TEST(RealClock, TheKernelReadsTheSystemsLocalTime) {
    vxtest::LocalTimeSpan span;
    PlatClock clock;
    ASSERT_EQ(1, plat_local_time(&clock));
    EXPECT_TRUE(
        span.holds({clock.year, clock.month, clock.day, clock.hour, clock.minute, clock.second}));
    VXDate date;
    VXDateToday(&date);
    EXPECT_TRUE(span.holds_date(date.year, date.month, date.day));
    VXTime time;
    VXTimeNow(&time);
    EXPECT_TRUE(span.holds_time(time.hour, time.minute, time.second));
    char stamp[22];
    VXTimeStamp(stamp);
    EXPECT_TRUE(span.holds_stamp(stamp, false));
    VXTimeStampMs(stamp);
    EXPECT_TRUE(span.holds_stamp(stamp, true));
}

// A clock that cannot tell the local time gives no date and stamps that say
// so, never a time and date of zeros that read as one.
TEST(RealClock, AClockThatCannotTellTheTimeSaysSo) {
    seam_fail_clock(1);
    PlatClock clock = {2026, 3, 7, 6, 9, 5, 3, 42};
    EXPECT_EQ(0, plat_local_time(&clock));
    EXPECT_EQ(0, clock.year + clock.month + clock.day + clock.hour + clock.minute + clock.second);
    VXDate date = {7, 3, 2026};
    VXDateToday(&date);
    EXPECT_EQ(0, date.day + date.month + date.year);
    VXTime time = {9, 5, 3};
    VXTimeNow(&time);
    EXPECT_EQ(0, time.hour + time.minute + time.second);
    char stamp[22];
    VXTimeStamp(stamp);
    EXPECT_STREQ("--:--:-- --/--/--", stamp);
    VXTimeStampMs(stamp);
    EXPECT_STREQ("--:--:--.--- --/--/--", stamp);
    seam_fail_clock(0);
    EXPECT_EQ(1, plat_local_time(&clock));
    EXPECT_NE(0, clock.month);
}
