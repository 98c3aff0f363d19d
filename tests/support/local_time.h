// The system's local time as the C library tells it, for the cases that check
// what the kernel reads of the real clock.
#pragma once

#include <gtest/gtest.h>
#include <stdint.h>

#include <string>

namespace vxtest {

// A local date and time.
struct LocalTime {
    int year, month, day, hour, minute, second;
};

// The span of local time from the making of the object to each check: a
// local time that the kernel read in between lies in it.  When the test
// command has pinned the clock (FAKETIME="@YYYY-MM-DD HH:MM:SS", the clock
// starting at that moment with the process), the span must also begin at most
// a few minutes after that moment, so that a clock which the whole process
// misreads (a 32-bit time_t past 2038) cannot pass.
class LocalTimeSpan {
public:
    LocalTimeSpan();
    testing::AssertionResult holds(const LocalTime &read) const;
    // A date, or a time of day, read within the span (the span may cross
    // midnight).
    testing::AssertionResult holds_date(int year, int month, int day) const;
    testing::AssertionResult holds_time(int hour, int minute, int second) const;
    // A time stamp of the kernel's log lines, "hh:mm:ss dd/mm/yy" with hour
    // and day padded with a blank to two places and, with `milliseconds`,
    // ".mmm" behind the seconds.
    testing::AssertionResult holds_stamp(const std::string &stamp, bool milliseconds) const;

private:
    LocalTime begin_;
};

}  // namespace vxtest
