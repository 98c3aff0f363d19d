/*
 * Checks the platform layer's locale date formats and its performance and tick counters. On Unix
 * the translation of POSIX formats is tested directly, then through plat_intl_string with locale
 * variables set in a child process. The seam functions replace formats, counter values and
 * failures by fixed ones, and the tests that set them put them back before they end.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/platform.h"
#include "platform/seam.h"
#include "support/support.h"

namespace {

#if defined(__unix__)
TEST(PlatformIntl, TurnsPosixDateFormatsIntoTokensOnLinux) {
    const struct {
        const char *posix, *tokens;
    } cases[] = {
        {"%d.%m.%Y", "dd.mm.yyyy"},
        {"%m/%d/%Y", "mm/dd/yyyy"},
        {"%d/%m/%y", "dd/mm/yy"},
        {"%Y-%m-%d", "yyyy-mm-dd"},
        {"%F", "yyyy-mm-dd"},
        {"%D", "mm/dd/yy"},
        {"%e. %B %Y", "d. mmmm yyyy"},
        {"%a %d %b %Y", "ddd dd mmm yyyy"},
        {"%A, %h %e", "dddd, mmm d"},
        {"%-d.%-m.%Y", "d.m.yyyy"},
        {"%Y. %m. %d.", "yyyy. mm. dd."},
        {"%d%%", "dd%"},
        // Nothing the kernel's tokens cannot say:
        {"%Y\xE5\xB9\xB4%m", ""},  // bytes of another character set
        {"%d de %B", ""},          // letters would read as tokens
        {"%H:%M", ""},             // the time of day
        {"%d%e", ""},              // two runs of d would merge into one
        {"%Ey", ""},
        {"%", ""},
        {"%-", ""},
        {"%-Y", ""},
        {"", ""},
    };
    for (const auto &c : cases) {
        // The "#" shows that a refused format empties out instead of leaving it as it was.
        char out[60] = "#";
        EXPECT_EQ(c.tokens[0] != 0, plat_date_format_tokens(c.posix, out, sizeof out)) << c.posix;
        EXPECT_STREQ(c.tokens, out) << c.posix;
    }
    // "yyyy" and its terminator fill the five bytes exactly. "yyyy/" needs six, and then no
    // partial text is left.
    char small[5];
    EXPECT_EQ(1, plat_date_format_tokens("%Y", small, sizeof small));
    EXPECT_STREQ("yyyy", small);
    EXPECT_EQ(0, plat_date_format_tokens("%Y/", small, sizeof small));
    EXPECT_STREQ("", small);
}

// An empty expected text stands for no format: the call has to return 0 and still terminate the
// buffer.
void expect_short_date(const char *expected) {
    char out[60];
    EXPECT_EQ(expected[0] != 0, plat_intl_string("sShortDate", out, sizeof out));
    EXPECT_STREQ(expected, out);
    EXPECT_EQ(0, plat_intl_string("sLongDate", out, sizeof out));
    EXPECT_STREQ("", out);
}

// A null value removes the variable, so a setting of the host cannot show through.
void set_locale(const char *all, const char *time, const char *lang) {
    const char *names[] = {"LC_ALL", "LC_TIME", "LANG"};
    const char *values[] = {all, time, lang};
    for (int i = 0; i < 3; ++i) {
        if (values[i])
            setenv(names[i], values[i], 1);
        else
            unsetenv(names[i]);
    }
}

TEST(PlatformIntl, HasNoDateFormatInTheCLocaleOnLinux) {
    const struct {
        const char *all, *time, *lang;
    } cases[] = {
        {nullptr, nullptr, nullptr},      {"C", nullptr, nullptr},
        {nullptr, "POSIX", nullptr},      {nullptr, nullptr, "C.UTF-8"},
        {"xx_NOWHERE", nullptr, nullptr},
    };
    for (const auto &c : cases) {
        // The environment belongs to the process, so it is changed in a child and the later tests
        // keep theirs.
        EXPECT_IN_CHILD([&] {
            set_locale(c.all, c.time, c.lang);
            expect_short_date("");
        });
    }
}
// A real locale, compiled for the test when the system has the sources.
TEST(PlatformIntl, ReadsTheDateFormatOfTheTimeLocaleOnLinux) {
    vxtest::TempDir dir(false);
    std::string command =
        "localedef -i de_DE -f ISO-8859-1 '" + dir.file("de_DE") + "' >/dev/null 2>&1";
    // Both the exit status and the result on disk count, since the tool or the locale sources may
    // be absent.
    if (system(command.c_str()) != 0 || !dir.exists("de_DE")) {
        GTEST_SKIP() << "localedef cannot build de_DE here";
    }
    EXPECT_IN_CHILD([&] {
        // The C library looks for compiled locales in LOCPATH, which makes de_DE available without
        // installing it.
        setenv("LOCPATH", dir.path().c_str(), 1);
        set_locale(nullptr, "de_DE", "C");
        expect_short_date("dd.mm.yyyy");
        set_locale("C", "de_DE", nullptr);  // LC_ALL wins
        expect_short_date("");
        // With LC_ALL and LC_TIME both removed, LANG decides.
        set_locale(nullptr, nullptr, "de_DE");
        expect_short_date("dd.mm.yyyy");
    });
}
#endif

TEST(PlatformIntl, SeamFixesTheFormats) {
    seam_fix_intl("dd.mm.yy", nullptr);
    // Six bytes hold five characters and the terminator, so "dd.mm.yy" is cut to "dd.mm" and the
    // call still returns 1, while plat_date_format_tokens refuses what does not fit.
    char out[6];
    EXPECT_EQ(1, plat_intl_string("sshortdate", out, sizeof out));
    EXPECT_STREQ("dd.mm", out);
    EXPECT_EQ(0, plat_intl_string("sLongDate", out, sizeof out));
    EXPECT_STREQ("", out);
    seam_fix_intl(nullptr, nullptr);
}

TEST(PlatformPerfCounter, RunsAt10MHzAndNeverGoesBack) {
    int64_t frequency = 0, first = 0, second = 0;
    ASSERT_EQ(1, plat_perf_frequency(&frequency));
    EXPECT_EQ(10000000, frequency);
    ASSERT_EQ(1, plat_perf_counter(&first));
    ASSERT_EQ(1, plat_perf_counter(&second));
    EXPECT_GT(first, 0);
    // Equal readings pass, because two calls may fall within one tick of 100 ns.
    EXPECT_LE(first, second);
}

TEST(PlatformPerfCounter, SeamFailsItAndFixesTheCounters) {
    int64_t value = 0;
    seam_fail_perf_frequency(1);
    EXPECT_EQ(0, plat_perf_frequency(&value));
    seam_fail_perf_frequency(0);
    EXPECT_EQ(1, plat_perf_frequency(&value));

    // Two readings succeed and the failure then lasts, until -1 lifts it.
    seam_fail_perf_counter(2);
    int results[4];
    for (int &r : results) r = plat_perf_counter(&value);
    EXPECT_EQ(1, results[0]);
    EXPECT_EQ(1, results[1]);
    EXPECT_EQ(0, results[2]);
    EXPECT_EQ(0, results[3]);
    seam_fail_perf_counter(-1);

    const int64_t counter = 123456789;
    seam_fix_perf_counter(&counter);
    ASSERT_EQ(1, plat_perf_counter(&value));
    EXPECT_EQ(counter, value);
    seam_fix_perf_counter(nullptr);

    const uint32_t ticks = 0xFFFFFFF0u;
    seam_fix_tick_count(&ticks);
    EXPECT_EQ(ticks, plat_tick_count());
    seam_fix_tick_count(nullptr);
}

}  // namespace
