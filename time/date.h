// Date internals shared by the time sources.
#pragma once

#include <stdint.h>

#include "vxrt.h"

// The two-digit-year threshold of every validation the kernel makes itself:
// 00 to 79 are 2000 to 2079, 80 to 99 are 1980 to 1999.
constexpr uint16_t vx_year_pivot = 80;

// Format strings of at most 59 characters, set by VXTimeSetup.
constexpr int vx_date_format_size = 60;
enum { VX_SHORT_DATE, VX_LONG_DATE, VX_BUILD_DATE };
extern char vx_date_formats[3][vx_date_format_size];

// The built-in formats, used until start-up reads the settings.
extern const char *const vx_default_date_formats[3];

// Whether validation surely leaves the date as it is and raises nothing; days
// 29 to 31 are left to VXDateValidate, which knows the month's length.
inline bool vx_date_surely_valid(const VXDate &date) {
    return date.year >= 1900 && date.month - 1u < 12u && date.day - 1u < 28u;
}

// VXDateWeekday of a validated date (0 is Sunday), inline for the names of
// VXDateFormat.  A year moves the weekday on by one, a leap year by two;
// January and February count with the year before, so that its leap day
// lies behind them, and month_start is each month's own shift.
inline uint16_t vx_weekday(const VXDate &date) {
    static constexpr uint8_t month_start[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    const uint32_t year = date.year - (date.month <= 2 ? 1u : 0u);
    return static_cast<uint16_t>(
        (year + year / 4 - year / 100 + year / 400 + month_start[date.month - 1] + date.day) % 7);
}
