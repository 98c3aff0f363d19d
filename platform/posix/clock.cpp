#include <time.h>

#include "platform/platform.h"
#include "platform/seam.h"

void plat_local_time(PlatClock *clock) {
    if (const PlatClock *fixed = seam_fixed_clock()) {
        *clock = *fixed;
        return;
    }
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm tm;
    localtime_r(&ts.tv_sec, &tm);
    clock->year = static_cast<uint16_t>(tm.tm_year + 1900);
    clock->month = static_cast<uint16_t>(tm.tm_mon + 1);
    clock->day = static_cast<uint16_t>(tm.tm_mday);
    clock->weekday = static_cast<uint16_t>(tm.tm_wday);
    clock->hour = static_cast<uint16_t>(tm.tm_hour);
    clock->minute = static_cast<uint16_t>(tm.tm_min);
    clock->second = static_cast<uint16_t>(tm.tm_sec);
    clock->millisecond = static_cast<uint16_t>(ts.tv_nsec / 1000000);
}

uint32_t plat_tick_count(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}
