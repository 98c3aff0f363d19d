#include "support/local_time.h"

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <regex>
#include <string>

namespace vxtest {

namespace {

// Days from 1 January 1970 to a date of the civil calendar.
int64_t days_from_civil(int64_t year, int month, int day) {
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t year_of_era = year - era * 400;
    const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t day_of_era =
        year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

// A local time as seconds of its own calendar, so that two of them subtract
// plainly.
int64_t seconds(const LocalTime &t) {
    return days_from_civil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 +
           t.second;
}

LocalTime local_now() {
#if defined(_WIN32)
    const time_t t = time(nullptr);
    const struct tm tm = *localtime(&t);  // a buffer of the thread's own
#else
    // The clock the kernel reads: time() may answer from a coarser clock
    // that is still in the second before it.
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const time_t t = now.tv_sec;
    struct tm tm;
    localtime_r(&t, &tm);
#endif
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::string show(const LocalTime &t) {
    char text[64];
    snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
             t.minute, t.second);
    return text;
}

// The moment the test command pinned the clock to.
bool pinned(LocalTime *at) {
    const char *fake = getenv("FAKETIME");
    return fake && sscanf(fake, "@%d-%d-%d %d:%d:%d", &at->year, &at->month, &at->day, &at->hour,
                          &at->minute, &at->second) == 6;
}

// How long after its pinned start a case may run.
const int64_t pinned_slack = 600;

}  // namespace

LocalTimeSpan::LocalTimeSpan() : begin_(local_now()) {}

testing::AssertionResult LocalTimeSpan::holds(const LocalTime &read) const {
    const LocalTime end = local_now();
    LocalTime moment;
    if (pinned(&moment) &&
        (seconds(begin_) < seconds(moment) || seconds(begin_) > seconds(moment) + pinned_slack))
        return testing::AssertionFailure() << "the clock is pinned to " << show(moment)
                                           << ", but the C library read " << show(begin_);
    const bool valid = read.month >= 1 && read.month <= 12 && read.day >= 1 && read.day <= 31 &&
                       read.hour >= 0 && read.hour < 24 && read.minute >= 0 && read.minute < 60 &&
                       read.second >= 0 && read.second < 60;
    if (!valid || seconds(read) < seconds(begin_) || seconds(read) > seconds(end))
        return testing::AssertionFailure()
               << "read " << show(read) << ", not within " << show(begin_) << " to " << show(end);
    return testing::AssertionSuccess();
}

testing::AssertionResult LocalTimeSpan::holds_date(int year, int month, int day) const {
    const LocalTime end = local_now();
    for (const LocalTime &time_of_day : {begin_, end}) {
        LocalTime read = time_of_day;
        read.year = year, read.month = month, read.day = day;
        if (holds(read)) return testing::AssertionSuccess();
    }
    return holds({year, month, day, begin_.hour, begin_.minute, begin_.second});
}

testing::AssertionResult LocalTimeSpan::holds_time(int hour, int minute, int second) const {
    const LocalTime end = local_now();
    for (const LocalTime &date : {begin_, end}) {
        LocalTime read = date;
        read.hour = hour, read.minute = minute, read.second = second;
        if (holds(read)) return testing::AssertionSuccess();
    }
    return holds({begin_.year, begin_.month, begin_.day, hour, minute, second});
}

testing::AssertionResult LocalTimeSpan::holds_stamp(const std::string &stamp,
                                                    bool milliseconds) const {
    static const std::regex with_ms(
        "([ 0-9][0-9]):([0-9]{2}):([0-9]{2})\\.[0-9]{3} ([ 0-9][0-9])/([0-9]{2})/([0-9]{2})"),
        without_ms("([ 0-9][0-9]):([0-9]{2}):([0-9]{2}) ([ 0-9][0-9])/([0-9]{2})/([0-9]{2})");
    std::smatch m;
    if (!std::regex_match(stamp, m, milliseconds ? with_ms : without_ms))
        return testing::AssertionFailure() << "\"" << stamp << "\" is no time stamp";
    auto number = [&](int i) { return std::stoi(m[i].str()); };
    // The two-digit year of a span that may cross into a new century.
    int year = begin_.year - begin_.year % 100 + number(6);
    if (year < begin_.year - 50) year += 100;
    return holds({year, number(5), number(4), number(1), number(2), number(3)});
}

}  // namespace vxtest
