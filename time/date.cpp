// Calendar dates: validation, month lengths, day numbers from 1 January 1980,
// weekdays, today's date and date arithmetic.
#include "time/date.h"

#include <stdio.h>

#include "platform/platform.h"
#include "vxrt.h"

static const uint16_t month_days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
static const uint16_t days_before_month[12] = {0,   31,  59,  90,  120, 151,
                                               181, 212, 243, 273, 304, 334};

static bool is_leap(int32_t year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }

// Month length; also for the years below 0 and above 65535 that date
// arithmetic passes through.
static int32_t month_length(int32_t month, int32_t year) {
    return month == 2 && is_leap(year) ? 29 : month_days[month - 1];
}

uint16_t VXDateDaysInMonth(uint16_t month, uint16_t year) {
    if (month < 1 || month > 12) return 31;  // as validation would read it: January or December
    return static_cast<uint16_t>(month_length(month, year));
}

static int32_t raise_invalid(const char *detail) {
    return VXErrorRaise(VXERR_INVALID_DATE, detail, VXERR_ORIGIN);
}

int32_t VXDateValidate(VXDate *date, uint16_t pivot) {
    if (!date) return VXERR_INVALID_DATE;
    if (date->year < 100) {
        date->year = static_cast<uint16_t>(date->year + (date->year < pivot ? 2000 : 1900));
    } else if (date->year < 1900) {
        date->year = 1900;
    }
    int32_t code = 0;
    if (date->month < 1) {
        date->month = 1;
        code = raise_invalid("Month < 1");
    } else if (date->month > 12) {
        date->month = 12;
        code = raise_invalid("Month > 12");
    }
    if (date->day < 1) {
        date->day = 1;
        return raise_invalid("Day < 1");
    }
    uint16_t length = VXDateDaysInMonth(date->month, date->year);
    if (date->day > length) {
        date->day = length;
        char detail[60];
        snprintf(detail, sizeof detail, "Day > %u", length);
        return raise_invalid(detail);
    }
    return code;
}

int32_t VXDateDayNumber(const VXDate *date) {
    if (!date) return 0;
    // The fields are taken as they are; a month outside 1 to 12 carries into
    // the year (13 is January of the next year, 0 December of the one before).
    int32_t year = date->year, month = date->month;
    if (month == 0) {
        month = 12;
        --year;
    } else if (month > 12) {
        year += (month - 1) / 12;
        month = (month - 1) % 12 + 1;
    }
    int32_t y = month <= 2 ? year - 1 : year;
    return days_before_month[month - 1] + 365 * year + date->day - 723180 + y / 4 - y / 100 +
           y / 400;
}

uint16_t VXDateWeekday(const VXDate *date) {
    int32_t r = (VXDateDayNumber(date) + 2) % 7;
    return static_cast<uint16_t>(r < 0 ? r + 7 : r);
}

void VXDateToday(VXDate *date) {
    if (!date) return;
    PlatClock now;
    plat_local_time(&now);
    date->day = now.day;
    date->month = now.month;
    date->year = now.year;
}

int32_t VXDateDaysFromToday(VXDate *date) {
    VXDate today;
    VXDateToday(&today);
    return VXDateDiff(&today, date);
}

int32_t VXDateDiff(VXDate *first, VXDate *second) {
    if (!first || !second) return 0;
    VXDateValidate(first, vx_year_pivot);
    VXDateValidate(second, vx_year_pivot);
    return VXDateDayNumber(second) - VXDateDayNumber(first);
}

// The sums are formed in 32 bits, so offsets that would leave the signed
// 16-bit range do not wrap; a result before year 0 or after 65535 is held at
// 1 January 0 or 31 December 65535.
void VXDateAdd(VXDate *date, int16_t days, int16_t months, int16_t years) {
    if (!date) return;
    VXDateValidate(date, vx_year_pivot);
    int32_t m = date->month + months, y = date->year + years;
    if (m < 1) {
        int32_t k = -m / 12 + 1;
        y -= k;
        m += 12 * k;
    } else if (m > 12) {
        int32_t k = (m - 13) / 12 + 1;
        y += k;
        m -= 12 * k;
    }
    int32_t d = date->day;
    if (days == 0) {
        if (d > month_length(m, y)) d = month_length(m, y);
    } else {
        d += days;
        while (d < 1) {
            if (--m < 1) {
                m = 12;
                --y;
            }
            d += month_length(m, y);
        }
        while (d > month_length(m, y)) {
            d -= month_length(m, y);
            if (++m > 12) {
                m = 1;
                ++y;
            }
        }
    }
    if (y < 0) {
        d = m = 1;
        y = 0;
    } else if (y > 65535) {
        d = 31;
        m = 12;
        y = 65535;
    }
    date->day = static_cast<uint16_t>(d);
    date->month = static_cast<uint16_t>(m);
    date->year = static_cast<uint16_t>(y);
}
