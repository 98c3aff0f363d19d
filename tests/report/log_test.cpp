#include "report/log.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <atomic>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/kernel.h"
#include "core/lock.h"
#include "errors/errors.h"
#include "lifecycle/state.h"
#include "platform/platform.h"
#include "platform/seam.h"
#include "support/local_time.h"
#include "support/stdout_capture.h"
#include "support/support.h"

namespace {

// Saturday 7 March 2026, 9:05:03.042, and its time stamp.
const PlatClock fixed_clock = {2026, 3, 7, 6, 9, 5, 3, 42};
const std::string stamp = " 9:05:03  7/03/26";

std::string thread_id() { return "#" + std::to_string(plat_thread_id()); }

using vxtest::StdoutCapture;

// The kernel's log state as start-up leaves it: the per-start locks exist,
// nothing is configured, the program title names the event source.
class Log : public ::testing::Test {
protected:
    void SetUp() override {
        vx_locks_create();
        vx_log_reset();
        vx_copy(vx_start.title, "LOGTEST 2.1");
        seam_fix_clock(&fixed_clock);
        seam_capture_output(1);
    }
    void TearDown() override {
        VXLogClose();
        seam_capture_output(0);
        seam_fix_clock(nullptr);
        vx_locks_delete();
    }
    // Raises take effect and are recorded, as after start-up.
    static void errors_on() {
        vx_errors_reset();
        VXErrorLogOpen(VXERRLOG_LOCKED);
        vx_errors_ready = 1;
    }
    // A write as the kernel's writers make it: under the log lock.
    static int32_t write(uint16_t flags, const char *text) {
        VXLockGuard guard(vx_log_lock);
        return VXLogWrite(flags, text);
    }
    // Closes the log file and returns its bytes.
    std::string log_text(const std::string &file = "test.log") {
        VXLogClose();
        return dir.read(file);
    }

    vxtest::TempDir dir;
};

// The expected text as a pattern: {M} is the millisecond counter, {S} the
// time stamp, {T} the thread id text; everything else stands for itself.
std::regex pattern(const std::string &expected) {
    std::string re;
    for (size_t i = 0; i < expected.size(); ++i) {
        std::string_view rest(expected.data() + i, expected.size() - i);
        std::string literal(1, expected[i]);
        if (rest.starts_with("{M}")) {
            re += "([0-9]+)";
            i += 2;
            continue;
        }
        if (rest.starts_with("{S}") || rest.starts_with("{T}")) {
            literal = rest[1] == 'S' ? stamp : thread_id();
            i += 2;
        }
        for (char c : literal) {
            if (strchr("^$\\.*+?()[]{}|/", c)) re += '\\';
            re += c;
        }
    }
    return std::regex(re);
}

TEST_F(Log, PrefixFormsAndLineRules) {
    struct Case {
        uint16_t options, flags;
        const char *text;
        const char *expected;
    };
    const Case cases[] = {
        {0, 0, "A\nB", "A\r\nB"},
        {0, 0, "", ""},
        {0, VXLW_EACHLINE, "A\nB", "A\r\nB\r\n"},
        {0, VXLW_EACHLINE, "", "\r\n"},
        {VXLOG_THREADID, 0, "A\nB\n", "{T} A\r\n{T} B\r\n"},
        {0, VXLW_THREADID, "A", "{T} A\r\n"},
        {VXLOG_THREADID, 0, nullptr, "{T} \r\n"},
        {VXLOG_TIMESTAMP, 0, "a\n\nb\n", "{S} a\r\n{S} \r\n{S} b\r\n"},
        {VXLOG_MILLISECS, 0, "", "{M} \r\n"},
        {VXLOG_MILLISECS | VXLOG_TIMESTAMP, 0, "line\n", "{M} {S} line\r\n"},
        {VXLOG_TIMESTAMP | VXLOG_THREADID, 0, "x", "{S} {T} x\r\n"},
        {VXLOG_MILLISECS | VXLOG_TIMESTAMP | VXLOG_THREADID, 0, "x\ny\n",
         "{M} {S} {T} x\r\n{M} {S} {T} y\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "options " << c.options << " flags " << c.flags
                                        << " text \"" << (c.text ? c.text : "(null)") << "\"");
        vx_log.options = c.options;
        ASSERT_EQ(0, VXLogOpen("test"));
        uint32_t before = VXTickCount();
        EXPECT_EQ(0, write(c.flags, c.text));
        uint32_t after = VXTickCount();
        std::string text = log_text();
        std::smatch m;
        ASSERT_TRUE(std::regex_match(text, m, pattern(c.expected))) << text;
        for (size_t i = 1; i < m.size(); ++i) {
            unsigned long counter = std::stoul(m[i].str());
            EXPECT_LE(before, counter);
            EXPECT_GE(after, counter);
        }
    }
}

TEST_F(Log, LongLinesAreSplitWithThePrefixOnEachPart) {
    struct Case {
        uint16_t options, flags;
        size_t length;  // of one text line, ended by a line feed
    };
    const std::string id = thread_id() + " ";
    const Case cases[] = {
        {0, VXLW_EACHLINE, 1200},
        {0, VXLW_EACHLINE, 510},
        {VXLOG_THREADID, 0, 510 - id.size()},
        {VXLOG_THREADID, 0, 510 - id.size() + 1},
        {VXLOG_TIMESTAMP | VXLOG_THREADID, 0, 2000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "options " << c.options << " length " << c.length);
        vx_log.options = c.options;
        std::string prefix = (c.options & VXLOG_TIMESTAMP ? stamp + " " : "") +
                             (c.options & VXLOG_THREADID ? id : "");
        std::string body;
        for (size_t i = 0; i < c.length; ++i) body += static_cast<char>('a' + i % 26);
        ASSERT_EQ(0, VXLogOpen("test"));
        EXPECT_EQ(0, write(c.flags, (body + "\n").c_str()));
        std::string expected;
        size_t room = 510 - prefix.size();
        for (size_t at = 0; at < body.size(); at += room)
            expected += prefix + body.substr(at, room) + "\r\n";
        EXPECT_EQ(expected, log_text());
    }
}

// The prefix of the real clock, whatever the moment (the test command runs
// this again with the clock pinned to moments that matter).
TEST_F(Log, ThePrefixCarriesTheLocalTime) {
    seam_fix_clock(nullptr);
    vx_log.options = VXLOG_MILLISECS | VXLOG_TIMESTAMP | VXLOG_THREADID;
    vxtest::LocalTimeSpan span;
    ASSERT_EQ(0, VXLogOpen("test"));
    EXPECT_EQ(0, write(0, "line\n"));
    std::string text = log_text();
    std::smatch m;
    ASSERT_TRUE(
        std::regex_match(text, m, std::regex("[0-9]+ (.{17}) " + thread_id() + " line\r\n")))
        << text;
    EXPECT_TRUE(span.holds_stamp(m[1].str(), false));
}

TEST_F(Log, WithoutPrefixOrEachLineTheTextGoesOutWhole) {
    std::string body(1200, 'z');
    ASSERT_EQ(0, VXLogOpen("test"));
    EXPECT_EQ(0, write(0, body.c_str()));
    EXPECT_EQ(body, log_text());
}

TEST_F(Log, SinksFollowTheSwitchesAndFlags) {
    struct Case {
        bool file;
        uint32_t console, debugger;
        uint16_t flags;
        bool to_console, to_debugger;
    };
    const Case cases[] = {
        {true, 0, 0, 0, false, false},
        {true, 1, 0, 0, true, false},
        {true, 0, 0, VXLW_CONSOLE, true, false},
        {true, 0, 1, 0, false, true},
        {true, 0, 1, VXLW_CONSOLE | VXLW_NOLOCK | VXLW_EACHLINE, true, true},
        {false, 1, 1, 0, true, true},
    };
    const char *text = "one\ntwo\n";
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "file " << c.file << " console " << c.console
                                        << " debugger " << c.debugger << " flags " << c.flags);
        dir.write("test.log", "");
        if (c.file) {
            ASSERT_EQ(0, VXLogOpen("+test"));
        }
        vx_log.console = c.console;
        vx_log.debugger = c.debugger;
        seam_capture_output(1);
        StdoutCapture out(dir.file("stdout"));
        // The fatal path writes without the log lock.
        int32_t rc = c.flags & VXLW_NOLOCK ? VXLogWrite(c.flags, text) : write(c.flags, text);
        std::string console = out.text();
        EXPECT_EQ(0, rc);
        EXPECT_EQ(c.file ? "one\r\ntwo\r\n" : "", log_text());
        EXPECT_EQ(c.to_console ? "one\r\ntwo\r\n" : "", console);
        EXPECT_STREQ(c.to_debugger ? text : "", seam_debug_output());
    }
}

TEST_F(Log, ConsoleWriteIgnoresTheSwitches) {
    ASSERT_EQ(0, VXLogOpen("test"));
    vx_log.debugger = 1;
    StdoutCapture out(dir.file("stdout"));
    VXLogConsole("api\ncall\n");
    EXPECT_EQ("api\r\ncall\r\n", out.text());
    EXPECT_EQ("", log_text());
    EXPECT_STREQ("", seam_debug_output());
}

TEST_F(Log, OpenKeepsTheFullPathAndAddsTheExtension) {
    struct Case {
        const char *name;
        const char *file;
        const char *old_content;
        const char *content;  // after writing "new\n"
    };
    const Case cases[] = {
        {"test", "test.log", "old\r\n", "new\r\n"},
        {"   lead", "lead.log", nullptr, "new\r\n"},
        {"trace.txt", "trace.txt", nullptr, "new\r\n"},
        {"+test", "test.log", "old\r\n", "old\r\nnew\r\n"},
        {"+fresh", "fresh.log", nullptr, "new\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.old_content) dir.write(c.file, c.old_content);
        ASSERT_EQ(0, VXLogOpen(c.name));
        EXPECT_EQ(dir.windows(c.file), vx_log.name);
        EXPECT_NE(VXFILE_INVALID, vx_log.file);
        VXLogPrint("new\n");
        EXPECT_EQ(c.content, log_text(c.file));
        EXPECT_STREQ("", vx_log.name);
        EXPECT_EQ(VXFILE_INVALID, vx_log.file);
    }
}

TEST_F(Log, ReopensByTheNameItHolds) {
    ASSERT_EQ(0, VXLogOpen("test"));
    VXLogPrint("before\n");
    ASSERT_EQ(0, VXLogOpen(vx_log.name));
    EXPECT_EQ(dir.windows("test.log"), vx_log.name);
    VXLogPrint("after\n");
    EXPECT_EQ("after\r\n", log_text());
}

TEST_F(Log, BlankNameOpensNothingAndClosesTheOldFile) {
    const char *names[] = {"", "    ", nullptr};
    for (const char *name : names) {
        SCOPED_TRACE(name ? name : "(null)");
        ASSERT_EQ(0, VXLogOpen("test"));
        EXPECT_EQ(0, VXLogOpen(name));
        EXPECT_STREQ("", vx_log.name);
        EXPECT_EQ(VXFILE_INVALID, vx_log.file);
        VXLogPrint("lost\n");
        EXPECT_EQ("", dir.read("test.log"));
    }
    std::vector<std::string> files;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(std::vector<std::string>{"test.log"}, files);
}

TEST_F(Log, FailedOpenRaisesWithThePathAndLeavesNoLogFile) {
    errors_on();
    ASSERT_EQ(0, VXLogOpen("test"));
    int32_t rc = VXLogOpen("missing/dir/x");
    EXPECT_LT(rc, 0);
    EXPECT_STREQ("", vx_log.name);
    EXPECT_EQ(VXFILE_INVALID, vx_log.file);
    const char *raised = VXErrorChainText(0, 0);
    ASSERT_NE(nullptr, raised);
    EXPECT_EQ(
        std::string("> ") + VXErrorTextLang(rc, 0) + " (" + dir.windows("missing/dir/x.log") + ")",
        raised);
    // The other sinks go on.
    vx_log.console = 1;
    StdoutCapture out(dir.file("stdout"));
    VXLogPrint("still here\n");
    EXPECT_EQ("still here\r\n", out.text());
    EXPECT_EQ("", dir.read("test.log"));
}

TEST_F(Log, FullDeviceGivesOneEventLogEntryPerOpening) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    const std::string expected =
        "Error occurred writing to Log: Z:\\dev\\full (File write failure)\n";
    vx_log.console = 1;
    vx_log.debugger = 1;
    StdoutCapture out(dir.file("stdout"));
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        ASSERT_EQ(0, VXLogOpen("/dev/full."));
        EXPECT_STREQ("Z:\\dev\\full", vx_log.name);
        VXLogPrint("first\n");
        VXLogTrace("second\n");
        ASSERT_EQ(opening, seam_event_count());
        const SeamEvent *e = seam_event(opening - 1);
        EXPECT_STREQ("LOGTEST 2.1", e->source);
        EXPECT_EQ(1, e->type);
        EXPECT_EQ(1, e->category);
        EXPECT_EQ(0xC00003E8u, e->id);
        EXPECT_EQ(expected, e->text);
    }
    EXPECT_EQ("first\r\nsecond\r\nfirst\r\nsecond\r\n", out.text());
    EXPECT_STREQ("first\nsecond\nfirst\nsecond\n", seam_debug_output());
}

TEST_F(Log, ConsoleLinesComeAfterTheHostsOwnOutput) {
    // The host's printf output still in the C library's buffer goes out
    // before the kernel's line, not after it.
    StdoutCapture out(dir.file("stdout"));
    printf("host: ");  // no line end: buffered whether stdout is a terminal or not
    VXLogConsole("kernel line\n");
    printf("host again\n");
    EXPECT_EQ("host: kernel line\r\nhost again\n", out.text());
}

TEST_F(Log, EventReportNamesAWholeFileWhileAnotherThreadOpensLogs) {
    // Every write fails, so each opening reports once, naming its file;
    // meanwhile the other thread writes the name of the next opening.
    seam_disk_space(0);
    const std::string a = dir.windows("a.log"), b = dir.windows("a-much-longer-name.log");
    ASSERT_EQ(0, VXLogOpen("a"));
    std::atomic<bool> done{false};
    std::thread opener([&] {
        for (int i = 0; i < 2000; ++i) VXLogOpen(i % 2 ? "a" : "a-much-longer-name");
        done = true;
    });
    while (!done) VXLogPrint("x\n");
    opener.join();
    ASSERT_GT(seam_event_count(), 0);
    for (int i = 0; i < seam_event_count() && seam_event(i); ++i) {
        const std::string text = seam_event(i)->text;
        EXPECT_TRUE(text.find("Log: " + a + " (") != std::string::npos ||
                    text.find("Log: " + b + " (") != std::string::npos)
            << text;
    }
}

TEST_F(Log, AWriteCutShortByAFullDiskIsTakenBackWhole) {
    const std::string id = thread_id() + " ", long_text(600, 'z');
    const int64_t id_size = static_cast<int64_t>(id.size());
    struct Case {
        uint16_t options;
        int64_t space;  // bytes the disk takes after "one"
        const char *text;
        std::string kept;  // after "one"
    };
    const Case cases[] = {
        {0, 9, "two\nthree\n", ""},                   // one piece, cut in its second line
        {0, 12, "two\nthree\n", "two\r\nthree\r\n"},  // whole; "four" finds the disk full
        {0, 520, long_text.c_str(), ""},              // cut in its second write
        {VXLOG_THREADID, id_size + 9, "two\nthree\n", id + "two\r\n"},
        {VXLOG_THREADID, id_size + 3, "two\nthree\n", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "options " << c.options << " space " << c.space);
        vx_log.options = c.options;
        ASSERT_EQ(0, VXLogOpen("test"));
        VXLogPrint("one\n");
        std::string one = c.options ? id + "one\r\n" : "one\r\n";
        seam_disk_space(c.space);
        VXLogPrint(c.text);
        VXLogPrint("four\n");  // the disk stays full
        seam_disk_space(-1);
        EXPECT_EQ(one + c.kept, dir.read("test.log"));
        VXLogPrint("five\n");  // goes on where the last whole line ended
        EXPECT_EQ(one + c.kept + (c.options ? id : "") + "five\r\n", log_text());
    }
    EXPECT_EQ(5, seam_event_count());  // one for each opening
}

// Appending starts where the file ended: a line cut short by a full disk
// goes, the lines before the opening and since stay.
TEST_F(Log, AppendedLogTakesBackOnlyTheCutLine) {
    dir.write("test.log", "old\r\n");
    ASSERT_EQ(0, VXLogOpen("+test"));
    VXLogPrint("one\n");
    seam_disk_space(3);
    VXLogPrint("two\n");
    seam_disk_space(-1);
    VXLogPrint("three\n");
    EXPECT_EQ("old\r\none\r\nthree\r\n", log_text());
}

// An appended file that an earlier run left part way through a line (its
// last byte no line feed) gets a line end before the first new line; a
// file emptied by its opening, or one that ends with its line, gets none.
TEST_F(Log, AppendedLogLeftMidLineIsEndedBeforeTheFirstLine) {
    struct Case {
        const char *name, *old_text, *expected;
    };
    const Case cases[] = {
        {"+test", "old", "old\r\none\r\n"},
        {"+test", "old\r", "old\r\r\none\r\n"},
        {"+test", "old\r\n", "old\r\none\r\n"},
        {"+test", "old\n", "old\none\r\n"},
        {"+test", "", "one\r\n"},
        {"test", "old", "one\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " on \"" << c.old_text << "\"");
        dir.write("test.log", c.old_text);
        ASSERT_EQ(0, VXLogOpen(c.name));
        VXLogPrint("one\n");
        VXLogPrint("");  // no line: nothing more
        EXPECT_EQ(c.expected, log_text());
    }
}

// The line end goes with the first text actually written: an opening
// without lines leaves the file as it was, and a first line that the disk
// cuts short is taken back with it.
TEST_F(Log, LineEndForTheOldLineWaitsForAWholeFirstLine) {
    dir.write("test.log", "old");
    ASSERT_EQ(0, VXLogOpen("+test"));
    EXPECT_EQ("old", log_text());

    ASSERT_EQ(0, VXLogOpen("+test"));
    seam_disk_space(4);
    VXLogPrint("two\n");
    seam_disk_space(-1);
    EXPECT_EQ("old", dir.read("test.log"));
    VXLogPrint("three\n");
    EXPECT_EQ("old\r\nthree\r\n", log_text());
}

TEST_F(Log, FailedEventReportRaisesUnlessTheWriterSuppresses) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    errors_on();
    // Through VXLogPrint, which holds the suppression depth: nothing is
    // raised, and the report counts as tried for this opening.
    ASSERT_EQ(0, VXLogOpen("/dev/full."));
    seam_fail(SEAM_EVENT, 1, 7);
    VXLogPrint("first\n");
    VXLogPrint("second\n");
    EXPECT_EQ(nullptr, VXErrorChainText(0, 0));
    EXPECT_EQ(0, seam_event_count());

    // A writer without the suppression depth (the fatal path) sees the raise.
    ASSERT_EQ(0, VXLogOpen("/dev/full."));
    seam_fail(SEAM_EVENT, 1, 5);
    StdoutCapture out(dir.file("stdout"));
    int32_t rc = VXLogWrite(VXLW_CONSOLE | VXLW_NOLOCK | VXLW_EACHLINE, "fatal\n");
    EXPECT_EQ("fatal\r\n", out.text());
    EXPECT_EQ(-1013, rc);
    vx_log_report(rc);
    const char *raised = VXErrorChainText(0, 0);
    ASSERT_NE(nullptr, raised);
    EXPECT_STREQ("> Could not create log file (Windows Event log error 5\n)", raised);
    EXPECT_EQ(0, seam_event_count());
}

TEST_F(Log, LinesOfManyThreadsStayWhole) {
    const int threads = 8, lines = 10000;
    vx_log.options = VXLOG_THREADID;
    ASSERT_EQ(0, VXLogOpen("test"));
    std::vector<uint32_t> ids(threads);
    auto line = [](uint32_t id, int thread, int n) {
        char text[128];
        snprintf(text, sizeof text, "#%u T%d %05d the quick brown fox jumps over the lazy dog", id,
                 thread, n);
        return std::string(text);
    };
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            ids[t] = plat_thread_id();
            char text[128];
            for (int n = 0; n < lines; ++n) {
                snprintf(text, sizeof text,
                         "T%d %05d the quick brown fox jumps over the lazy dog\n", t, n);
                VXLogPrint(text);
            }
        });
    }
    for (std::thread &w : workers) w.join();

    std::string text = log_text();
    std::vector<int> next(threads, 0);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        ASSERT_NE(std::string::npos, end) << "unterminated line at " << at;
        std::string got = text.substr(at, end - at);
        at = end + 2;
        unsigned id;
        int t, n;
        ASSERT_EQ(3, sscanf(got.c_str(), "#%u T%d %d", &id, &t, &n)) << got;
        ASSERT_TRUE(t >= 0 && t < threads) << got;
        ASSERT_EQ(line(ids[t], t, next[t]), got);
        ++next[t];
    }
    for (int t = 0; t < threads; ++t) EXPECT_EQ(lines, next[t]) << "thread " << t;
}

}  // namespace
