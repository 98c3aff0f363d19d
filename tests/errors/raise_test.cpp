/*
 * Raises errors through VXErrorRaise and checks what the process-wide ring vx_error_log, the log
 * file and the formatted texts then hold. Most cases start the kernel from a small ini text,
 * raise, and read the records back through chain() or straight from the ring. The ring is shared
 * state, so cases that count records begin with a start-up, which finds it empty. Log comparisons
 * come after the kernel has been shut down or the process using it has ended. Separate suites
 * cover cutting a text to a buffer and the reports built from a chain, and the last cases raise
 * from several threads.
 */
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/kernel.h"
#include "platform/seam.h"
#include "report/error_log.h"
#include "support/kernel.h"

namespace {

using vxtest::KernelTest;

const char kLogIni[] = "[TEST]\nLogErrors=1\nLogFile=test.log\n";

// Asks for index 0, 1, 2 and so on until a null text ends the chain, so no records give an empty
// vector. Index 0 is the newest record. Mode 0 stops at the newest record raised with
// VXERR_ORIGIN, mode 1 runs through the whole ring. Each text is copied before the next call.
std::vector<std::string> chain(uint16_t mode) {
    std::vector<std::string> texts;
    for (uint16_t n = 0;; ++n) {
        const char *t = VXErrorChainText(mode, n);
        if (!t) return texts;
        texts.push_back(t);
    }
}

class Raise : public KernelTest {};

// The code comes back unchanged even when no kernel is running, but neither a record nor a log
// line is made.
TEST_F(Raise, BeforeStartupAndAfterShutdownOnlyReturnsTheCode) {
    EXPECT_EQ(-1010, VXErrorRaise(-1010, "a.dat", VXERR_ORIGIN));
    EXPECT_TRUE(chain(1).empty());
    ASSERT_EQ(0, start(kLogIni));
    VXShutdown(0);
    EXPECT_EQ(-1012, VXErrorRaise(-1012, "b.dat", VXERR_ORIGIN));
    EXPECT_TRUE(chain(1).empty());
    EXPECT_EQ(std::string::npos, log().find("b.dat"));
}

// LogErrors decides only about the log line; the record is made either way. An origin is written
// with "> ", a consequence with ">> ", and each line ends in CR LF.
TEST_F(Raise, RecordsAlwaysAndLogsOnlyWithLogErrors) {
    ASSERT_EQ(0, start("[TEST]\nLogFile=test.log\n"));
    EXPECT_EQ(-1010, VXErrorRaise(-1010, "a.dat", VXERR_ORIGIN));
    EXPECT_EQ(std::vector<std::string>{"> File not found (a.dat)"}, chain(1));
    VXShutdown(0);
    EXPECT_EQ("", log());

    ASSERT_EQ(0, start(kLogIni));
    VXErrorRaise(-1010, "a.dat", VXERR_ORIGIN);
    VXErrorRaise(-1031, nullptr, 0);
    VXShutdown(0);
    EXPECT_EQ("> File not found (a.dat)\r\n>> Could not locate ini file\r\n", log());
}

// Only a bare repeat is dropped: the same code again, no detail and no origin flag. The counts run
// 1 after two bare raises, 2 once a detail is given, and 4 after two equal origins.
TEST_F(Raise, RepeatedConsequenceWithoutDetailIsDropped) {
    ASSERT_EQ(0, start(""));
    VXErrorRaise(-1012, nullptr, 0);
    VXErrorRaise(-1012, nullptr, 0);
    EXPECT_EQ(1u, chain(1).size());
    VXErrorRaise(-1012, "with detail", 0);
    EXPECT_EQ(2u, chain(1).size());
    VXErrorRaise(-1013, nullptr, VXERR_ORIGIN);
    VXErrorRaise(-1013, nullptr, VXERR_ORIGIN);
    EXPECT_EQ(4u, chain(1).size());
}

// A new origin cuts the mode 0 chain without removing older records: after D that chain holds D
// alone, while mode 1 still gives D, C, B, A.
TEST_F(Raise, ChainsRunBackToTheNewestOrigin) {
    ASSERT_EQ(0, start(""));
    VXErrorRaise(-1010, "A", VXERR_ORIGIN);
    VXErrorRaise(-1012, "B", 0);
    VXErrorRaise(-1013, "C", 0);
    EXPECT_EQ((std::vector<std::string>{">> File write failure (C)", ">> File read failure (B)",
                                        "> File not found (A)"}),
              chain(0));
    VXErrorRaise(-1014, "D", VXERR_ORIGIN);
    EXPECT_EQ(std::vector<std::string>{"> Could not delete file (D)"}, chain(0));
    EXPECT_EQ(4u, chain(1).size());
    EXPECT_EQ("> Could not delete file (D)", chain(1)[0]);
    EXPECT_EQ("> File not found (A)", chain(1)[3]);
}

TEST_F(Raise, RingKeepsTheNewest128WithConsecutiveSequences) {
    ASSERT_EQ(0, start(""));
    // The details run from "0" to "128", one more than the ring has slots, so the last raise
    // overwrites "0" and the oldest record left is "1".
    for (int i = 0; i < 129; ++i) VXErrorRaise(-1010, std::to_string(i).c_str(), VXERR_ORIGIN);
    const VXErrorLog &log = vx_error_log;
    ASSERT_EQ(128, vx_error_log_count(&log));
    EXPECT_STREQ("1", log.records[log.tail].detail);  // record 0 is gone
    // Counting starts at the tail and wraps modulo 128, because the oldest record of a full ring
    // need not be in slot 0.
    for (int i = 1; i < 128; ++i) {
        const VXErrorRecord &older = log.records[(log.tail + i - 1) % 128];
        const VXErrorRecord &newer = log.records[(log.tail + i) % 128];
        EXPECT_EQ(older.sequence + 1, newer.sequence);
    }
    EXPECT_EQ(128u, chain(1).size());
}

// The next start-up's ring holds none of the records before it, and every
// byte of its slots is zero again, after none, some, exactly 128 (the ring
// full, its oldest at slot 0) and more than 128 records (wrapped).
TEST_F(Raise, TheNextStartUpClearsTheWholeRing) {
    for (int records : {0, 3, 128, 200}) {
        SCOPED_TRACE(records);
        ASSERT_EQ(0, start(""));
        for (int i = 0; i < records; ++i)
            VXErrorRaise(-1010, std::to_string(i).c_str(), VXERR_ORIGIN);
        VXShutdown(0);
        ASSERT_EQ(0, start(""));
        const VXErrorLog &log = vx_error_log;
        EXPECT_EQ(0, vx_error_log_count(&log));
        // Raw bytes also show what a string comparison would miss, such as old detail text left
        // behind a terminating zero.
        const auto *bytes = reinterpret_cast<const unsigned char *>(log.records);
        EXPECT_TRUE(
            std::all_of(bytes, bytes + sizeof log.records, [](unsigned char b) { return b == 0; }));
        VXErrorRaise(-1010, "new", VXERR_ORIGIN);
        EXPECT_EQ(std::vector<std::string>{"> File not found (new)"}, chain(1));
        VXShutdown(0);
    }
}

// In builds without NDEBUG the invariants written in errors/error_log.cpp
// are checked as each record is added.
TEST_F(Raise, DamagedRingStopsAtTheNextRecord) {
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are compiled out";
#else
    ASSERT_EQ(0, start(""));
    VXErrorRaise(-1010, "a", VXERR_ORIGIN);
    struct Case {
        const char *damage;
        void (*damage_ring)(VXErrorLog *log);
    };
    const Case cases[] = {
        {"head past the last slot", [](VXErrorLog *log) { log->head = VXERRLOG_CAPACITY; }},
        {"tail neither a slot nor empty", [](VXErrorLog *log) { log->tail = 200; }},
        {"a newest record from the future",
         [](VXErrorLog *log) { log->records[log->head - 1].sequence += 1000; }},
    };
    // EXPECT_DEATH runs its statement in a child process, so the damage never reaches this
    // process's ring and each case starts from the same intact one.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.damage);
        EXPECT_DEATH(
            {
                k.damage_ring(&vx_error_log);
                VXErrorRaise(-1012, "b", VXERR_ORIGIN);
            },
            "Assertion");
    }
#endif
}

TEST_F(Raise, RecordCarriesTimeDateThreadAndDetail) {
    PlatClock fixed{2026, 3, 5, 4, 13, 7, 9, 0};
    seam_fix_clock(&fixed);
    ASSERT_EQ(0, start(""));
    // Longer than a record can hold: of the 450 characters the detail keeps 399 and a terminating
    // zero.
    std::string detail(450, 'd');
    VXErrorRaise(-1016, detail.c_str(), VXERR_ORIGIN);
    const VXErrorLog &log = vx_error_log;
    // The head is the slot written next, so the newest record lies one before it. Adding 127
    // instead of subtracting 1 keeps the index from going negative: head 0 gives slot 127, head 1
    // gives slot 0.
    const VXErrorRecord &rec = log.records[(log.head + 127) % 128];
    EXPECT_EQ(-1016, rec.code);
    EXPECT_EQ(VXERR_ORIGIN, rec.flags);
    EXPECT_EQ(13, rec.hour);
    EXPECT_EQ(9, rec.second);
    EXPECT_EQ(5, rec.day);
    EXPECT_EQ(2026, rec.year);
    char thread[30];
    VXThreadIdText(thread);
    EXPECT_STREQ(thread, rec.thread);
    EXPECT_EQ(399u, strlen(rec.detail));
    EXPECT_EQ(399u, strlen(rec.text));  // cut at the record's size, no ")"
    EXPECT_NE(')', rec.text[398]);
    seam_fix_clock(nullptr);
}

// The same raise is repeated after VXErrorResume and recorded, which shows that the empty chain
// came from the suppression.
TEST_F(Raise, SuppressionSwallowsRaises) {
    ASSERT_EQ(0, start(""));
    VXErrorSuppress();
    EXPECT_EQ(-1010, VXErrorRaise(-1010, "x", VXERR_ORIGIN));
    VXErrorResume();
    EXPECT_TRUE(chain(1).empty());
    VXErrorRaise(-1010, "x", VXERR_ORIGIN);
    EXPECT_EQ(1u, chain(1).size());
}

TEST_F(Raise, BreakOnErrorBreaksForEveryProcessedRaise) {
    seam_debugger(0);
    ASSERT_EQ(0, start("[TEST]\nBreakOnError=1\n"));
    uint32_t before = seam_break_count();
    VXErrorRaise(-1010, "x", VXERR_ORIGIN);
    VXErrorSuppress();
    VXErrorRaise(-1010, "y", VXERR_ORIGIN);
    VXErrorResume();
    // Compared as a difference, since the count may not start at zero. "x" breaks once; "y" is
    // suppressed and adds nothing.
    EXPECT_EQ(before + 1, seam_break_count());
}

TEST_F(Raise, LanguageOfTheRaise) {
    ASSERT_EQ(0, start("[TEST]\nLanguage=49\n"));
    // The language given here holds for this one record; the next raise goes back to the ini's 49.
    VXErrorRaiseEx(-1010, nullptr, VXERR_ORIGIN, 33);
    VXErrorRaise(-1012, nullptr, VXERR_ORIGIN);
    EXPECT_EQ("> Fichier introuvable", chain(1)[1]);
    EXPECT_EQ(std::string("> ") + VXErrorTextLang(-1012, 49), chain(1)[0]);  // the current language
    // Without this, the line above would also pass if both texts had fallen back to English.
    EXPECT_NE("> File read failure", chain(1)[0]);
}

// The size counts the terminating zero, so 21 leaves 20 characters. Origin 1 gives the prefix ">
// ", origin 0 gives ">> ". A null or empty detail leaves out the parentheses.
struct FormatCase {
    uint16_t size;
    int32_t origin;
    const char *detail;
    const char *expected;
};

// Parameters are printed field by field, never as bytes with their padding.
void PrintTo(const FormatCase &c, std::ostream *os) {
    *os << "size " << c.size << ", origin " << c.origin << ", detail "
        << ::testing::PrintToString(c.detail);
}

class Format : public KernelTest, public ::testing::WithParamInterface<FormatCase> {};

// The buffer is filled with 'x' so that a write past the given size shows at buffer[size]; sizes
// must therefore stay below 80. With size 19 there are 18 characters: 16 of prefix and message,
// then " (". Size 18 leaves one character, too few for " (", so the text ends after the message.
TEST_P(Format, CutsToTheRoom) {
    const FormatCase &c = GetParam();
    char buffer[80];
    memset(buffer, 'x', sizeof buffer);
    VXErrorFormat(buffer, c.size, -1010, c.origin, c.detail, 44);
    EXPECT_STREQ(c.expected, buffer);
    EXPECT_EQ('x', buffer[c.size]);
}

// "File not found" is 14 characters; the origin prefix "> " takes 2.
INSTANTIATE_TEST_SUITE_P(
    Raise, Format,
    ::testing::Values(FormatCase{64, 1, "p", "> File not found (p)"},
                      FormatCase{64, 0, "p", ">> File not found (p)"},
                      FormatCase{64, 1, "", "> File not found"},
                      FormatCase{64, 1, nullptr, "> File not found"},
                      FormatCase{21, 1, "pq", "> File not found (pq"},  // no room for ")"
                      FormatCase{20, 1, "pq", "> File not found (p"},
                      FormatCase{19, 1, "pq", "> File not found ("},
                      FormatCase{18, 1, "pq", "> File not found"},  // one character of room left
                      FormatCase{17, 1, "pq", "> File not found"},  // the message fills the room
                      FormatCase{10, 0, "pq", ">> File n"}, FormatCase{1, 1, "pq", ""}));

class Report : public KernelTest {};

TEST_F(Report, ListsTheNewestChainNewestFirst) {
    ASSERT_EQ(0, start(kLogIni));
    VXErrorRaise(-1010, "A", VXERR_ORIGIN);
    VXErrorRaise(-1012, std::string(300, 'b').c_str(), 0);
    VXErrorRaise(-1013, "C", 0);
    vx_settings.log_errors = 0;
    VXAppError("Application error", -1013);
    VXShutdown(0);
    // Each record's text is cut at 250 characters here. ">> File read failure (" takes 22 of them,
    // so 228 of the 300 b's remain and the closing parenthesis is lost.
    std::string expected =
        "TEST: Application error -- >> File write failure (C)\r\n>> File read failure (" +
        std::string(250 - 22, 'b') + "\r\n> File not found (A)\r\n";
    std::string text = log();
    // The raises above were logged too, as LogErrors was on then, so the comparison starts at the
    // report's own line.
    EXPECT_EQ(expected, text.substr(text.find("TEST: ")));
}

// Code 0 reports "OK" and ignores the chain, although a record is present.
TEST_F(Report, CodeZeroWritesOneLine) {
    ASSERT_EQ(0, start("[TEST]\nLogFile=test.log\n"));
    VXErrorRaise(-1010, "A", VXERR_ORIGIN);
    VXErrorReport("Caption", 0);
    VXShutdown(0);
    EXPECT_EQ("TEST: Caption -- OK\r\n", log());
}

// With no chain to list, the text is looked up from the code itself.
TEST_F(Report, CodeWithoutRecordsUsesItsMessage) {
    ASSERT_EQ(0, start("[TEST]\nLogFile=test.log\n"));
    VXErrorReport("Caption", -1001);
    VXShutdown(0);
    EXPECT_EQ("TEST: Caption -- Out of memory\r\n", log());
}

TEST_F(Report, FatalLogsToFileAndConsoleAndEndsTheProcess) {
#if defined(_WIN32)
    // Windows runs a death test's statement in a new run of the whole case,
    // which inherits this variable: that run writes this one's log file,
    // which this run leaves closed for it.
    const bool rerun = getenv("VXTEST_FATAL_LOG") != nullptr;
    // The final 0 keeps a value that is already set, so the rerun goes on using the path of the
    // run that started it.
    setenv("VXTEST_FATAL_LOG", dir.windows("test.log").c_str(), 0);
    const std::string log_file = getenv("VXTEST_FATAL_LOG");
    const uint32_t options = rerun ? 0 : VXSTART_NO_LOG_OPEN;
#else
    const std::string log_file = "test.log";
    const uint32_t options = 0;
#endif
    ASSERT_EQ(0, start("[TEST]\nLogFile=" + log_file + "\nLogErrors=1\n", options));
    // VXFatal ends only the child process, with exit code 1; this one lives on to read the log the
    // child wrote.
    EXPECT_EXIT(VXFatal("FATAL ERROR"), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ("TEST: FATAL ERROR\r\n", log());
}

// Threads other than the one that started the kernel share its error state:
// a raise on one of them must not pass over the raises that others make at
// the same moment.  Each raise writes one log line.
TEST_F(Raise, RaisesOfThreadsAtTheSameTimeAreAllRecorded) {
    ASSERT_EQ(0, start(kLogIni));
    const int threads = 4, raises = 500;
    std::vector<std::thread> raisers;
    for (int t = 0; t < threads; ++t)
        raisers.emplace_back([t] {
            // The origin flag and the detail keep repeats of one code from being dropped, so each
            // raise counts.
            for (int i = 0; i < raises; ++i) VXErrorRaise(-1010 - t, "x", VXERR_ORIGIN);
        });
    // All threads must finish before the shutdown, since a raise after it is not logged.
    for (auto &r : raisers) r.join();
    VXShutdown(0);
    const std::string text = log();
    // The lines are counted in the log because 4 * 500 = 2000 raises are far more than the 128
    // records the ring keeps.
    EXPECT_EQ(threads * raises, std::count(text.begin(), text.end(), '\n'));
}

// Several threads raise while another starts and stops nested start-ups:
// no record is torn and the sequence numbers stay consecutive.
TEST_F(Raise, ConcurrentRaisesKeepTheRingWhole) {
    // This outer start-up stays in force throughout, so the shutdowns in the starter thread only
    // end nested ones and the ring is not cleared.
    ASSERT_EQ(0, start(""));
    std::atomic<bool> stop{false};
    std::thread starter([&] {
        while (!stop) {
            VXStartup("TEST", "1.0", "", 0, nullptr, nullptr);
            VXShutdown(0);
        }
    });
    std::vector<std::thread> raisers;
    for (int t = 0; t < 4; ++t)
        raisers.emplace_back([t] {
            for (int i = 0; i < 2000; ++i) VXErrorRaise(-1010 - t, "x", VXERR_ORIGIN);
        });
    for (auto &r : raisers) r.join();
    // The starter is stopped only after the last raise, and joined before the ring is read
    // directly below.
    stop = true;
    starter.join();
    const VXErrorLog &log = vx_error_log;
    // 4 * 2000 raises overfill the ring many times, so it must be exactly full.
    ASSERT_EQ(128, vx_error_log_count(&log));
    for (int i = 1; i < 128; ++i)
        EXPECT_EQ(log.records[(log.tail + i - 1) % 128].sequence + 1,
                  log.records[(log.tail + i) % 128].sequence);
}

}  // namespace
