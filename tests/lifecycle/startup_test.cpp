/*
 * Runs the kernel's start-up and shutdown under many inis, options and environments and compares
 * the start state, log, data-directory list and locks with what each case should leave. Most tests
 * go through start(), which puts its text in test.ini and starts program TEST with it, while
 * others call VXStartup directly to choose names and sections. The start count is shared by the
 * whole process: a start-up that fails on its ini counts too, and VXShutdown must bring the count
 * back to 0 before another start-up reads an ini. Tests that depend on the ini base name run in a
 * new process, because the first start-up fixes it.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "config/datadir.h"
#include "config/settings.h"
#include "core/kernel.h"
#include "core/lock.h"
#include "errors/messages.h"
#include "platform/fs.h"
#include "platform/seam.h"
#include "report/log.h"
#include "support/fifo_writer.h"
#include "support/kernel.h"

namespace {

using vxtest::KernelTest;

// Tests of what one start-up reads, sets and returns. They share the process-wide kernel state, so
// a test that starts twice has to shut down in between unless it means to nest.
class Startup : public KernelTest {};

// TempDir when the settings, TEMP and TMPDIR name none: /tmp on Linux (as
// the drive map shows it), the system's own on Windows.
std::string unnamed_temp_dir() {
#if defined(_WIN32)
    // GetTempPathA returns the length without the terminator and ends the path in a backslash.
    // That backslash is dropped, so "C:\Temp\" goes from 8 characters to 7, but a root such as
    // "C:\" has just 3 and keeps it, since "C:" alone would mean something else.
    char path[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof path, path);
    if (n > 3 && path[n - 1] == '\\') --n;
    return std::string(path, n);
#else
    return "Z:\\tmp";
#endif
}

// Reason 0 detaches the library, so the start-up is refused before it counts: start_count stays 0,
// unlike a start-up that fails on its ini. Reason 1 attaches again, and the calls with 2 and 3
// just answer 1.
TEST_F(Startup, BeforeAttachReturnsInvalidInstance) {
    VXLibraryEntry(nullptr, 0, nullptr);
    EXPECT_EQ(-1002, VXStartup("TEST", "1.0", "", 0, nullptr, nullptr));
    EXPECT_EQ(0, VXStartupState()->start_count);
    VXLibraryEntry(nullptr, 1, nullptr);
    EXPECT_EQ(1, VXLibraryEntry(nullptr, 2, nullptr));
    EXPECT_EQ(1, VXLibraryEntry(nullptr, 3, nullptr));
}

// With no ini found the call returns -1031, yet it counts as a start and fills in the defaults.
// The caller therefore owes a VXShutdown even after this error.
TEST_F(Startup, NoIniAnywhereFailsButSetsEverythingUp) {
    EXPECT_EQ(-1031, VXStartup("NOSUCH", "2", "", 0, nullptr, nullptr));
    const VXStartState *s = VXStartupState();
    EXPECT_EQ(1, s->start_count);
    EXPECT_EQ(-1031, s->start_result);
    EXPECT_STREQ("VXDefault", s->section);
    EXPECT_STREQ("", s->ini_path);
    EXPECT_EQ(44, s->language);
    EXPECT_EQ(dir.windows(), s->home_dir);
    EXPECT_EQ(unnamed_temp_dir(), s->temp_dir);  // neither TEMP nor TMPDIR
    EXPECT_EQ(0u, vx_log.console);
    EXPECT_EQ(0, VXKernelSettings()->log_trace);
    EXPECT_STREQ(s->prog_dir, s->data_dir);
    EXPECT_NE('\0', s->prog_dir[0]);  // the directory of the kernel's own file
}

// VXSTART_INI_OPTIONAL forgives a failed search, not a file the caller asked for by name. Naming
// one clears the bit in the stored options, which the last check looks at.
TEST_F(Startup, OptionalIniMissingIsFineUnlessNamed) {
    EXPECT_EQ(0, VXStartup("NOSUCH", "2", "", VXSTART_INI_OPTIONAL, nullptr, nullptr));
    VXShutdown(0);
    EXPECT_EQ(-1031, VXStartup("NOSUCH", "2", "", VXSTART_INI_OPTIONAL, "missing", nullptr));
    EXPECT_EQ(0u, VXStartupState()->options & VXSTART_INI_OPTIONAL);
}

// One argument gives three forms: the program name in upper case with its extension, the title as
// it was typed with the version after it, and the ini base name in upper case without the
// extension. The base name can be checked only in a process that has not started before.
TEST_F(Startup, ProgramIdentity) {
    EXPECT_IN_NEW_PROCESS([] {
        ASSERT_EQ(0,
                  VXStartup("report.exe", "v2.5", "$Rev$", VXSTART_INI_OPTIONAL, nullptr, nullptr));
        const VXStartState *s = VXStartupState();
        EXPECT_STREQ("REPORT.EXE", s->program);
        EXPECT_STREQ("v2.5", s->version);
        EXPECT_STREQ("report.exe v2.5", s->title);
        EXPECT_STREQ("REPORT", s->ini_base);
    });
}

// Program and version are cut to 31 characters each. The title is built from the cut parts, so it
// holds 31 + 1 + 31 = 63 characters.
TEST_F(Startup, OverlongNamesAreCut) {
    std::string name(40, 'n'), version(40, 'v'), section(100, 's');
    VXStartup(name.c_str(), version.c_str(), nullptr, VXSTART_INI_OPTIONAL, nullptr,
              section.c_str());
    const VXStartState *s = VXStartupState();
    EXPECT_EQ(std::string(31, 'N'), s->program);
    EXPECT_EQ(std::string(31, 'v'), s->version);
    EXPECT_EQ(std::string(31, 'n') + " " + std::string(31, 'v'), s->title);
    EXPECT_STREQ("VXDefault", s->section);  // the cut section is not in any file
}

TEST_F(Startup, NullArgumentsAreEmpty) {
    EXPECT_EQ(0, VXStartup(nullptr, nullptr, nullptr, VXSTART_INI_OPTIONAL, nullptr, nullptr));
    EXPECT_STREQ("", VXStartupState()->program);
    EXPECT_STREQ("VXDefault", VXStartupState()->section);
}

// One ini text, the section argument given to VXStartup (null for none) and the section that
// start-up should settle on.
struct SectionCase {
    const char *ini;
    const char *section_spec;
    const char *expected;
};

class SectionChoice : public KernelTest, public ::testing::WithParamInterface<SectionCase> {};

// With no section argument the program name is matched against the headers, ignoring case and
// allowing a pattern: [REPORT*] matches REPORT.EXE, and the state then holds the program's name,
// not the pattern. Of the argument "TOOLS,ignored" the part before the comma counts. A section
// that is not in the file gives VXDefault, and the start-up still succeeds.
TEST_P(SectionChoice, PicksTheProgramsSectionOrTheDefault) {
    EXPECT_IN_NEW_PROCESS([&] {
        const SectionCase &c = GetParam();
        dir.write("report.ini", c.ini);
        EXPECT_EQ(0, VXStartup("report.exe", "1", "", 0, nullptr, c.section_spec));
        EXPECT_STREQ(c.expected, VXStartupState()->section);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Startup, SectionChoice,
    ::testing::Values(SectionCase{"[REPORT.EXE]\nA=1\n", nullptr, "REPORT.EXE"},
                      SectionCase{"[report.exe]\nA=1\n", nullptr, "REPORT.EXE"},
                      SectionCase{"[REPORT*]\nA=1\n", nullptr, "REPORT.EXE"},
                      SectionCase{"[OTHER]\nA=1\n", nullptr, "VXDefault"},
                      SectionCase{"[TOOLS]\n", "TOOLS,ignored", "TOOLS"},
                      SectionCase{"[OTHER]\n", "TOOLS", "VXDefault"}));

// The first start-up finds no report.ini and falls back to vxcommon.ini, giving language 49. The
// second finds report.ini, which wins although vxcommon.ini is still there, giving 33.
TEST_F(Startup, BaseNameSearchThenVxcommon) {
    EXPECT_IN_NEW_PROCESS([&] {
        dir.write("vxcommon.ini", "[VXDefault]\nLanguage=49\n");
        EXPECT_EQ(0, VXStartup("report.exe", "1", "", 0, nullptr, nullptr));
        EXPECT_STRCASEEQ(dir.windows("vxcommon.ini").c_str(), VXStartupState()->ini_path);
        EXPECT_EQ(49, VXStartupState()->language);
        VXShutdown(0);
        dir.write("report.ini", "[VXDefault]\nLanguage=33\n");
        EXPECT_EQ(0, VXStartup("report.exe", "1", "", 0, nullptr, nullptr));
        EXPECT_STRCASEEQ(dir.windows("report.ini").c_str(), VXStartupState()->ini_path);
        EXPECT_EQ(33, VXStartupState()->language);
        VXShutdown(0);
    });
}

TEST_F(Startup, IniFoundAlongPath) {
    EXPECT_IN_NEW_PROCESS([&] {
        dir.mkdir("bin");
        dir.mkdir("work");
        dir.write("bin/report.ini", "[REPORT]\n");
        // The first PATH entry does not exist, so the search has to step over it to reach bin. The
        // current directory is changed to the empty work directory, which leaves PATH as the way
        // to the file.
        setenv("PATH",
               (dir.path() + "/nothing" + vxtest::path_list_separator + dir.file("bin")).c_str(),
               1);
        ASSERT_EQ(0, chdir(dir.file("work").c_str()));
        EXPECT_EQ(0, VXStartup("report", "1", "", 0, nullptr, nullptr));
        EXPECT_STRCASEEQ(dir.windows("bin\\report.ini").c_str(), VXStartupState()->ini_path);
        EXPECT_STREQ("REPORT", VXStartupState()->section);
        VXShutdown(0);
    });
}

// The second start-up takes its program name and title from its own arguments but still searches
// for first.ini. It reads language 31, not the 34 of second.ini.
TEST_F(Startup, BaseNameLastsForTheProcess) {
    EXPECT_IN_NEW_PROCESS([&] {
        dir.write("first.ini", "[VXDefault]\nLanguage=31\n");
        dir.write("second.ini", "[VXDefault]\nLanguage=34\n");
        EXPECT_EQ(0, VXStartup("first", "1", "", 0, nullptr, nullptr));
        VXShutdown(0);
        EXPECT_EQ(0, VXStartup("second", "1", "", 0, nullptr, nullptr));
        EXPECT_STREQ("FIRST", VXStartupState()->ini_base);
        EXPECT_STREQ("SECOND", VXStartupState()->program);
        EXPECT_STREQ("second 1", VXStartupState()->title);
        EXPECT_EQ(31, VXStartupState()->language);
        VXShutdown(0);
    });
}

// VXINI holds a file name, then a section, and text after a second comma is ignored. It applies
// when the caller names no ini itself.
TEST_F(Startup, VxiniNamesTheFileAndTheSection) {
    EXPECT_IN_NEW_PROCESS([&] {
        dir.write("tools.ini", "[TOOLS]\nLanguage=49\n[MINE]\nLanguage=33\n");
        setenv("VXINI", "tools.ini,TOOLS,whatever else", 1);
        EXPECT_EQ(0, VXStartup("report", "1", "", VXSTART_INI_OPTIONAL, nullptr, nullptr));
        EXPECT_EQ(dir.windows("tools.ini"), VXStartupState()->ini_path);
        EXPECT_STREQ("TOOLS", VXStartupState()->section);
        EXPECT_EQ(49, VXStartupState()->language);
        VXShutdown(0);

        // A section passed as an argument beats the one in VXINI, while the file still comes from
        // VXINI: MINE in tools.ini gives 33, not the 49 of TOOLS.
        EXPECT_EQ(0, VXStartup("report", "1", "", 0, nullptr, "MINE"));
        EXPECT_STREQ("MINE", VXStartupState()->section);
        EXPECT_EQ(33, VXStartupState()->language);
        VXShutdown(0);

        setenv("VXINI", "missing.ini", 1);  // named: optional no longer holds
        EXPECT_EQ(-1031, VXStartup("report", "1", "", VXSTART_INI_OPTIONAL, nullptr, nullptr));
        VXShutdown(0);

        // VXINI still names missing.ini here. With VXSTART_PROGDIR_INI it is not looked at, so
        // nothing has been named, the optional flag holds again and the result is 0 with an empty
        // path.
        EXPECT_EQ(0, VXStartup("report", "1", "", VXSTART_PROGDIR_INI | VXSTART_INI_OPTIONAL,
                               nullptr, nullptr));
        EXPECT_STREQ("", VXStartupState()->ini_path);  // VXINI not consulted
        VXShutdown(0);
    });
}

// An empty file part before the comma leaves the normal search for report.ini in force and sets
// just the section.
TEST_F(Startup, VxiniWithOnlyASection) {
    EXPECT_IN_NEW_PROCESS([&] {
        dir.write("report.ini", "[TOOLS]\nLanguage=1\n");
        setenv("VXINI", ",TOOLS", 1);
        EXPECT_EQ(0, VXStartup("report", "1", "", 0, nullptr, nullptr));
        EXPECT_STRCASEEQ(dir.windows("report.ini").c_str(), VXStartupState()->ini_path);
        EXPECT_STREQ("TOOLS", VXStartupState()->section);
        EXPECT_EQ(1, VXStartupState()->language);
        VXShutdown(0);
    });
}

// Each key is looked up on its own, in the section first and then in VXDefault. LogTrace is in
// both, and the section's 0x3 wins over 7, while Language falls through to 49. Numbers may be
// hexadecimal, and yes and on count as true beside 1.
TEST_F(Startup, SettingsFromTheSectionThenVXDefault) {
    ASSERT_EQ(0, start("[TEST]\nLogThreadId=1\nLogTrace=0x3\n"
                       "[VXDefault]\nLanguage=49\nLogMillisecs=yes\nLogTrace=7\nLogDebugger=on\n"));
    EXPECT_EQ(49, VXStartupState()->language);
    EXPECT_EQ(VXLOG_THREADID | VXLOG_MILLISECS, vx_log.options);
    EXPECT_EQ(1u, vx_log.debugger);
    EXPECT_EQ(3, VXKernelSettings()->log_trace);
    EXPECT_EQ(dir.windows("test.ini"), VXStartupState()->ini_path);
}

// Start-up options, an ini text and the console flag they should lead to.
struct ConsoleCase {
    uint32_t options;
    const char *ini;
    uint32_t expected;
};

// Parameters are printed field by field, never as bytes with their padding.
void PrintTo(const ConsoleCase &c, std::ostream *os) {
    *os << "options " << c.options << ", " << ::testing::PrintToString(c.ini);
}

class ConsoleRule : public KernelTest, public ::testing::WithParamInterface<ConsoleCase> {};

// The order of strength is VXSTART_CONSOLE_OFF, VXSTART_CONSOLE_ON, the LogConsole setting, then
// VXSTART_CONSOLE_DEFAULT. With both OFF and ON given and LogConsole=1 the console stays off, and
// DEFAULT turns it on only when the ini does not set LogConsole.
TEST_P(ConsoleRule, OptionsThenSetting) {
    ASSERT_EQ(0, start(GetParam().ini, GetParam().options));
    EXPECT_EQ(GetParam().expected, vx_log.console);
}

INSTANTIATE_TEST_SUITE_P(
    Startup, ConsoleRule,
    ::testing::Values(ConsoleCase{0, "[TEST]\n", 0}, ConsoleCase{0, "[TEST]\nLogConsole=1\n", 1},
                      ConsoleCase{VXSTART_CONSOLE_DEFAULT, "[TEST]\n", 1},
                      ConsoleCase{VXSTART_CONSOLE_DEFAULT, "[TEST]\nLogConsole=0\n", 0},
                      ConsoleCase{VXSTART_CONSOLE_ON, "[TEST]\nLogConsole=0\n", 1},
                      ConsoleCase{VXSTART_CONSOLE_OFF | VXSTART_CONSOLE_ON,
                                  "[TEST]\nLogConsole=1\n", 0}));

struct FilesCase {
    const char *ini;
    uint32_t expected;
};

void PrintTo(const FilesCase &c, std::ostream *os) { *os << ::testing::PrintToString(c.ini); }

class FilesSetting : public KernelTest, public ::testing::WithParamInterface<FilesCase> {};

// A value below 40 is raised to 40, and no setting at all leaves 0. Just the low 16 bits count:
// 0x10064 is 65636, and its low half 0x64 is 100.
TEST_P(FilesSetting, AsksForAtLeast40) {
    ASSERT_EQ(0, start(GetParam().ini));
    EXPECT_EQ(GetParam().expected, VXKernelSettings()->handle_count);
}

INSTANTIATE_TEST_SUITE_P(Startup, FilesSetting,
                         ::testing::Values(FilesCase{"[TEST]\n", 0},
                                           FilesCase{"[TEST]\nFiles=10\n", 40},
                                           FilesCase{"[TEST]\nFiles=100\n", 100},
                                           FilesCase{"[TEST]\nFiles=0x10064\n", 100}));

TEST_F(Startup, FilesIsSkippedAfterAnIniFailure) {
    EXPECT_EQ(-1031, VXStartup("TEST", "1", "", 0, "missing", nullptr));
    EXPECT_EQ(0u, VXKernelSettings()->handle_count);
}

// LogErrors=1 without a LogFile makes vxerrors.log the log. The raised error is written there as
// one line ending in CR LF, which is read back after the shutdown has closed the file.
TEST_F(Startup, LogErrorsCreatesTheDefaultLogFile) {
    ASSERT_EQ(0, start("[TEST]\nLogErrors=1\n"));
    EXPECT_EQ(dir.windows("vxerrors.log"), vx_log.name);
    VXErrorRaise(-1010, "x", VXERR_ORIGIN);
    VXShutdown(0);
    EXPECT_EQ("> File not found (x)\r\n", log("vxerrors.log"));
}

// The option holds back the opening of the file without making start-up fail.
TEST_F(Startup, NoLogOpenOption) {
    ASSERT_EQ(0, start("[TEST]\nLogErrors=1\n", VXSTART_NO_LOG_OPEN));
    EXPECT_FALSE(dir.exists("vxerrors.log"));
}

// VXSTART_LOG_APPEND keeps what the log file holds, also when its name asks
// for appending itself.
TEST_F(Startup, LogAppendOptionKeepsTheLog) {
    // The second name has a space and a plus in front. The plus is a mark asking to append and not
    // part of the file name, so both rounds write to test.log.
    for (const char *name : {"test.log", " +test.log"}) {
        SCOPED_TRACE(name);
        dir.write("test.log", "old\r\n");
        ASSERT_EQ(0, start(std::string("[TEST]\nLogErrors=1\nLogFile=") + name + "\n",
                           VXSTART_LOG_APPEND));
        VXErrorRaise(-1010, "x", VXERR_ORIGIN);
        VXShutdown(0);
        EXPECT_EQ("old\r\n> File not found (x)\r\n", log());
    }
    // A plus taken literally would have created this file.
    EXPECT_FALSE(dir.exists("+test.log"));
}

// A log that cannot be opened gives -1032 but does not end start-up at that step: the temp
// directory is still set.
TEST_F(Startup, UnopenableLogFileFails) {
    EXPECT_EQ(-1032, start("[TEST]\nLogFile=nodir/x.log\n"));
    EXPECT_EQ(unnamed_temp_dir(), VXStartupState()->temp_dir);  // later steps still ran
}

TEST_F(Startup, ALibraryPathThatDoesNotFitIsReported) {
    // The library in a directory whose Windows path is 258 characters: cut
    // to fit, its path would name the parent directory's entry instead.
    const std::string parent = "Z:\\" + std::string(200, 'p');
    // The parent has 3 + 200 = 203 characters. A backslash and 258 - 203 - 1 = 54 letters bring
    // the directory to exactly 258, and the library's name goes on top of that.
    const std::string lib_dir = parent + "\\" + std::string(258 - parent.size() - 1, 'l');
    const std::string library = lib_dir + "\\libvxrt64.so";
    // The seam reports this path as the library's own, so no such directory has to exist. The null
    // call after start-up ends the override, or later start-ups in this process would see it too.
    seam_module_path(library.c_str());
    EXPECT_EQ(-1028, start("[TEST]\n"));
    seam_module_path(nullptr);
    const VXStartState *s = VXStartupState();
    EXPECT_EQ(dir.windows(), s->prog_dir);  // the ini file's directory, as without a path
    // The chain text may be null, and building a std::string from null is undefined, so an empty
    // text stands in and the check fails with a readable message.
    const char *newest = VXErrorChainText(1, 0);
    const std::string text = newest ? newest : "";
    EXPECT_EQ(0u, text.find("> Invalid directory (" + parent)) << text;
}

// The file's first bytes are a valid ini, but its size is 4 GiB + 5. Kept in 32 bits that size
// would come out as 5, and the file would look tiny. Start-up has to refuse it by its full size
// and leave the language at the default 44.
TEST_F(Startup, AnIniFileOf4GiBOrMoreIsTooLarge) {
    dir.write("test.ini", "[TEST]\nLanguage=49\n");
    if (!dir.sparse("test.ini", (uint64_t{4} << 30) + 5)) GTEST_SKIP() << "no sparse files here";
    EXPECT_EQ(-1005, VXStartup("TEST", "1.0", "", 0, "test.ini", nullptr));
    EXPECT_EQ("> Ini file too large (" + dir.windows("test.ini") + ")",
              std::string(VXErrorChainText(1, 0) ? VXErrorChainText(1, 0) : ""));
    EXPECT_EQ(44, VXStartupState()->language);
}

#if defined(__unix__)
// Files that are no plain files open without waiting.  A regression would
// hang, so each case runs in a child with a watchdog.
TEST_F(Startup, FifosOpenWithoutWaitingOnLinux) {
    // All three FIFOs are made before the children start and stay without a partner at the other
    // end unless a case supplies one. For an ini that means no data and success, for a log it
    // means -1032.
    ASSERT_EQ(0, mkfifo(dir.file("fifo.ini").c_str(), 0600));
    ASSERT_EQ(0, mkfifo(dir.file("vxcommon.ini").c_str(), 0600));
    ASSERT_EQ(0, mkfifo(dir.file("log.fifo").c_str(), 0600));
    EXPECT_IN_CHILD([] {  // named, no writer: an empty ini
        EXPECT_EQ(0, VXStartup("TEST", "1.0", "", 0, "fifo", nullptr));
        EXPECT_STREQ("VXDefault", VXStartupState()->section);
    });
    EXPECT_IN_CHILD([this] {  // found as vxcommon.ini on PATH
        EXPECT_EQ(0, VXStartup("NOSUCH", "1.0", "", 0, nullptr, nullptr));
        EXPECT_EQ(dir.windows("vxcommon.ini"), VXStartupState()->ini_path);
    });
    EXPECT_IN_CHILD([this] {  // a log file without a reader
        EXPECT_EQ(-1032, start("[TEST]\nLogFile=log.fifo\n"));
    });
    EXPECT_IN_CHILD([this] {  // a pipe, as process substitution hands it over
        // The 19 bytes fit in the pipe's buffer, so the write returns although nobody reads yet.
        // The write end has to be closed before start-up, or the reader would never see the end of
        // the file.
        int ends[2];
        ASSERT_EQ(0, pipe(ends));
        const std::string text = "[TEST]\nLanguage=49\n";
        ASSERT_EQ(static_cast<ssize_t>(text.size()), write(ends[1], text.data(), text.size()));
        close(ends[1]);
        // The link leads through /proc/self to this child's own read end. Its name ends in .ini
        // because start-up is asked for subst and adds the extension.
        const std::string fd = "/proc/self/fd/" + std::to_string(ends[0]);
        ASSERT_EQ(0, symlink(fd.c_str(), dir.file("subst.ini").c_str()));
        EXPECT_EQ(0, VXStartup("TEST", "1.0", "", 0, "subst", nullptr));
        EXPECT_EQ(49, VXStartupState()->language);
    });
}

// The kernel ini as a FIFO is read with a bound: a writer that sends nothing
// for the idle limit (shortened here) or more than 16 MiB is refused.
TEST_F(Startup, AKernelIniThatIsAFifoIsReadWithABoundOnLinux) {
    ASSERT_EQ(0, mkfifo(dir.file("fifo.ini").c_str(), 0600));
    // The two ways the bound is hit: a silent writer ends as a read failure, an endless one as a
    // file that is too large.
    const struct {
        bool endless;
        int32_t code;
        const char *message;
    } cases[] = {{false, -1012, "File read failure"}, {true, -1005, "Ini file too large"}};
    for (const auto &c : cases) {
        EXPECT_IN_CHILD([&] {
            // The writer keeps the FIFO open while start-up reads. Without it the read would end
            // at once as an empty ini, as in the test before.
            vxtest::FifoWriter writer(dir.file("fifo.ini"));
            ASSERT_TRUE(writer.ok());
            // The idle limit is shortened just for the silent writer. The endless one has to be
            // stopped by the size and not by a pause.
            if (c.endless)
                writer.send_forever();
            else
                seam_whole_read_idle(100);
            EXPECT_EQ(c.code, VXStartup("TEST", "1.0", "", 0, "fifo", nullptr));
            writer.stop();
            EXPECT_EQ("> " + std::string(c.message) + " (" + dir.windows("fifo.ini") + ")",
                      std::string(VXErrorChainText(1, 0) ? VXErrorChainText(1, 0) : ""));
        });
    }
}
#endif

#if defined(VXTEST_DLOPEN_HOST)
// ProgDir is the directory of the library's file that was loaded, as the
// links on its path led when it was first asked for: a host that loaded it
// through a link changed between two start-ups keeps the directory of the
// file that runs, and so does a child made by fork after the change.
TEST(StartupLibraryPath, ALinkChangedBetweenStartUpsKeepsTheProgDirOfTheFileLoaded) {
#ifdef VXTEST_SANITIZED
    GTEST_SKIP() << "the dlopen host's own malloc stops the sanitizer's runtime from starting";
#endif
    vxtest::TempDir dir;
    const std::string name = std::filesystem::path(VXTEST_KERNEL).filename().string();
    // Two copies of the same library let the printed directory tell which path was used. The link
    // leads to a at first, and the host is given the link and b so that it can turn the link over
    // while it runs.
    for (const char *copy : {"a", "b"}) {
        dir.mkdir(copy);
        std::filesystem::copy_file(VXTEST_KERNEL, dir.file(copy) + "/" + name);
    }
    ASSERT_EQ(0, symlink(dir.file("a").c_str(), dir.file("link").c_str()));
    dir.write("app.ini", "[REPORT]\n");
    const std::string command = std::string(VXTEST_DLOPEN_HOST) + " " + dir.file("link") + "/" +
                                name + " " + dir.file("app.ini") + " progdir " + dir.file("link") +
                                " " + dir.file("b");
    FILE *host = popen(command.c_str(), "r");
    ASSERT_NE(nullptr, host);
    std::string printed;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, host)) printed.append(buffer, n);
    // The pipe is read to its end before pclose, which waits for the host and hands back its exit
    // status. A host that crashed after printing the right lines would still fail here.
    EXPECT_EQ(0, pclose(host));
    // Three lines are expected, all naming a. A line naming b would mean the link was followed
    // again after the change.
    const std::string loaded = vxtest::windows_path(dir.file("a")) + "\n";
    EXPECT_EQ(loaded + loaded + loaded, printed);
}
#endif

// Relative names count from the test directory, not from HomeDir, so tmp is created beside home.
// Trailing slashes are dropped. With no DataDir set, the data directory is the program directory.
TEST_F(Startup, Directories) {
    dir.mkdir("home");
    dir.mkdir("prog");
    ASSERT_EQ(0, start("[TEST]\nHomeDir=home\nProgDir=" + dir.path() + "/prog/\nTempDir=tmp/\n"));
    const VXStartState *s = VXStartupState();
    EXPECT_EQ(dir.windows("home"), s->home_dir);
    EXPECT_EQ(dir.windows("prog"), s->prog_dir);
    EXPECT_EQ(dir.windows("tmp"), s->temp_dir);
    EXPECT_TRUE(dir.exists("tmp"));  // created
    EXPECT_EQ(dir.windows("prog"), s->data_dir);
}

TEST_F(Startup, TempFromTheEnvironment) {
    dir.mkdir("t");
    setenv("TEMP", dir.file("t").c_str(), 1);
    ASSERT_EQ(0, start("[TEST]\n"));
    EXPECT_EQ(dir.windows("t"), VXStartupState()->temp_dir);
}

// The same ini fails with -1028 and then succeeds with VXSTART_QUIET_DIRS. The shutdown in between
// is needed because the failed start-up has counted, and a nested call would not check the
// directory again.
TEST_F(Startup, MissingHomeDirFails) {
    EXPECT_EQ(-1028, start("[TEST]\nHomeDir=nothere\n"));
    VXShutdown(0);
    EXPECT_EQ(0, start("[TEST]\nHomeDir=nothere\n", VXSTART_QUIET_DIRS));
}

// The flag is cleared from the stored options when start-up ends, so a later VXDirCheck on the
// same name reports the failure as usual.
TEST_F(Startup, QuietDirsLastsOnlyForTheStartup) {
    ASSERT_EQ(0, start("[TEST]\nHomeDir=nothere\n", VXSTART_QUIET_DIRS));
    EXPECT_EQ(0u, VXStartupState()->options & VXSTART_QUIET_DIRS);
    char path[256] = "nothere";
    EXPECT_NE(0, VXDirCheck(path, 0));
}

// Lines that begin with a plus continue the DataDir above them. With several directories data_dir
// holds "$", and the paths are in vx_datadirs in the order written.
TEST_F(Startup, DataDirWithContinuationLines) {
    for (const char *d : {"d1", "d2", "d3"}) dir.mkdir(d);
    ASSERT_EQ(0, start("[TEST]\nDataDir=d1\n+d2\n+d3\n"));
    EXPECT_STREQ("$", VXStartupState()->data_dir);
    ASSERT_EQ(3, vx_datadirs.count);
    EXPECT_EQ(dir.windows("d1"), vx_datadirs.entry[0]);
    EXPECT_EQ(dir.windows("d3"), vx_datadirs.entry[2]);
}

// The second of three directories is missing. The result is -1037, the list is left empty and
// data_dir holds d1 alone, so the valid d3 after the gap is not used.
TEST_F(Startup, MissingDataDirFailsAndEndsTheList) {
    for (const char *d : {"d1", "d3"}) dir.mkdir(d);
    EXPECT_EQ(-1037, start("[TEST]\nDataDir=d1\n+d2\n+d3\n"));
    EXPECT_EQ(0, vx_datadirs.count);
    EXPECT_EQ(dir.windows("d1"), VXStartupState()->data_dir);
    VXShutdown(0);
    EXPECT_EQ(-1037, start("[TEST]\nDataDir=nothere\n"));
}

// A record of module calls, shared by the tests below. Writing is not bounded, so a test sets
// call_count to 0 before it starts and must stay within eight calls.
int32_t calls[8];
int call_count;
// Phase 0 is the start and phase 1 the stop. The tens digit names the module: 10 and 11 come from
// this one, 20 and 21 from module_b.
int32_t module_a(int32_t phase) {
    calls[call_count++] = 10 + phase;
    return 0;
}
// Fails its start with -5, which start-up returns. The 99 from its stop must have no effect: the
// stop walk still goes on to the next module.
int32_t module_b(int32_t phase) {
    calls[call_count++] = 20 + phase;
    return phase == 0 ? -5 : 99;
}

// A new module goes to the head of the list, so b, registered last, starts first. Its failure
// keeps a from starting, and the calls are 20 at start, then 21 and 11 at shutdown. A module must
// therefore cope with a stop that no start came before.
TEST_F(Startup, ModulesStartInListOrderAndTheFirstFailureEndsTheWalk) {
    VXModule a{}, b{};
    VXModuleRegister(&a, module_a);
    VXModuleRegister(&b, module_b);  // b is first in the list
    VXModuleRegister(&b, module_a);  // already listed: unchanged
    EXPECT_EQ(module_b, b.function);
    call_count = 0;
    EXPECT_EQ(-5, start("[TEST]\n"));
    EXPECT_EQ(1, call_count);
    EXPECT_EQ(20, calls[0]);
    VXShutdown(0);
    EXPECT_EQ(3, call_count);  // the stop phase runs for every module
    EXPECT_EQ(21, calls[1]);
    EXPECT_EQ(11, calls[2]);

    VXModuleRegister(&b, nullptr);
    VXModuleRegister(&b, nullptr);  // not listed: nothing happens
    call_count = 0;
    EXPECT_EQ(0, start("[TEST]\n"));
    EXPECT_EQ(1, call_count);
    EXPECT_EQ(10, calls[0]);
    // The list holds the address of this local record, so it has to come out before the function
    // returns.
    VXModuleRegister(&a, nullptr);
}

// An ini failure keeps the start phase from running at all, yet the final shutdown still calls the
// stop phase, giving the single call 11.
TEST_F(Startup, ModulesAreSkippedAfterAFailure) {
    VXModule a{};
    VXModuleRegister(&a, module_a);
    call_count = 0;
    EXPECT_EQ(-1031, VXStartup("TEST", "1", "", 0, "missing", nullptr));
    EXPECT_EQ(0, call_count);
    VXShutdown(0);
    EXPECT_EQ(1, call_count);  // stopped all the same
    EXPECT_EQ(11, calls[0]);
    VXModuleRegister(&a, nullptr);
}

// Three modules in list order 1, 2, 3; module `by` takes module `target` out
// of the list in its function for `phase`.  The walk writes "n+" for each
// start and "n-" for each stop.
struct Removal {
    int phase, by, target;
};
// The records have static storage because the module functions reach them by number from inside
// the walk.
VXModule walk_records[4];  // by module number; 0 is not used
Removal walk_removal;
std::string walked;

template <int N>
int32_t walk_module(int32_t phase) {
    // The text is added before the removal, so a module that takes itself out still shows up in
    // the phase in which it did so.
    walked += std::to_string(N) + (phase == 0 ? "+ " : "- ");
    if (walk_removal.phase == phase && walk_removal.by == N)
        VXModuleRegister(&walk_records[walk_removal.target], nullptr);
    return 0;
}

TEST_F(Startup, ModulesMayTakeThemselvesOutOfTheListWhileTheWalkRuns) {
    struct Case {
        Removal removal;
        const char *walked;
    };
    // In the first case module 2 removes itself as it starts. The walk must still go on to 3,
    // though the record it stands on has left the list, and the stop walk then finds 1 and 3. When
    // 2 removes 3 instead, 3 is gone before the walk gets there and neither starts nor stops.
    const Case cases[] = {
        {{0, 2, 2}, "1+ 2+ 3+ 1- 3- "},     // the middle one, when it starts
        {{0, 1, 1}, "1+ 2+ 3+ 2- 3- "},     // the head
        {{0, 3, 3}, "1+ 2+ 3+ 1- 2- "},     // the last one
        {{1, 2, 2}, "1+ 2+ 3+ 1- 2- 3- "},  // the middle one, when it stops
        {{1, 1, 1}, "1+ 2+ 3+ 1- 2- 3- "},
        {{0, 2, 3}, "1+ 2+ 1- 2- "},  // another, not yet started: it is not started
        {{1, 2, 3}, "1+ 2+ 3+ 1- 2- "},
        {{0, 3, 1}, "1+ 2+ 3+ 2- 3- "},  // another, already started
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "phase " << c.removal.phase << " by " << c.removal.by
                                        << " target " << c.removal.target);
        // Each registration goes to the head, so registering 3, 2, 1 gives the list order 1, 2, 3.
        VXModuleRegister(&walk_records[3], walk_module<3>);
        VXModuleRegister(&walk_records[2], walk_module<2>);
        VXModuleRegister(&walk_records[1], walk_module<1>);
        walk_removal = c.removal;
        walked.clear();
        EXPECT_EQ(0, start("[TEST]\n"));
        VXShutdown(0);
        EXPECT_EQ(c.walked, walked);
        // Clears the list for the next case. Record 0 was not listed and the target has already
        // left, and taking out an unlisted record does nothing.
        for (VXModule &m : walk_records) VXModuleRegister(&m, nullptr);
        EXPECT_EQ(nullptr, VXStartupState()->modules);
    }
}

// The ini is rewritten to 33 before the nested call, which would show if it were read again. The
// nested call's program, section and console option are ignored as well, and each shutdown undoes
// one start.
TEST_F(Startup, NestedCallsOnlyCount) {
    ASSERT_EQ(0, start("[TEST]\nLanguage=49\n"));
    dir.write("test.ini", "[TEST]\nLanguage=33\n");
    EXPECT_EQ(0, VXStartup("OTHER", "2", "", VXSTART_CONSOLE_ON, nullptr, "X"));
    EXPECT_EQ(2, VXStartupState()->start_count);
    EXPECT_STREQ("TEST", VXStartupState()->program);
    EXPECT_EQ(49, VXStartupState()->language);
    VXShutdown(0);
    EXPECT_EQ(1, VXStartupState()->start_count);
    VXShutdown(0);
    EXPECT_EQ(0, VXStartupState()->start_count);
}

// The second call names no ini and could succeed on its own. As a nested call it returns the
// stored result of the first.
TEST_F(Startup, NestedCallReturnsTheFirstError) {
    EXPECT_EQ(-1031, VXStartup("TEST", "1", "", 0, "missing", nullptr));
    EXPECT_EQ(-1031, VXStartup("TEST", "1", "", 0, nullptr, nullptr));
}

// The open ini has a count of its own, apart from the start count. While it is open, a nested
// start-up with VXSTART_KEEP_INI adds one without looking at the name, so "missing" does no harm.
TEST_F(Startup, KeepIniAndNestedReopen) {
    ASSERT_EQ(0, start("[TEST]\nA=5\n", VXSTART_KEEP_INI));
    EXPECT_EQ(5, VXConfigGetInt("TEST", "A", 0));
    EXPECT_EQ(1, VXConfigHandle()->open_count);
    EXPECT_EQ(0, VXStartup("TEST", "1", "", VXSTART_KEEP_INI, "missing", nullptr));
    EXPECT_EQ(2, VXConfigHandle()->open_count);  // already open: only counted
}

// The first start-up closed its ini, so the nested one has to open it again. With no name given it
// gets the same file, as A=5 shows. The third call finds it open and just counts, giving 2.
TEST_F(Startup, NestedKeepIniOpensTheIniAgain) {
    ASSERT_EQ(0, start("[TEST]\nA=5\n"));
    EXPECT_EQ(0, VXStartup("TEST", "1", "", VXSTART_KEEP_INI, nullptr, nullptr));
    EXPECT_EQ(5, VXConfigGetInt("TEST", "A", 0));
    EXPECT_EQ(0, VXStartup("TEST", "1", "", VXSTART_KEEP_INI, "missing", nullptr));
    EXPECT_EQ(2, VXConfigHandle()->open_count);
}

// Here the ini is closed, so the name matters and the nested call fails. The error goes to that
// caller alone: the stored start_result stays 0.
TEST_F(Startup, NestedKeepIniWithAMissingName) {
    ASSERT_EQ(0, start("[TEST]\nA=5\n"));
    EXPECT_EQ(-1031, VXStartup("TEST", "1", "", VXSTART_KEEP_INI, "missing", nullptr));
    EXPECT_EQ(0, VXStartupState()->start_result);
}

// The answer 7 is the default passed in, not the 5 of the file, because the ini is no longer
// loaded.
TEST_F(Startup, IniClosedAtTheEndWithoutKeepIni) {
    ASSERT_EQ(0, start("[TEST]\nA=5\n"));
    EXPECT_EQ(7, VXConfigGetInt("TEST", "A", 7));
    EXPECT_EQ(nullptr, VXConfigHandle()->text);
}

// The seam says that no debugger is attached and counts the breaks. The count runs on through the
// process, so it is compared with its value before, and the language shows that start-up went on
// afterwards.
TEST_F(Startup, BreakOnStartWithoutDebuggerContinues) {
    seam_debugger(0);
    uint32_t before = seam_break_count();
    ASSERT_EQ(0, start("[TEST]\nBreakOnStart=1\nLanguage=33\n"));
    EXPECT_EQ(before + 1, seam_break_count());
    EXPECT_EQ(33, VXStartupState()->language);
}

class Shutdown : public KernelTest {};

// The count must not fall below 0, or the next start-up would be taken for a nested one.
TEST_F(Shutdown, WithoutStartupDoesNothing) {
    VXShutdown(0);
    VXShutdown(-1010);
    EXPECT_EQ(0, VXStartupState()->start_count);
}

// The module is registered after the real start-up, and the nested one starts no modules, so
// call_count can only come from a stop. The shutdown with -1010 brings the count from 2 to 1 and
// writes the error, but the stop waits for the last shutdown.
TEST_F(Shutdown, NegativeCodeIsReportedOnEveryCall) {
    ASSERT_EQ(0, start("[TEST]\nLogFile=test.log\n"));
    VXModule a{};
    VXModuleRegister(&a, module_a);
    call_count = 0;
    ASSERT_EQ(0, VXStartup("TEST", "1", "", 0, nullptr, nullptr));
    VXErrorRaise(-1010, "data.bin", VXERR_ORIGIN);
    VXShutdown(-1010);
    EXPECT_EQ(1, VXStartupState()->start_count);
    EXPECT_EQ(0, call_count);
    EXPECT_EQ("TEST: Application error -- > File not found (data.bin)\r\n", log());
    VXShutdown(0);
    EXPECT_EQ(1, call_count);
    VXModuleRegister(&a, nullptr);
}

TEST_F(Shutdown, NestedCallsOfSeveralThreadsKeepTheCount) {
    ASSERT_EQ(0, start("[TEST]\n"));
    const int count = 4;
    // The latch lets the four threads begin together, so that their 40000 pairs of calls overlap.
    // The outer start-up holds one count throughout, so none of these shutdowns may be the final
    // one.
    std::latch ready(count);
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t)
        threads.emplace_back([&] {
            ready.arrive_and_wait();
            for (int i = 0; i < 10000; ++i) {
                EXPECT_EQ(0, VXStartup("TEST", "1.0", "", 0, nullptr, nullptr));
                VXShutdown(0);
            }
        });
    for (std::thread &t : threads) t.join();
    EXPECT_EQ(1, VXStartupState()->start_count);
    EXPECT_EQ(1u, vx_log_lock.created);  // never torn down meanwhile
}

// No error has been raised, so the message for -1001 comes from the error table in language 49,
// and so does the caption before it.
TEST_F(Shutdown, CaptionFollowsTheLanguage) {
    ASSERT_EQ(0, start("[TEST]\nLogFile=test.log\nLanguage=49\n"));
    VXShutdown(-1001);
    EXPECT_EQ(std::string("TEST: Anwendungsfehler -- ") + VXErrorTextLang(-1001, 49) + "\r\n",
              log());
}

// The names, the section and the directories stay readable after the end, while the data-directory
// list, console, trace level and language go back to zero. The log lock belongs to the started
// state and is deleted. The start-up lock belongs to the attached library and stays.
TEST_F(Shutdown, FinalShutdownTearsDownAndKeepsTheIdentity) {
    dir.mkdir("d1");
    dir.mkdir("d2");
    ASSERT_EQ(0, start("[TEST]\nDataDir=d1\n+d2\nLogTrace=1\nLanguage=33\n", VXSTART_CONSOLE_ON));
    VXShutdown(0);
    const VXStartState *s = VXStartupState();
    EXPECT_STREQ("TEST", s->program);
    EXPECT_STREQ("TEST", s->section);
    EXPECT_EQ(dir.windows(), s->home_dir);
    EXPECT_STREQ("$", s->data_dir);
    EXPECT_EQ(0, vx_datadirs.count);
    EXPECT_EQ(0u, vx_log.console);
    EXPECT_EQ(0, VXKernelSettings()->log_trace);
    EXPECT_EQ(0, s->language);
    EXPECT_EQ(0u, vx_log_lock.created);
    EXPECT_EQ(1u, vx_startup_lock.created);
}

// The stored -1031 must not outlive the final shutdown, or this start-up would return it as a
// nested call does.
TEST_F(Shutdown, FailedStartupRestartsAfresh) {
    EXPECT_EQ(-1031, VXStartup("TEST", "1", "", 0, "missing", nullptr));
    VXShutdown(0);
    ASSERT_EQ(0, start("[TEST]\nLanguage=31\n"));
    EXPECT_EQ(0, VXStartupState()->start_result);
    EXPECT_EQ(31, VXStartupState()->language);
    EXPECT_STREQ("TEST", VXStartupState()->section);
}

// A detach deletes the locks made at attach but leaves what start-up made, so the log lock and the
// count of 1 remain. VXShutdown does nothing while detached, and the last attach is what lets the
// start be ended later.
TEST_F(Shutdown, DetachWhileStartedOnlyDeletesTheProcessLocks) {
    ASSERT_EQ(0, start("[TEST]\n"));
    VXLibraryEntry(nullptr, 1, nullptr);  // a second attach changes nothing
    EXPECT_EQ(1u, vx_startup_lock.created);
    VXLibraryEntry(nullptr, 0, nullptr);
    EXPECT_EQ(0u, vx_startup_lock.created);
    EXPECT_EQ(0u, vx_provider_lock.created);
    EXPECT_EQ(1u, vx_log_lock.created);
    EXPECT_EQ(1, VXStartupState()->start_count);
    VXShutdown(0);  // detached: nothing happens
    EXPECT_EQ(1, VXStartupState()->start_count);
    VXLibraryEntry(nullptr, 1, nullptr);
}

}  // namespace

// The kernel's settings table: every setting once, in start-up's order,
// each with a kind, and start-up reads each key the table names.
TEST(SettingTable, NamesEverySettingOnce) {
    std::set<std::string> keys;
    int n = 0;
    // The loop runs to the row with a null key and not to VX_SET_COUNT, so a row too many or too
    // few shows up when the two are compared. A repeated key makes insert report false.
    for (const VXSettingInfo *s = VXSettingTable(); s->key; ++s, ++n) {
        EXPECT_TRUE(keys.insert(s->key).second) << s->key;
        EXPECT_TRUE(s->kind == VXSETTING_BOOL || s->kind == VXSETTING_INT ||
                    s->kind == VXSETTING_TEXT)
            << s->key;
        EXPECT_NE(nullptr, s->text) << s->key;
        EXPECT_GT(s->size, 1) << s->key;
    }
    EXPECT_EQ(VX_SET_COUNT, n);
    EXPECT_STREQ("Language", VXSettingTable()[0].key);
    EXPECT_EQ(44, VXSettingTable()[0].number);
}

TEST_F(Startup, ReadsTheKeysTheTableNames) {
    // A value for each key that the start-up state shows; a read through
    // the wrong table entry would miss it.
    const VXSettingInfo *t = VXSettingTable();
    // Both directories have to exist, since start-up fails on a HomeDir or DataDir that is not
    // there.
    dir.mkdir("home");
    dir.mkdir("data");
    std::string ini = "[TEST]\n";
    ini += std::string(t[VX_SET_LANGUAGE].key) + "=49\n";
    ini += std::string(t[VX_SET_LOG_ERRORS].key) + "=1\n";
    ini += std::string(t[VX_SET_BREAK_ON_ERROR].key) + "=0\n";
    ini += std::string(t[VX_SET_LOG_TRACE].key) + "=6\n";
    ini += std::string(t[VX_SET_HOME_DIR].key) + "=" + dir.windows("home") + "\n";
    ini += std::string(t[VX_SET_DATA_DIR].key) + "=" + dir.windows("data") + "\n";
    ini += std::string(t[VX_SET_OEM_CHARACTER_SET].key) + "=Dos\n";
    ini += std::string(t[VX_SET_LOG_FILE].key) + "=named\n";
    ASSERT_EQ(0, start(ini));
    EXPECT_EQ(49, VXStartupState()->language);
    EXPECT_EQ(1u, VXKernelSettings()->log_errors);
    EXPECT_EQ(6, VXKernelSettings()->log_trace);
    EXPECT_STRCASEEQ(dir.windows("home").c_str(), VXStartupState()->home_dir);
    EXPECT_STRCASEEQ(dir.windows("data").c_str(), VXStartupState()->data_dir);
    EXPECT_EQ(VXCHARSET_DOS, VXCharsetOem());
    // LogFile is checked through the log status, where the name has become a full path ending in
    // .log.
    VXLogInfo log;
    VXLogStatus(&log);
    EXPECT_STRCASEEQ(dir.windows("named.log").c_str(), log.file);
}

TEST_F(Startup, TempDirIsTheSettingElseTempElseTmpdirElseTmp) {
    // Linux programs look at TMPDIR where Windows programs look at TEMP.
    dir.mkdir("set");
    dir.mkdir("temp");
    dir.mkdir("tmpdir");
    // In these rows null leaves the setting or variable out, while "" sets TEMP to an empty value.
    // A null expected stands for the system's own directory.
    struct Case {
        const char *setting, *temp, *tmpdir, *expected;
    } cases[] = {
        {"set", "temp", "tmpdir", "set"},       {nullptr, "temp", "tmpdir", "temp"},
        {nullptr, "", "tmpdir", "tmpdir"},  // an empty TEMP names nothing
        {nullptr, nullptr, "tmpdir", "tmpdir"}, {nullptr, nullptr, nullptr, nullptr},  // /tmp
    };
    for (const Case &c : cases) {
        c.temp ? setenv("TEMP", c.temp[0] ? dir.file(c.temp).c_str() : "", 1) : unsetenv("TEMP");
        c.tmpdir ? setenv("TMPDIR", dir.file(c.tmpdir).c_str(), 1) : unsetenv("TMPDIR");
        std::string ini = "[TEST]\n";
        if (c.setting) ini += "TempDir=" + dir.windows(c.setting) + "\n";
        // Each round needs a start-up of its own, so the loop ends with a shutdown. A nested
        // start-up would keep the temp directory of the round before.
        ASSERT_EQ(0, start(ini));
        const std::string expected = c.expected ? dir.windows(c.expected) : unnamed_temp_dir();
        EXPECT_STRCASEEQ(expected.c_str(), VXStartupState()->temp_dir) << (c.setting  ? "setting"
                                                                           : c.temp   ? "TEMP"
                                                                           : c.tmpdir ? "TMPDIR"
                                                                                      : "none");
        VXShutdown(0);
    }
}

namespace {

// The ini held open by another user of the kernel while start-up reads it:
// the search's open shares writing, the load does not.
struct HeldIniCase {
    const char *what;
    uint32_t access, share;
    int32_t result;
    int32_t language;  // what start-up read of the ini
};

class HeldIni : public vxtest::KernelTest, public ::testing::WithParamInterface<HeldIniCase> {};

// The load shares reading but not writing. An open that reads and shares reading gets along with
// it, giving 33. An open that writes clashes however much it shares, and one that shares nothing
// refuses any reader; both give access denied and the default 44.
TEST_P(HeldIni, TheLoadHasTheSharingOfAnOpenOfItsOwn) {
    const HeldIniCase &c = GetParam();
    dir.write("test.ini", "[TEST]\nLanguage=33\n");
    VXFile held;
    ASSERT_EQ(PLAT_FS_OK, plat_file_open(dir.windows("test.ini").c_str(), c.access, c.share,
                                         PLAT_OPEN_EXISTING, 0, &held));
    EXPECT_EQ(c.result, VXStartup("TEST", "1.0", "", 0, "test.ini", nullptr));
    EXPECT_EQ(c.language, VXStartupState()->language);
    VXShutdown(0);
    plat_file_close(held);
    // Once the other open is gone the same start-up reads the file.
    EXPECT_EQ(0, VXStartup("TEST", "1.0", "", 0, "test.ini", nullptr));
    EXPECT_EQ(33, VXStartupState()->language);
}

INSTANTIATE_TEST_SUITE_P(
    Startup, HeldIni,
    ::testing::Values(
        HeldIniCase{"reader sharing reading", PLAT_ACCESS_READ, PLAT_SHARE_READ, 0, 33},
        HeldIniCase{"writer sharing all", PLAT_ACCESS_READ | PLAT_ACCESS_WRITE,
                    PLAT_SHARE_READ | PLAT_SHARE_WRITE, VXERR_ACCESS_DENIED, 44},
        HeldIniCase{"reader refusing readers", PLAT_ACCESS_READ, 0, VXERR_ACCESS_DENIED, 44}),
    [](const ::testing::TestParamInfo<HeldIniCase> &info) {
        // Google Test allows only letters, digits and underscores in these names, so "writer
        // sharing all" becomes writer_sharing_all.
        std::string name = info.param.what;
        for (char &ch : name)
            if (ch == ' ') ch = '_';
        return name;
    });

}  // namespace

// The search's open and the load are two opens for the test seam: a failure
// of either reaches start-up as it would from the system.  The search goes
// on to its next place (PATH holds the test directory) when its first open
// fails.
TEST_F(Startup, TheSeamFailsTheSearchOpenAndTheLoadApart) {
    dir.write("test.ini", "[TEST]\nLanguage=33\n");
    // Fails the first open with not found. The search then finds the same file through PATH, and
    // the start-up succeeds with 33.
    seam_fail(SEAM_OPEN, 1, PLAT_FS_NOT_FOUND);
    EXPECT_EQ(0, VXStartup("TEST", "1.0", "", 0, "test.ini", nullptr));
    EXPECT_EQ(33, VXStartupState()->language);
    VXShutdown(0);
    for (int kind : {PLAT_FS_SHARING_VIOLATION, PLAT_FS_TOO_MANY_FILES}) {
        // Lets one open pass, the search's, and fails the next, which is the load. A sharing
        // violation comes back as access denied and too many files as its own code, so the cause
        // is not lost.
        seam_fail_after(SEAM_OPEN, 1, kind);
        EXPECT_EQ(kind == PLAT_FS_SHARING_VIOLATION ? VXERR_ACCESS_DENIED : VXERR_TOO_MANY_FILES,
                  VXStartup("TEST", "1.0", "", 0, "test.ini", nullptr));
        EXPECT_EQ(44, VXStartupState()->language);  // the default: nothing was read
        VXShutdown(0);
    }
}

// Start-up asks for the current directory once; the next start-up and every
// call after it see a directory the host has changed to meanwhile.
TEST_F(Startup, TheCurrentDirectoryIsAskedAgainAfterStartup) {
    // The test changes the current directory, which belongs to the whole process, so it runs in
    // one of its own.
    EXPECT_IN_NEW_PROCESS([&] {
        dir.mkdir("other");
        ASSERT_EQ(0, start("[TEST]\nLogFile=test.log\nHomeDir=.\n"));
        VXShutdown(0);
        ASSERT_EQ(0, chdir(dir.file("other").c_str()));
        char full[VX_PATH_SIZE];
        // A relative name resolved after the shutdown must use the new directory, not the one the
        // first start-up looked up.
        ASSERT_EQ(0, VXFullPath(full, "x", nullptr));
        EXPECT_EQ(dir.windows("other\\x"), full);
        // The second ini has the same text as the first. Home directory and log can therefore
        // differ only through the current directory, and both must now lie in other.
        dir.write("other/test.ini", "[TEST]\nLogFile=test.log\nHomeDir=.\n");
        ASSERT_EQ(0, VXStartup("TEST", "1.0", "", 0, "test.ini", nullptr));
        EXPECT_EQ(dir.windows("other"), VXStartupState()->home_dir);
        EXPECT_EQ(dir.windows("other\\test.log"), vx_log.name);
        EXPECT_TRUE(dir.exists("other/test.log"));
    });
}

// A directory start-up makes (TempDir) is seen by the checks after it
// (DataDir), though start-up looks at each directory once.
TEST_F(Startup, ADirectoryMadeDuringStartupIsSeenByTheLaterChecks) {
    // The directory made does not exist when start-up begins; the TempDir step creates it. If an
    // earlier answer that it was absent were still believed, the DataDir check would fail with
    // -1037.
    ASSERT_EQ(0, start("[TEST]\nHomeDir=.\nTempDir=made\nDataDir=made\n"));
    EXPECT_EQ(dir.windows("made"), VXStartupState()->data_dir);
    EXPECT_TRUE(dir.exists("made"));
}

// A log file that held text is emptied and written from its start.
TEST_F(Startup, AnExistingLogIsWrittenFromItsStart) {
    dir.write("test.log", "an older and longer text\r\n");
    ASSERT_EQ(0, start("[TEST]\nLogErrors=1\nLogFile=test.log\n"));
    VXErrorRaise(-1010, "x", VXERR_ORIGIN);
    // The single line feed passed here is written as CR LF, like the end of the error line above
    // it.
    VXLogPrint("second\n");
    VXShutdown(0);
    EXPECT_EQ("> File not found (x)\r\nsecond\r\n", log());
}
