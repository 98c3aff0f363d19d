#include "platform/clock.h"

#include <time.h>

#include "platform/platform.h"
#include "platform/seam.h"

// The record of a local time that the system cannot tell.
static int unknown_time(PlatClock *clock) {
    *clock = PlatClock{};
    return 0;
}

int plat_local_time(PlatClock *clock) {
    if (seam_clock_fails()) return unknown_time(clock);
    if (const PlatClock *fixed = seam_fixed_clock()) {
        *clock = *fixed;
        return 1;
    }
    struct timespec ts;
    if (clock_gettime(CLOCK_REALTIME, &ts) != 0) return unknown_time(clock);
    // The local time of a second is taken once per thread; within it only
    // the milliseconds change.
    static thread_local time_t known_second = -1;
    static thread_local PlatClock known;
    if (ts.tv_sec != known_second) {
        struct tm tm;
        // A year that the record cannot hold the system cannot tell either.
        if (!localtime_r(&ts.tv_sec, &tm) || tm.tm_year < 1 - 1900 || tm.tm_year > 65535 - 1900)
            return unknown_time(clock);
        known.year = static_cast<uint16_t>(tm.tm_year + 1900);
        known.month = static_cast<uint16_t>(tm.tm_mon + 1);
        known.day = static_cast<uint16_t>(tm.tm_mday);
        known.weekday = static_cast<uint16_t>(tm.tm_wday);
        known.hour = static_cast<uint16_t>(tm.tm_hour);
        known.minute = static_cast<uint16_t>(tm.tm_min);
        known.second = static_cast<uint16_t>(tm.tm_sec);
        known_second = ts.tv_sec;
    }
    *clock = known;
    clock->millisecond = static_cast<uint16_t>(ts.tv_nsec / 1000000);
    return 1;
}

uint32_t plat_tick_count(void) {
    if (const uint32_t *fixed = seam_fixed_tick_count()) return *fixed;
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms =
        static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

// The counter runs in units of 100 ns, as the Windows one usually does: the
// kernel multiplies counter differences by 1000, which at this rate stays
// within 64 bits for thousands of years of uptime.
static const int64_t perf_ticks_per_second = 10000000;

int plat_perf_counter(int64_t *value) {
    if (seam_take_perf_counter_failure()) return 0;
    if (const int64_t *fixed = seam_fixed_perf_counter()) {
        *value = *fixed;
        return 1;
    }
    struct timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return 0;
    *value = static_cast<int64_t>(ts.tv_sec) * perf_ticks_per_second + ts.tv_nsec / 100;
    return 1;
}

int plat_perf_frequency(int64_t *value) {
    struct timespec ts;
    if (seam_perf_frequency_fails() || clock_getres(CLOCK_MONOTONIC, &ts) != 0) return 0;
    *value = perf_ticks_per_second;
    return 1;
}
