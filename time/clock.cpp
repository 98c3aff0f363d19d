// The millisecond counter, the time of day and the time stamps.
#include "time/clock.h"

#include <stdio.h>

#include <atomic>

#include "core/kernel.h"
#include "platform/clock.h"
#include "platform/platform.h"

// Set by calibration; a failing counter read clears it, and concurrent
// readers then fall back too.
static std::atomic<uint32_t> high_res{0};
static int64_t frequency;  // counter ticks per second
static int64_t origin;     // counter at calibration
static uint32_t start_ticks;

void vx_time_reset(void) {
    high_res = 0;
    frequency = origin = 0;
    start_ticks = plat_tick_count();
}

void vx_time_calibrate(int32_t on) {
    high_res = 0;
    if (!on) return;
    if (!plat_perf_frequency(&frequency) || frequency <= 0) {
        VXErrorRaise(VXERR_INVALID_ACTION, "Could not calibrate High Performance Tick Counter",
                     VXERR_ORIGIN);
        return;
    }
    if (!plat_perf_counter(&origin)) {
        VXErrorRaise(VXERR_INVALID_ACTION, "Could not first use High Performance Tick Counter",
                     VXERR_ORIGIN);
        return;
    }
    high_res = 1;
}

// Milliseconds since start-up.  The tick count's difference is taken modulo
// 2^32, so it stays right across the tick count's wrap.
uint32_t VXTickCount(void) {
    if (high_res) {
        int64_t now;
        if (plat_perf_counter(&now)) {
            return static_cast<uint32_t>((now - origin) * 1000 / frequency);
        }
        uint32_t ticks = plat_tick_count();
        // Cleared before the raise, so that a log line the raise writes
        // already counts from the tick count.
        high_res = 0;
        VXErrorRaise(VXERR_INVALID_ACTION, "Could not use High Performance Tick Counter",
                     VXERR_ORIGIN);
        return ticks - start_ticks;
    }
    return plat_tick_count() - start_ticks;
}

void VXTimeNow(VXTime *time) {
    if (!time) return;
    PlatClock now;
    plat_local_time(&now);
    time->hour = now.hour;
    time->minute = now.minute;
    time->second = now.second;
}

// The last stamp a thread made: it is formatted once a second, and within
// the second only its milliseconds are written in.
struct Stamp {
    bool valid, milliseconds;
    uint16_t year, month, day, hour, minute, second;
    char text[22];
};
static thread_local Stamp last_stamp;

static bool same_second(const Stamp &s, const PlatClock &now, bool milliseconds) {
    return s.valid && s.milliseconds == milliseconds && s.second == now.second &&
           s.minute == now.minute && s.hour == now.hour && s.day == now.day &&
           s.month == now.month && s.year == now.year;
}

// Both stamps print day, month and two-digit year in that order, whatever
// the configured date formats say; 21 characters with milliseconds, else 17.
static void time_stamp(char *buffer, bool milliseconds) {
    if (!buffer) return;
    PlatClock now;
    if (!plat_local_time(&now)) {
        // A clock that cannot tell the time gives a stamp that says so, of
        // the usual width, rather than a time and date of zeros.
        vx_copy(buffer, milliseconds ? "--:--:--.--- --/--/--" : "--:--:-- --/--/--", 22);
        return;
    }
    Stamp &s = last_stamp;
    if (same_second(s, now, milliseconds) && now.millisecond < 1000) {
        if (milliseconds) {  // "hh:mm:ss.mmm", each field of its usual width
            s.text[9] = static_cast<char>('0' + now.millisecond / 100);
            s.text[10] = static_cast<char>('0' + now.millisecond / 10 % 10);
            s.text[11] = static_cast<char>('0' + now.millisecond % 10);
        }
    } else {
        char text[64];
        if (milliseconds) {
            snprintf(text, sizeof text, "%2u:%02u:%02u.%03u %2u/%02u/%02u", now.hour, now.minute,
                     now.second, now.millisecond, now.day, now.month, now.year % 100u);
        } else {
            snprintf(text, sizeof text, "%2u:%02u:%02u %2u/%02u/%02u", now.hour, now.minute,
                     now.second, now.day, now.month, now.year % 100u);
        }
        vx_copy(s.text, text);
        // Only a stamp whose fields have their usual widths is patched later.
        s.valid = now.hour < 100 && now.minute < 100 && now.second < 100 && now.millisecond < 1000;
        s.milliseconds = milliseconds;
        s.year = now.year;
        s.month = now.month;
        s.day = now.day;
        s.hour = now.hour;
        s.minute = now.minute;
        s.second = now.second;
    }
    vx_copy(buffer, s.text, 22);
}

void VXTimeStampMs(char *buffer) { time_stamp(buffer, true); }

void VXTimeStamp(char *buffer) { time_stamp(buffer, high_res != 0); }
