#include "platform/clock.h"

#include <string.h>
#include <windows.h>

#include "platform/platform.h"
#include "platform/seam.h"

int plat_local_time(PlatClock *clock) {
    if (seam_clock_fails()) {
        *clock = PlatClock{};
        return 0;
    }
    if (const PlatClock *fixed = seam_fixed_clock()) {
        *clock = *fixed;
        return 1;
    }
    SYSTEMTIME now;
    GetLocalTime(&now);
    clock->year = now.wYear;
    clock->month = now.wMonth;
    clock->day = now.wDay;
    clock->weekday = now.wDayOfWeek;
    clock->hour = now.wHour;
    clock->minute = now.wMinute;
    clock->second = now.wSecond;
    clock->millisecond = now.wMilliseconds;
    return 1;
}

uint32_t plat_tick_count(void) {
    if (const uint32_t *fixed = seam_fixed_tick_count()) return *fixed;
    return GetTickCount();
}

int plat_perf_counter(int64_t *value) {
    // A failure from the seam comes before a fixed value, and *value is left as it was.
    if (seam_take_perf_counter_failure()) return 0;
    if (const int64_t *fixed = seam_fixed_perf_counter()) {
        *value = *fixed;
        return 1;
    }
    LARGE_INTEGER counter;
    if (!QueryPerformanceCounter(&counter)) return 0;
    *value = counter.QuadPart;
    return 1;
}

int plat_perf_frequency(int64_t *value) {
    LARGE_INTEGER frequency;
    if (seam_perf_frequency_fails() || !QueryPerformanceFrequency(&frequency)) return 0;
    *value = frequency.QuadPart;
    return 1;
}

// The "Intl" section of the user's profile (win.ini, which Windows maps to
// the user's regional settings).
int plat_intl_string(const char *key, char *out, size_t size) {
    // Without room for the terminator nothing can be written, and size - 1 below would wrap round.
    if (size == 0) return 0;
    if (const char *fixed = seam_intl_override(key)) {
        size_t n = strnlen(fixed, size - 1);
        memcpy(out, fixed, n);
        out[n] = 0;
        return n > 0;
    }
    DWORD room = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
    return GetProfileStringA("Intl", key, "", out, room) > 0;
}
