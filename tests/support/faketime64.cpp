// libfaketime's part for 32-bit programs with a 64-bit time_t, preloaded by
// the test command where it pins the clock.  Debian's libfaketime (0.9.10)
// replaces only the 32-bit time calls of the C library, which such a program
// never makes: it calls __clock_gettime64, __time64 and __gettimeofday64.
// With FAKETIME="@YYYY-MM-DD HH:MM:SS" (a local time, as libfaketime reads
// it) the real-time clock starts at that moment with the process and runs on;
// the other clocks stay the system's.
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/time.h>
#include <time.h>

#if !defined(__USE_TIME_BITS64)
#error "built for programs with a 64-bit time_t (-D_TIME_BITS=64 -D_FILE_OFFSET_BITS=64)"
#endif

extern "C" {
int faketime_clock_gettime(clockid_t clock, struct timespec *ts) __asm__("__clock_gettime64");
time_t faketime_time(time_t *t) __asm__("__time64");
int faketime_gettimeofday(struct timeval *tv, void *zone) __asm__("__gettimeofday64");
}

namespace {

using ClockGettime = int (*)(clockid_t, struct timespec *);
ClockGettime real_clock_gettime;
time_t offset;  // the pinned moment minus the real time when the process began

__attribute__((constructor)) void pin(void) {
    real_clock_gettime = reinterpret_cast<ClockGettime>(dlsym(RTLD_NEXT, "__clock_gettime64"));
    const char *fake = getenv("FAKETIME");
    struct tm at = {};
    struct timespec now;
    if (!real_clock_gettime || !fake ||
        sscanf(fake, "@%d-%d-%d %d:%d:%d", &at.tm_year, &at.tm_mon, &at.tm_mday, &at.tm_hour,
               &at.tm_min, &at.tm_sec) != 6 ||
        real_clock_gettime(CLOCK_REALTIME, &now) != 0)
        return;
    at.tm_year -= 1900;
    at.tm_mon -= 1;
    at.tm_isdst = -1;
    offset = mktime(&at) - now.tv_sec;
}

}  // namespace

int faketime_clock_gettime(clockid_t clock, struct timespec *ts) {
    const int result = real_clock_gettime(clock, ts);
    if (result == 0 && (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE))
        ts->tv_sec += offset;
    return result;
}

time_t faketime_time(time_t *t) {
    struct timespec now;
    const time_t seconds = faketime_clock_gettime(CLOCK_REALTIME, &now) == 0 ? now.tv_sec : -1;
    if (t) *t = seconds;
    return seconds;
}

int faketime_gettimeofday(struct timeval *tv, void *) {
    struct timespec now;
    if (faketime_clock_gettime(CLOCK_REALTIME, &now) != 0) return -1;
    if (tv) {
        tv->tv_sec = now.tv_sec;
        tv->tv_usec = static_cast<suseconds_t>(now.tv_nsec / 1000);
    }
    return 0;
}
