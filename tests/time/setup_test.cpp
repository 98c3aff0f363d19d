/*
 * Checks how kernel start-up picks the date formats and the source of the running millisecond
 * count. Inputs are pinned through the `seam_` calls before a `StartedKernel` is built, because
 * start-up takes its formats and its zero point from them. The results are then read back through
 * `styled`, `VXTickCount` and `stamp`. Pinned values outlive a single kernel, so tests that force
 * failures or regional formats undo them at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/seam.h"
#include "started_kernel.h"
#include "support/support.h"
#include "vxrt.h"

namespace {

std::string styled(uint16_t style) {
    VXDate date = {5, 3, 2026};
    // The longest result expected in these tests is 59 characters, which with the terminator fills
    // the buffer exactly.
    char out[60];
    VXDateFormatStyle(out, style, &date);
    return out;
}

TEST(DateFormatStyle, UsesTheBuiltInFormatsBeforeStartUp) {
    // A process of its own, so that no kernel started by another test can have replaced the
    // built-in formats.
    EXPECT_IN_NEW_PROCESS([] {
        EXPECT_EQ("05/03/26", styled(1));
        EXPECT_EQ(", 05  2026", styled(2));  // no names without a text list
        EXPECT_EQ("05  2026", styled(3));
    });
}

// The first three fields are the inputs, the last three the text expected for styles 1, 2 and 3.
struct FormatCase {
    const char *settings;
    const char *intl_short, *intl_long;
    const char *short_date, *long_date, *build_date;
};

// An empty BuildDate gives empty text, while a missing one gives the built-in format. In the last
// case 57 dashes leave room for two of the four y's, so the year prints as 26.
const FormatCase format_cases[] = {
    // No setting and no regional format: the built-in ones.
    {"", "", "", "05/03/26", "Thursday, 05 March 2026", "05 March 2026"},
    {"ShortDate=yyyy-mm-dd\nLongDate=d mmmm yyyy\nBuildDate=yyyy\n", "", "", "2026-03-05",
     "5 March 2026", "2026"},
    // The regional formats stand in for missing or empty settings ...
    {"", "dd.mm.yyyy", "mmmm d, yyyy", "05.03.2026", "March 5, 2026", "05 March 2026"},
    {"ShortDate=\nLongDate=\n", "dd.mm.yyyy", "mmmm d, yyyy", "05.03.2026", "March 5, 2026",
     "05 March 2026"},
    // ... but never for the settings themselves, nor for the build date.
    {"ShortDate=d/m/yy\n", "dd.mm.yyyy", "", "5/3/26", "Thursday, 05 March 2026", "05 March 2026"},
    {"BuildDate=\n", "dd.mm.yyyy", "", "05.03.2026", "Thursday, 05 March 2026", ""},
    // A format holds at most 59 characters.
    {"ShortDate=---------------------------------------------------------yyyy\n", "", "",
     "---------------------------------------------------------26", "Thursday, 05 March 2026",
     "05 March 2026"},
};

TEST(TimeSetup, ReadsTheDateFormats) {
    for (const FormatCase &c : format_cases) {
        // Must precede the kernel, which picks its formats while starting. Each pass shuts its
        // kernel down before the next case.
        seam_fix_intl(c.intl_short, c.intl_long);
        StartedKernel kernel(c.settings);
        EXPECT_EQ(c.short_date, styled(1)) << c.settings;
        // Style 0 gives the same text as style 1.
        EXPECT_EQ(c.short_date, styled(0)) << c.settings;
        EXPECT_EQ(c.long_date, styled(2)) << c.settings;
        EXPECT_EQ(c.build_date, styled(3)) << c.settings;
    }
    seam_fix_intl(nullptr, nullptr);
}

const PlatClock morning = {2026, 3, 7, 6, 9, 5, 3, 42};

std::string stamp() {
    // The longest stamp, with milliseconds, has 21 characters plus the terminator.
    char out[22];
    VXTimeStamp(out);
    return out;
}

void fix_ticks(uint32_t ticks) { seam_fix_tick_count(&ticks); }
void fix_counter(int64_t value) { seam_fix_perf_counter(&value); }

TEST(TimeSetup, WithoutHighResTimingCountsTheTickCountAcrossItsWrap) {
    seam_fix_clock(&morning);
    fix_ticks(0xFFFFFF00u);
    StartedKernel kernel;
    // 0x100 ticks up to the wrap and 0x100 after it: unsigned subtraction gives 0x200.
    fix_ticks(0x00000100u);
    EXPECT_EQ(0x200u, VXTickCount());
    EXPECT_EQ(" 9:05:03  7/03/26", stamp());
}

// The performance counter runs at 10 MHz; the counter is fixed around a
// start-up at 500 s.
TEST(TimeSetup, HighResTimingCountsFromTheCalibratedCounter) {
    seam_fix_clock(&morning);
    fix_ticks(1000);
    fix_counter(5000000000);
    StartedKernel kernel("HighResTiming=1\n");
    EXPECT_EQ(0u, VXTickCount());
    // At 10,000 counts per millisecond, 12345678 counts are 1234.5678 ms. Sixty days are
    // 5,184,000,000 ms, less 2^32 leaves 889,032,704.
    const struct {
        int64_t counter;
        uint32_t ms;
    } cases[] = {
        {5000000000 + 12345678, 1234},  // rounded towards zero
        {5000000000 + 9999, 0},
        {5000000000 + 10000000LL * 86400 * 60, 889032704u},  // 60 days, low 32 bits
    };
    for (const auto &c : cases) {
        fix_counter(c.counter);
        EXPECT_EQ(c.ms, VXTickCount()) << c.counter;
    }
    // The .042 comes from the pinned clock, so moving the counter by 60 days leaves the stamp
    // unchanged.
    EXPECT_EQ(" 9:05:03.042  7/03/26", stamp());
}

// Each failure of the counter is raised once, and the clock goes on from the
// tick count with time stamps without milliseconds.
TEST(TimeSetup, FallsBackToTheTickCountWhenTheCounterFails) {
    // `counter_good` is how many counter reads succeed before they fail; -1 sets no limit.
    const struct {
        int frequency_fails, counter_good;
        const char *detail;
    } cases[] = {
        {1, -1, "Could not calibrate High Performance Tick Counter"},
        {0, 0, "Could not first use High Performance Tick Counter"},
    };
    seam_fix_clock(&morning);
    for (const auto &c : cases) {
        fix_ticks(5000);
        seam_fail_perf_frequency(c.frequency_fails);
        seam_fail_perf_counter(c.counter_good);
        // Taken before the start, since the error is raised during it.
        std::vector<std::string> before = error_texts();
        StartedKernel kernel("HighResTiming=1\n");
        std::vector<std::string> raised = errors_since(before);
        EXPECT_EQ(std::vector<std::string>{std::string("> Invalid action (") + c.detail + ")"},
                  raised);
        fix_ticks(5250);
        EXPECT_EQ(250u, VXTickCount()) << c.detail;
        EXPECT_EQ(" 9:05:03  7/03/26", stamp()) << c.detail;
        seam_fail_perf_frequency(0);
        seam_fail_perf_counter(-1);
    }
}

TEST(TimeSetup, FallsBackForGoodWhenACounterReadFails) {
    seam_fix_clock(&morning);
    fix_ticks(5000);
    fix_counter(5000000000);
    seam_fail_perf_counter(1);  // calibration reads, the next read fails
    StartedKernel kernel("HighResTiming=1\n");
    // Milliseconds still show here: the failure surfaces only at the next `VXTickCount`.
    EXPECT_EQ(" 9:05:03.042  7/03/26", stamp());
    std::vector<std::string> before = error_texts();
    fix_ticks(5040);
    // 5040 - 5000: the fallback counts from the tick count at start-up, not from the moment of
    // failure.
    EXPECT_EQ(40u, VXTickCount());
    const std::vector<std::string> reported = {
        "> Invalid action (Could not use High Performance Tick Counter)"};
    EXPECT_EQ(reported, errors_since(before));
    fix_ticks(5070);
    EXPECT_EQ(70u, VXTickCount());
    EXPECT_EQ(reported, errors_since(before));  // and only once
    EXPECT_EQ(" 9:05:03  7/03/26", stamp());
    seam_fail_perf_counter(-1);
}

}  // namespace
