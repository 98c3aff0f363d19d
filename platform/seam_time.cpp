
#include <atomic>

#include "core/text.h"
#include "platform/seam.h"

static uint32_t fixed_ticks;
static bool ticks_fixed;
static int64_t fixed_counter;
static bool counter_fixed;
static std::atomic<int> frequency_fails{0};
static std::atomic<int> counter_good{-1};
static const char *intl_short;
static const char *intl_long;
static bool intl_fixed;

void seam_fix_tick_count(const uint32_t *ticks) {
    ticks_fixed = ticks != nullptr;
    if (ticks) fixed_ticks = *ticks;
}

const uint32_t *seam_fixed_tick_count(void) { return ticks_fixed ? &fixed_ticks : nullptr; }

void seam_fix_perf_counter(const int64_t *value) {
    counter_fixed = value != nullptr;
    if (value) fixed_counter = *value;
}

const int64_t *seam_fixed_perf_counter(void) { return counter_fixed ? &fixed_counter : nullptr; }

void seam_fail_perf_frequency(int fail) { frequency_fails = fail; }
int seam_perf_frequency_fails(void) { return frequency_fails; }

void seam_fail_perf_counter(int good) { counter_good = good; }

int seam_take_perf_counter_failure(void) {
    int n = counter_good.load(std::memory_order_relaxed);
    while (n > 0) {
        if (counter_good.compare_exchange_weak(n, n - 1)) return 0;
    }
    return n == 0;
}

void seam_fix_intl(const char *short_date, const char *long_date) {
    intl_fixed = short_date || long_date;
    intl_short = short_date;
    intl_long = long_date;
}

const char *seam_intl_override(const char *key) {
    if (!intl_fixed) return nullptr;
    const char *value = nullptr;
    if (vx_ascii_casecmp(key, "sShortDate") == 0) value = intl_short;
    if (vx_ascii_casecmp(key, "sLongDate") == 0) value = intl_long;
    return value ? value : "";
}
