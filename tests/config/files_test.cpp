/*
 * Drives the file layer through real files: names are opened, read, written, sought, deleted and
 * searched for in a fresh directory that stands for C:. Nearly all cases go through the open
 * helper of Files, whose home directory receives plain names; DataDirs adds a list of data
 * directories and Search a program directory and a path variable. A case checks the returned code,
 * the composed path, the bytes on disk, and the recorded errors or the log. Failures that a real
 * disk will not give on demand are armed through the seam just before the call that is to meet
 * them.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "config/files_fixture.h"
#include "platform/fs.h"
#include "platform/ui.h"

using std::string;

namespace {

// A name without drive or directory is composed below home_dir, so "f" opens Home/f in the test
// directory, which dir then checks directly.
class Files : public FilesTest {
protected:
    // The base runs first: it maps C: and resets the error, log and data directory state that
    // every open here relies on.
    void SetUp() override {
        FilesTest::SetUp();
        dir.mkdir("Home");
        set(vx_start.home_dir, on_c("C:\\Home"));
    }

    // The default extension turns "missing" into missing.ini; cases that need the name exactly as
    // given pass a null ext. out receives the composed path, on most failures too, and may be
    // null.
    int32_t open(const char *name, uint32_t mode, VXFile *file, char *out = nullptr,
                 const char *ext = "ini") {
        return VXFileOpen(out, nullptr, name, ext, mode, file);
    }

    // Writes text through an open of name with mode and closes it.
    int32_t write_with(const char *name, uint32_t mode, const char *text) {
        VXFile file;
        // The null extension keeps "f" from becoming f.ini, so that the tables can name the file
        // on disk.
        int32_t result = open(name, mode, &file, nullptr, nullptr);
        if (result == 0) {
            // EXPECT and not ASSERT: gtest's fatal checks return without a value and do not
            // compile in a function that returns one. The file is also closed when the write
            // fails.
            EXPECT_EQ(0, VXFileWriteText(file, text));
            VXFileClose(file);
        } else {
            // The handle was not initialised above, so this holds only if the failed open itself
            // stored VXFILE_INVALID.
            EXPECT_EQ(VXFILE_INVALID, file);
        }
        return result;
    }

    // Log lines go to a file named log in the test directory.
    void log_to_file() {
        // The handle stays open in vx_log.file while the tests read the log, hence
        // VXFILE_SHARE_READ. The name lies on C: itself, which keeps the log out of Home. A
        // failure here leaves only this helper, not the test that called it.
        ASSERT_EQ(0,
                  open(on_c("C:\\log").c_str(), VXFILE_OUTPUT | VXFILE_SHARE_READ | VXFILE_SILENT,
                       &vx_log.file, nullptr, nullptr));
    }
};

struct ModeCase {
    // A leading '+' belongs to the request, not to the file name: it makes an output open append.
    const char *name;
    uint32_t mode;
    const char *before;  // null: no file
    int32_t result;
    // Null means that Home/f must not exist afterwards, so a refused open may not leave an empty
    // file behind.
    const char *after;  // after writing "new" through the open
};

// Lengths tell overwriting from emptying: "new" written over "older" leaves its last two letters,
// giving "newer", while an emptied file holds just "new". VXFILE_READWRITE needs an existing file,
// even together with VXFILE_OUTPUT. VXFILE_EXCLUSIVE with VXFILE_CREATE refuses an existing file
// with -1011 and leaves its content alone. The rows with "F" must reach Home/f, as case does not
// count.
const ModeCase mode_cases[] = {
    {"f", VXFILE_OUTPUT, "old", 0, "new"},
    {"+f", VXFILE_OUTPUT, "old", 0, "oldnew"},
    {"+f", VXFILE_OUTPUT, nullptr, 0, "new"},
    {"f", VXFILE_OUTPUT, nullptr, 0, "new"},
    {"f", VXFILE_WRITEONLY | VXFILE_APPEND, "old", 0, "oldnew"},
    {"f", VXFILE_WRITEONLY | VXFILE_EXCLUSIVE, "old", 0, "new"},
    {"f", VXFILE_CREATE, "old", 0, "new"},
    {"f", VXFILE_CREATE, "older", 0, "newer"},
    {"f", VXFILE_CREATE, nullptr, 0, "new"},
    {"f", VXFILE_TRUNCATE, "old", 0, "new"},
    {"f", VXFILE_TRUNCATE, nullptr, 0, "new"},
    {"f", VXFILE_APPEND, "old", 0, "oldnew"},
    {"f", VXFILE_READWRITE, "older", 0, "newer"},
    {"f", VXFILE_READWRITE, nullptr, -1010, nullptr},
    {"f", VXFILE_OUTPUT | VXFILE_READWRITE, nullptr, -1010, nullptr},
    {"f", VXFILE_EXCLUSIVE | VXFILE_CREATE, "old", -1011, "old"},
    {"f", VXFILE_EXCLUSIVE | VXFILE_CREATE, nullptr, 0, "new"},
    {"f", VXFILE_EXCLUSIVE, "old", -1011, "old"},
    {"f", VXFILE_EXCLUSIVE, nullptr, -1010, nullptr},
    {"f", 0, nullptr, -1010, nullptr},
    {"F", VXFILE_READWRITE, "older", 0, "newer"},
    {"+F", VXFILE_OUTPUT, "old", 0, "oldnew"},
};

TEST_F(Files, OpenFollowsTheModeRules) {
    for (const ModeCase &c : mode_cases) {
        SCOPED_TRACE(string(c.name) + " mode " + std::to_string(c.mode));
        // A row with a null before relies on the removal at the end of the previous round;
        // otherwise it would find that row's file.
        if (c.before) dir.write("Home/f", c.before);
        EXPECT_EQ(c.result, write_with(c.name, c.mode | VXFILE_SILENT, "new"));
        EXPECT_EQ(c.after != nullptr, dir.exists("Home/f"));
        // The guard is needed because a null after cannot be compared with a std::string.
        if (c.after) {
            EXPECT_EQ(c.after, dir.read("Home/f"));
        }
        std::remove(dir.file("Home/f").c_str());
    }
}

// Each kind of failure has its own code, and the mode can change it: a directory gives -1016, but
// -1011 to an exclusive open, and a name with a forbidden character is merely not found (-1010)
// until the open wants to create it (-1019).
TEST_F(Files, OpenFailureKinds) {
    dir.mkdir("Home/sub");
    VXFile file;
    char out[256];
    EXPECT_EQ(-1016, open("sub", VXFILE_SILENT, &file, out, nullptr));
    EXPECT_EQ(on_c("C:\\Home\\sub"), out);
    EXPECT_EQ(-1011, open("sub", VXFILE_SILENT | VXFILE_EXCLUSIVE, &file, nullptr, nullptr));
    EXPECT_EQ(-1016, open("sub", VXFILE_SILENT | VXFILE_OUTPUT, &file, nullptr, nullptr));
    // An empty name is not completed with the extension: the path stays empty instead of becoming
    // "ini" below Home.
    EXPECT_EQ(-1010, open("", VXFILE_SILENT, &file, out));
    EXPECT_STREQ("", out);
    EXPECT_EQ(-1010, open(nullptr, VXFILE_SILENT, &file, out));
    EXPECT_EQ(-1027, open("Q:\\x", VXFILE_SILENT, &file, out));
    // VXFILE_CREATE makes files, not directories: the missing directory is an error of its own
    // (-1028), and out still tells the full path that was tried.
    EXPECT_EQ(-1028, open("none\\x", VXFILE_SILENT | VXFILE_CREATE, &file, out));
    EXPECT_EQ(on_c("C:\\Home\\none\\x.ini"), out);
    EXPECT_EQ(-1010, open("bad|name", VXFILE_SILENT, &file, out));
    EXPECT_EQ(-1019, open("bad|name", VXFILE_SILENT | VXFILE_CREATE, &file, out));
    EXPECT_EQ(VXFILE_INVALID, file);

    // The armed fault hits the next open alone, so each one is set immediately before its call.
    seam_fail(SEAM_OPEN, 1, PLAT_FS_TOO_MANY_FILES);
    EXPECT_EQ(-1018, open("x", VXFILE_SILENT, &file));
    seam_fail(SEAM_OPEN, 1, PLAT_FS_DISK_FULL);
    EXPECT_EQ(-1019, open("x", VXFILE_SILENT | VXFILE_CREATE, &file));
    // A denied exclusive creation gives the code that an existing file gives, -1011.
    seam_fail(SEAM_OPEN, 1, PLAT_FS_ACCESS_DENIED);
    EXPECT_EQ(-1011, open("x", VXFILE_SILENT | VXFILE_CREATE | VXFILE_EXCLUSIVE, &file));
}

// The default extension "ini" is passed here too, yet a device name must come back as "NUL:" with
// nothing added, in either case of letters.
TEST_F(Files, DevicesOpenWithoutTheirColon) {
    VXFile file;
    char out[256];
    ASSERT_EQ(0, open("NUL:", VXFILE_OUTPUT | VXFILE_SILENT, &file, out));
    EXPECT_STREQ("NUL:", out);
    EXPECT_EQ(0, VXFileWriteText(file, "gone\n"));
    VXFileClose(file);
    ASSERT_EQ(0, open("nul:", VXFILE_SILENT, &file, out));
    char buf[4];
    // Reading the null device ends at once with 0 bytes, the same result as the end of a file.
    EXPECT_EQ(0u, VXFileRead(file, buf, sizeof buf));
    VXFileClose(file);
    // A colon at the end does not make a device: this name is looked for as a file and not found.
    EXPECT_EQ(-1010, open("::::", VXFILE_SILENT, &file, out));
    EXPECT_STREQ("::::", out);
}

// Overlong, empty-looking and control character names must fail with a code, store an invalid
// handle and stay within the 256 bytes of a path buffer.
TEST_F(Files, BadNamesReportACode) {
    log_to_file();
    vx_settings.log_trace = 1;
    const string bad[] = {string(1000, 'a'),
                          "C:\\" + string(300, 'x') + "\\" + string(300, 'y'),
                          string(300, '.'),
                          string(300, '\\'),
                          string(300, ':'),
                          "$",
                          "!",
                          "\x01\x02"
                          "cfg",
                          "%s%n%s%n"};
    for (const string &name : bad) {
        SCOPED_TRACE(name.substr(0, 20));
        // The buffer is larger than the 256 bytes the open may use; the 44 bytes behind them keep
        // the fill pattern unless something is written too far.
        char buf[300];
        memset(buf, 0x5a, sizeof buf);
        // Starting from 0 shows that the open stored VXFILE_INVALID on failure.
        VXFile file = 0;
        EXPECT_NE(0, open(name.c_str(), 0, &file, buf));
        EXPECT_EQ(VXFILE_INVALID, file);
        EXPECT_LT(strlen(buf), 256u);
        for (size_t i = 256; i < sizeof buf; ++i) ASSERT_EQ(0x5a, buf[i]);
    }
    // Names are data, never formats.
    EXPECT_NE(string::npos,
              dir.read("log").find("! VXFileOpen(" + on_c("C:\\Home\\%s%n%s%n.ini") + " : -1) = "));
}

// recorded(0) is the newest error and recorded(1) the one before, so an empty recorded(1) proves
// that the failure was raised once.
TEST_F(Files, FailureIsReportedOnceWithThePath) {
    VXFile file;
    EXPECT_EQ(-1010, open("missing", 0, &file));
    EXPECT_EQ(-1010, last_code());
    EXPECT_EQ("> File not found (" + on_c("C:\\Home\\missing.ini") + ")", recorded(0));
    EXPECT_EQ("", recorded(1));

    // A failed composition is reported once too, by the open.
    EXPECT_EQ(-1028, open("none\\x", 0, &file));
    EXPECT_EQ("> Invalid directory (" + on_c("C:\\Home\\none\\x.ini") + ")", recorded(0));
    // Directly behind the new error stands the one of the first open: the second failure added a
    // single record.
    EXPECT_EQ("> File not found (" + on_c("C:\\Home\\missing.ini") + ")", recorded(1));
}

TEST_F(Files, SilentOpensNeitherTraceNorReport) {
    log_to_file();
    // Tracing is switched on so that the empty log below is the work of VXFILE_SILENT, not of the
    // setting.
    vx_settings.log_trace = 1;
    VXFile file;
    EXPECT_EQ(-1010, open("missing", VXFILE_SILENT, &file));
    EXPECT_EQ(0, last_code());
    EXPECT_EQ("", recorded(0));
    EXPECT_EQ("", dir.read("log"));
}

TEST_F(Files, TraceLineNamesPathHandleAndResult) {
    log_to_file();
    VXFile file;
    // Made before tracing is switched on, this failure must be absent from the log, which is
    // compared as a whole below.
    EXPECT_EQ(-1010, open("untraced", 0, &file));
    vx_settings.log_trace = 0x3;
    EXPECT_EQ(-1010, open("missing", 0, &file));
    dir.write("Home/there.ini", "");
    ASSERT_EQ(0, open("there", 0, &file));
    VXFileClose(file);
    // A failed open shows handle -1, a successful one its number; file still holds that number
    // after the close, and here it is only printed.
    EXPECT_EQ("! VXFileOpen(" + on_c("C:\\Home\\missing.ini") + " : -1) = File not found\r\n" +
                  "! VXFileOpen(" + on_c("C:\\Home\\there.ini") + " : " + std::to_string(file) +
                  ") = OK\r\n",
              dir.read("log"));
}

TEST_F(Files, TraceLinesKeepTheirTextWhileAnotherThreadLooksUpMessages) {
    // Both threads share the start-up error state and its message buffer.
    log_to_file();
    vx_settings.log_trace = 1;
    const int opens = 2000;
    std::atomic<bool> done{false};
    // The raiser yields between raises, so that the opens make progress
    // where threads take turns on one processor, as under valgrind.
    std::thread raiser([&] {
        while (!done) {
            VXErrorRaise(-1001, nullptr, VXERR_ORIGIN);
            std::this_thread::yield();
        }
    });
    VXFile file;
    // VXFILE_NO_PROMPT and not VXFILE_SILENT, because each of these failures has to write its
    // trace line.
    for (int i = 0; i < opens; ++i) open("missing", VXFILE_NO_PROMPT, &file);
    // Has to come before the join: the raiser loops until it sees the flag.
    done = true;
    raiser.join();
    const string line =
        "! VXFileOpen(" + on_c("C:\\Home\\missing.ini") + " : -1) = File not found\r\n";
    const string log = dir.read("log");
    int whole = 0;
    string wrong;
    // Walks the log line by line, each taken with its '\n', or to the end of the log if the last
    // has none. Lines equal to the expected one are counted, and the first that differs is kept,
    // so that a failure shows the damaged text.
    for (size_t at = 0; at < log.size();) {
        size_t end = log.find('\n', at);
        end = end == string::npos ? log.size() : end + 1;
        if (log.compare(at, end - at, line) == 0)
            ++whole;
        else if (wrong.empty())
            wrong = log.substr(at, end - at);
        at = end;
    }
    // The count catches lost lines, the empty wrong catches altered or additional ones.
    EXPECT_EQ(opens, whole);
    EXPECT_EQ("", wrong);
}

TEST_F(Files, SharingIsEnforcedBetweenOpens) {
    dir.write("Home/s", "data");
    VXFile first, second;
    // Opened without a share flag, the file admits nobody else: reading and writing opens get
    // -1016, an exclusive one -1011.
    ASSERT_EQ(0, open("s", VXFILE_READWRITE | VXFILE_SILENT, &first, nullptr, nullptr));
    EXPECT_EQ(-1016, open("s", VXFILE_SILENT, &second, nullptr, nullptr));
    EXPECT_EQ(-1011, open("s", VXFILE_EXCLUSIVE | VXFILE_SILENT, &second, nullptr, nullptr));
    EXPECT_EQ(-1016, open("s", VXFILE_OUTPUT | VXFILE_SILENT, &second, nullptr, nullptr));
    VXFileClose(first);
    EXPECT_EQ("data", dir.read("Home/s"));  // the refused output open emptied nothing
    ASSERT_EQ(0, open("s", VXFILE_SILENT, &second, nullptr, nullptr));
    VXFileClose(second);

    // A log-style output open lets readers in, but no second writer.
    ASSERT_EQ(
        0, open("s", VXFILE_OUTPUT | VXFILE_SHARE_READ | VXFILE_SILENT, &first, nullptr, nullptr));
    // Sharing has to suit both sides. The first open lets readers in, but this reader does not
    // accept that a writer is present; the next one does, by VXFILE_SHARE_WRITE, and gets in.
    EXPECT_EQ(-1016, open("s", VXFILE_SILENT, &second, nullptr, nullptr));
    EXPECT_EQ(0, open("s", VXFILE_SHARE_WRITE | VXFILE_SILENT, &second, nullptr, nullptr));
    VXFileClose(second);
    VXFileClose(first);
}

#if defined(__unix__)
// Windows enforces sharing between processes itself (WindowsFs in the
// platform tests); on Linux the layer does, with open file description locks.
TEST_F(Files, SharingIsEnforcedBetweenProcessesOnLinux) {
    dir.write("Home/s", "data");
    VXFile first;
    ASSERT_EQ(0, open("s", VXFILE_READWRITE | VXFILE_SILENT, &first, nullptr, nullptr));
    // The child asks for reading and tolerates writers, so the refusal can only come from the
    // first open, which shares nothing.
    EXPECT_IN_CHILD([&] {
        VXFile other;
        EXPECT_EQ(-1016, open("s", VXFILE_SHARE_WRITE | VXFILE_SILENT, &other, nullptr, nullptr));
    });
    VXFileClose(first);

    ASSERT_EQ(
        0, open("s", VXFILE_OUTPUT | VXFILE_SHARE_READ | VXFILE_SILENT, &first, nullptr, nullptr));
    EXPECT_IN_CHILD([&] {
        VXFile other;
        ASSERT_EQ(0, open("s", VXFILE_SHARE_WRITE | VXFILE_SILENT, &other, nullptr, nullptr));
        // Tolerating the writer is not enough here: the first open shares reading alone, and this
        // one wants to write too.
        EXPECT_EQ(-1016, open("s", VXFILE_READWRITE | VXFILE_SHARE_WRITE | VXFILE_SILENT, &other,
                              nullptr, nullptr));
    });
    VXFileClose(first);
}
#endif

// Two directories make a list: "one" has index 0 and "two" index 1, and a name that begins with
// '$' is looked for in both.
class DataDirs : public Files {
protected:
    void SetUp() override {
        Files::SetUp();
        dir.mkdir("one");
        dir.mkdir("two");
        set(vx_start.data_dir, on_c("C:\\one"));
        ASSERT_EQ(0, VXDataDirAdd(on_c("C:\\two").c_str()));
        // With the second directory data_dir no longer holds a path but "$", and the directories
        // are kept in vx_datadirs.
        ASSERT_STREQ("$", vx_start.data_dir);
    }
};

TEST_F(DataDirs, SearchMovesTheStartIndex) {
    dir.write("two/cfg.ini", "second");
    VXFile file;
    char out[256];
    ASSERT_EQ(0, open("$cfg", VXFILE_SILENT, &file, out));
    VXFileClose(file);
    EXPECT_EQ(on_c("C:\\two\\cfg.ini"), out);
    // The file was found in the second directory, and its index is kept as the place where the
    // next read-only search begins.
    EXPECT_EQ(1, vx_datadirs.start);

    // The next read-only search starts with the second directory...
    dir.write("one/cfg.ini", "first");
    ASSERT_EQ(0, open("$cfg", VXFILE_SILENT, &file, out));
    VXFileClose(file);
    EXPECT_EQ(on_c("C:\\two\\cfg.ini"), out);

    // ... a writing one with the first.
    ASSERT_EQ(0, open("$cfg", VXFILE_READWRITE | VXFILE_SILENT, &file, out));
    // With a copy in both directories, the path shows which was tried first. Writing starts over
    // at index 0, so that changes go to the first directory whatever was read before.
    VXFileClose(file);
    EXPECT_EQ(on_c("C:\\one\\cfg.ini"), out);
    EXPECT_EQ(0, vx_datadirs.start);

    // Found nowhere: every directory was tried, the start index went round.
    EXPECT_EQ(-1010, open("$none", 0, &file, out));
    // No single directory can be named for a file found nowhere, so path and message keep the '$'
    // form.
    EXPECT_STREQ("$\\none.ini", out);
    EXPECT_EQ(0, vx_datadirs.start);
    EXPECT_EQ("> File not found ($\\none.ini)", recorded(0));
}

TEST_F(DataDirs, SearchKeepsTheExtensionOfTheName) {
    dir.write("two/cfg", "");
    VXFile file;
    char out[256];
    // The dot at the end stands for an empty extension: "ini" is not added, and the file found is
    // cfg.
    ASSERT_EQ(0, open("$cfg.", VXFILE_SILENT, &file, out));
    VXFileClose(file);
    EXPECT_EQ(on_c("C:\\two\\cfg"), out);
}

TEST_F(DataDirs, OtherFailuresEndTheSearch) {
    dir.mkdir("one/cfg.ini");
    dir.write("two/cfg.ini", "");
    VXFile file;
    char out[256];
    // Only a missing file sends the search on to the next directory. Here "one" has a directory of
    // that name, which gives -1016 and ends the search, although "two" has a proper file.
    EXPECT_EQ(-1016, open("$cfg", VXFILE_SILENT, &file, out));
    EXPECT_EQ(on_c("C:\\one\\cfg.ini"), out);
}

// One file lies in the first and the other in the last of three directories, so the threads keep
// moving the shared start index under each other. Every search must nevertheless find its file,
// and the index must stay below 3.
TEST_F(DataDirs, ThreadsSearchingAtOnceKeepTheStartIndexValid) {
    dir.mkdir("three");
    ASSERT_EQ(0, VXDataDirAdd(on_c("C:\\three").c_str()));
    dir.write("one/a.ini", "");
    dir.write("three/b.ini", "");
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    const string a_ini = on_c("C:\\one\\a.ini"), b_ini = on_c("C:\\three\\b.ini");
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                VXFile file;
                char out[256];
                // Alternates by thread and round: while thread 0 begins with $b, thread 1 begins
                // with $a.
                bool a = (t + i) % 2;
                if (open(a ? "$a" : "$b", VXFILE_SILENT, &file, out) != 0 ||
                    (a ? a_ini : b_ini) != out)
                    ++failures;
                VXFileClose(file);
            }
        });
    }
    for (std::thread &t : threads) t.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_LT(vx_datadirs.start, 3);
}

#if defined(__unix__)
// A removable drive without its disk: the drive map gives one.
TEST_F(Files, DiskPromptRetriesTheOpenOnLinux) {
    map_drives("E=e:removable");
    dir.mkdir("e");
    // Message boxes are shown only while a user interface counts as available.
    vx_ui_available = 1;
    // The answers are used in order: the first failure is retried, the second cancelled, which
    // makes two boxes and then the code of the failed open. VXFILE_SILENT does not hold the prompt
    // back.
    seam_answer_message_box(PLAT_ID_RETRY);
    seam_answer_message_box(PLAT_ID_CANCEL);
    VXFile file;
    EXPECT_EQ(-1010, open("E:\\cfg", VXFILE_SILENT, &file));
    EXPECT_EQ(2u, seam_last_message_box()->shown);
    EXPECT_STREQ("Cannot find E:\\cfg.ini\nPlease insert the correct disk",
                 seam_last_message_box()->text);
    // A missing directory there asks too; NO_PROMPT never asks.
    seam_answer_message_box(PLAT_ID_CANCEL);
    EXPECT_EQ(-1028, open("E:\\none\\cfg", VXFILE_SILENT, &file));
    EXPECT_EQ(3u, seam_last_message_box()->shown);
    EXPECT_EQ(-1010, open("E:\\cfg", VXFILE_SILENT | VXFILE_NO_PROMPT, &file));
    // The count runs on over the whole test; staying at 3 means that the last open showed no box.
    EXPECT_EQ(3u, seam_last_message_box()->shown);
}
#endif

struct LinesCase {
    string content;
    // The size includes the terminating null: with 5, at most four characters come back at a time.
    uint16_t size;
    std::vector<string> lines;
};

// Every line end becomes one '\n', and a line too long for the buffer comes in pieces: with size
// 5, "abcdefghij\n" gives "abcd", "efgh" and "ij\n". A pair that no longer fits is not torn:
// "abcd\r\nx" gives "abcd", then "\n", then "x". A CR as the very last byte ends its line without
// a '\n', so "abc\r" gives "abc". Size 1 has room for the null alone and returns 0 at once.
const LinesCase lines_cases[] = {
    {"abc\r\ndef\nghi\rjkl", 256, {"abc\n", "def\n", "ghi\n", "jkl"}},
    {"abcdefghij\n", 5, {"abcd", "efgh", "ij\n"}},
    {"abc\r", 256, {"abc"}},
    {"\r\n\n\r\r", 256, {"\n", "\n", "\n"}},
    {"abc\r\n", 5, {"abc\n"}},
    {"abcd\r\nx", 5, {"abcd", "\n", "x"}},
    {"", 256, {}},
    {"x", 1, {}},
    {string(100, 'a') + "\r\n", 256, {string(100, 'a') + "\n"}},
};

TEST_F(Files, ReadLineSplitsEveryLineEnd) {
    for (const LinesCase &c : lines_cases) {
        SCOPED_TRACE(c.content);
        dir.write("Home/lines", c.content);
        VXFile file;
        ASSERT_EQ(0, open("lines", VXFILE_SILENT, &file, nullptr, nullptr));
        char buf[256];
        std::vector<string> got;
        uint32_t n;
        // A result of 0 ends the reading; the limit of ten keeps a reader that makes no progress
        // from looping forever.
        while ((n = VXFileReadLine(file, buf, c.size)) != 0 && got.size() < 10) {
            EXPECT_EQ(strlen(buf), n);
            got.push_back(buf);
        }
        EXPECT_EQ(c.lines, got);
        VXFileClose(file);
    }
}

TEST_F(Files, ReadLineLeavesThePointerBehindTheLine) {
    dir.write("Home/lines", "ab\r\ncd");
    VXFile file;
    ASSERT_EQ(0, open("lines", VXFILE_SILENT, &file, nullptr, nullptr));
    char buf[16];
    // Three characters are returned, "ab\n", but four bytes are used up: the pointer must stand
    // behind the CR LF pair, at offset 4, where "cd" begins.
    ASSERT_EQ(3u, VXFileReadLine(file, buf, sizeof buf));
    EXPECT_EQ(2u, VXFileRead(file, buf, sizeof buf));
    EXPECT_EQ(0, memcmp(buf, "cd", 2));
    VXFileClose(file);
}

#if defined(__unix__)
TEST_F(Files, ReadLineTakesAPipeAsAStreamOnLinux) {
    // Nothing read from a pipe can be given back, so no byte behind a line
    // may be taken; a CR LF pair there gives the line and an empty one.
    int ends[2];
    ASSERT_EQ(0, pipe(ends));
    const string text = "abc\r\ndef\n" + string(70, 'x') + "\nghi\rjkl";
    ASSERT_EQ(static_cast<ssize_t>(text.size()), write(ends[1], text.data(), text.size()));
    // With the writing end closed, the reader meets the end of the data after the last line
    // instead of waiting for more.
    close(ends[1]);
    char buf[256];
    std::vector<string> got;
    while (VXFileReadLine(ends[0], buf, sizeof buf) != 0 && got.size() < 10) got.push_back(buf);
    close(ends[0]);
    // The CR ends "abc" at once; the LF behind it can only be taken as a line of its own, the
    // empty second one.
    const std::vector<string> lines = {"abc\n", "\n", "def\n", string(70, 'x') + "\n",
                                       "ghi\n", "jkl"};
    EXPECT_EQ(lines, got);
}
#endif

// LF, CR and CR LF each count as one line end and are written as CR LF. In "\r\r\n\n" these are
// CR, CR LF and LF, so three pairs are written, not four.
TEST_F(Files, WriteTextWritesCrLfEverywhere) {
    const struct {
        const char *text, *file;
    } cases[] = {
        {"a\nb\rc\r\nd", "a\r\nb\r\nc\r\nd"}, {"a\n", "a\r\n"}, {"\n\r\n\r", "\r\n\r\n\r\n"},
        {"\r\r\n\n", "\r\n\r\n\r\n"},         {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // The same file serves all cases, since each output open empties it.
        EXPECT_EQ(0, write_with(on_c("C:\\out").c_str(), VXFILE_OUTPUT | VXFILE_SILENT, c.text));
        EXPECT_EQ(c.file, dir.read("out"));
    }
    // A text of 1500 characters that grows to 1800 on disk: no line end may be lost or doubled
    // along the way.
    string long_text;
    for (int i = 0; i < 300; ++i) long_text += "line\n";
    string expected;
    for (int i = 0; i < 300; ++i) expected += "line\r\n";
    EXPECT_EQ(
        0, write_with(on_c("C:\\out").c_str(), VXFILE_OUTPUT | VXFILE_SILENT, long_text.c_str()));
    EXPECT_EQ(expected, dir.read("out"));
}

TEST_F(Files, WriteFailureRaises) {
    VXFile file;
    ASSERT_EQ(0, open(on_c("C:\\out").c_str(), VXFILE_OUTPUT | VXFILE_SILENT, &file));
    // Armed after the open, so that the text is what meets the fault. The error is raised although
    // the file was opened with VXFILE_SILENT, which covers the open alone.
    seam_fail(SEAM_WRITE, 1);
    EXPECT_EQ(-1013, VXFileWriteText(file, "a\nb"));
    EXPECT_EQ("> File write failure", recorded(0));
    VXFileClose(file);
}

TEST_F(Files, SeekLengthAndRead) {
    dir.write("Home/data", "0123456789");
    VXFile file;
    ASSERT_EQ(0, open("data", VXFILE_SILENT, &file, nullptr, nullptr));
    // VXFileLength leaves the pointer at the end, so a caller that wants to read afterwards has to
    // seek first.
    EXPECT_EQ(10u, VXFileLength(file));
    char buf[16];
    EXPECT_EQ(0u, VXFileRead(file, buf, sizeof buf));  // the pointer is at the end
    ASSERT_EQ(0, VXFileSeek(file, 7));
    EXPECT_EQ(3u, VXFileRead(file, buf, sizeof buf));
    EXPECT_EQ(0, memcmp(buf, "789", 3));
    EXPECT_EQ(0u, VXFileRead(file, buf, 0));
    ASSERT_EQ(0, VXFileSeek(file, 2));
    // A failed read returns 0, as the end of the file does, and does not move the pointer: the
    // next read still gets "23" from offset 2.
    seam_fail(SEAM_READ, 1);
    EXPECT_EQ(0u, VXFileRead(file, buf, sizeof buf));
    EXPECT_EQ(2u, VXFileRead(file, buf, 2));
    EXPECT_EQ(0, memcmp(buf, "23", 2));
    ASSERT_EQ(0, VXFileSeekEnd(file));
    EXPECT_EQ(0u, VXFileRead(file, buf, sizeof buf));
    VXFileClose(file);

    EXPECT_EQ(-1012, VXFileSeek(VXFILE_INVALID, 0));
    EXPECT_EQ(-1012, VXFileSeekEnd(VXFILE_INVALID));
    EXPECT_EQ(0u, VXFileLength(VXFILE_INVALID));
    EXPECT_EQ("> File read failure", recorded(0));
}

TEST_F(Files, LengthBeyond32BitsFails) {
    // The size is 4294967301, whose low 32 bits are 5; a length that was merely cut to 32 bits
    // would be returned as 5.
    if (!dir.sparse("Home/big", (uint64_t{4} << 30) + 5)) GTEST_SKIP() << "no sparse files here";
    VXFile file;
    ASSERT_EQ(0, open("big", VXFILE_SILENT, &file, nullptr, nullptr));
    EXPECT_EQ(0u, VXFileLength(file));  // not 5
    EXPECT_EQ(-1008, last_code());
    EXPECT_EQ("> File too large", recorded(0));
    VXFileClose(file);
    // The largest length that fits, 4294967295, is returned as it is and is no error value.
    dir.sparse("Home/big", UINT32_MAX);
    ASSERT_EQ(0, open("big", VXFILE_SILENT, &file, nullptr, nullptr));
    EXPECT_EQ(UINT32_MAX, VXFileLength(file));
    VXFileClose(file);
}

TEST_F(Files, DeleteExistsAndDirRemove) {
    dir.write("Home/f.ini", "");
    char out[256];
    // The file is f.ini: case is ignored in finding it, but out keeps the name as it was asked
    // for.
    EXPECT_EQ(1, VXFileExists(out, nullptr, "F", "ini"));
    EXPECT_EQ(on_c("C:\\Home\\F.ini"), out);
    EXPECT_EQ(0, VXFileDelete(on_c("C:\\Home\\F.ini").c_str()));
    EXPECT_FALSE(dir.exists("Home/f.ini"));
    EXPECT_EQ(0, VXFileExists(out, nullptr, "f", "ini"));
    EXPECT_EQ(-1014, VXFileDelete(on_c("C:\\Home\\f.ini").c_str()));
    EXPECT_EQ("> Could not delete file (" + on_c("C:\\Home\\f.ini") + ")", recorded(0));
    EXPECT_EQ(0,
              VXFileExists(out, on_c("C:\\").c_str(), "Home", nullptr));  // a directory is no file

    dir.mkdir("gone/full");
    // A directory that still has something in it is refused with -1028, the code a missing one
    // gives below, so the inner one must go first.
    EXPECT_EQ(-1028, VXDirRemove(on_c("C:\\gone").c_str()));
    EXPECT_EQ(0, VXDirRemove(on_c("C:\\gone\\full").c_str()));
    // Slashes serve as well as backslashes, and case does not count here either.
    EXPECT_EQ(0, VXDirRemove(on_c("C:/GONE").c_str()));
    EXPECT_FALSE(dir.exists("gone"));
    EXPECT_EQ(-1028, VXDirRemove(on_c("C:\\gone").c_str()));
    EXPECT_EQ(-1027, VXDirRemove("Q:\\gone"));
    EXPECT_EQ("> Invalid drive (Q:\\gone)", recorded(0));
}

class Search : public Files {
protected:
    void SetUp() override {
        Files::SetUp();
        for (const char *d : {"prog", "p1", "p2"}) dir.mkdir(d);
        set(vx_start.prog_dir, on_c("C:\\prog"));
        // The middle element names no directory and has to be stepped over to reach p2. The
        // elements are paths of this system, while the results are compared as paths on C:.
        setenv("VXRT_TEST_PATH",
               (dir.file("p1") + sep + "/nowhere/at/all" + sep + dir.file("p2")).c_str(), 1);
    }
    // PATH's separator; its elements are this system's paths (dir.file).
    const string sep = vxtest::path_list_separator;

    // A miss is returned as "", so one comparison checks both the result and the path found.
    string search(const char *name) {
        char out[256];
        return VXFileSearch(out, name, "ini", "VXRT_TEST_PATH") ? out : "";
    }
};

// The files appear in order of rising precedence, p2, p1, prog, Home, and the earlier ones stay,
// so each new one must win over all before it.
TEST_F(Search, LooksAsNamedThenProgDirThenAlongThePath) {
    EXPECT_EQ("", search("app"));
    dir.write("p2/app.ini", "");
    EXPECT_EQ(on_c("C:\\p2\\app.ini"), search("app"));
    dir.write("p1/app.ini", "");
    EXPECT_EQ(on_c("C:\\p1\\app.ini"), search("app"));
    dir.write("prog/app.ini", "");
    EXPECT_EQ(on_c("C:\\prog\\app.ini"), search("app"));
    dir.write("Home/app.ini", "");
    EXPECT_EQ(on_c("C:\\Home\\app.ini"), search("app"));
    // A name with its own directory is taken as named, although Home has an app.ini too.
    EXPECT_EQ(on_c("C:\\p1\\app.ini"), search(on_c("C:\\p1\\app").c_str()));
    EXPECT_EQ("", search(""));
}

TEST_F(Search, ProgDirOnlyWithTheOption) {
    dir.write("Home/app.ini", "");
    dir.write("p1/app.ini", "");
    // With this option neither Home nor the path variable is consulted: both have the file, and it
    // is still not found.
    vx_start.options = VXSTART_PROGDIR_INI;
    EXPECT_EQ("", search("app"));
    dir.write("prog/app.ini", "");
    EXPECT_EQ(on_c("C:\\prog\\app.ini"), search("app"));
}

// An element of the path variable is used whole or not at all: one cut to
// fit would name another directory.
#if defined(__unix__)
TEST_F(Search, ElementsThatDoNotFitArePassedOverOnLinux) {
    // C: is the test directory, so the Windows view of a directory below it
    // is shorter than its Linux path.
    const string a(240, 'a');
    const string element = dir.file(a);
    // Makes sure that the element really exceeds the 255 characters of a path buffer, however
    // short the test directory's path is.
    ASSERT_GT(element.size(), 255u);
    // The first 255 characters name another directory, which gets an app.ini of its own: a search
    // with the cut element would find that one.
    const string cut = element.substr(0, 255);
    dir.mkdir(a);
    dir.write(a + "/app.ini", "");
    std::filesystem::create_directories(cut);
    dir.write(cut.substr(dir.path().size() + 1) + "/app.ini", "");
    setenv("VXRT_TEST_PATH", element.c_str(), 1);
    // Seen from C: the path has 3 + 240 + 8 = 251 characters and fits, although the element itself
    // does not.
    EXPECT_EQ("C:\\" + a + "\\app.ini", search("app"));

    // Under Z: the Windows view is the longer one: 261 characters here.
    seam_drive_map("");
    // cut has 255 characters, so the added component is five letters long.
    const string deeper = element + "/" + string(255 - cut.size() + 2 + 3, 'b');
    std::filesystem::create_directories(deeper);
    std::ofstream(deeper + "/app.ini");
    // p2 follows the element that does not fit: it must be passed over without ending the search.
    setenv("VXRT_TEST_PATH", (deeper + ":" + dir.file("p2")).c_str(), 1);
    dir.write("p2/app.ini", "");
    EXPECT_EQ(vxtest::windows_path(dir.file("p2/app.ini")), search("app"));
    map_drives("");
}
#endif

TEST_F(Search, AListThatFillsTheBufferLosesItsLastElement) {
    // The list is read into 8 KiB (8191 characters): the element that
    // reaches that end may have lost its tail, and cut it might name another
    // directory.  Empty elements fill the list up to p2.
    dir.write("p2/app.ini", "");
    const string p2 = dir.file("p2");
    // Separators pad the list to an exact length: with a p2 of 20 characters, 8170 of them make
    // 8190 in all.
    setenv("VXRT_TEST_PATH", (string(8190 - p2.size(), sep[0]) + p2).c_str(), 1);
    EXPECT_EQ(on_c("C:\\p2\\app.ini"), search("app"));  // 8190 characters: all there
    // Here p2 ends exactly at character 8191 and "/x" is lost. p2 has an app.ini, so using the cut
    // element would show up as a find.
    setenv("VXRT_TEST_PATH", (string(8191 - p2.size(), sep[0]) + p2 + "/x").c_str(), 1);
    EXPECT_EQ("", search("app"));  // cut, p2/x would have been p2
}

TEST_F(Search, EmptyElementsAndUnsetVariables) {
    dir.write("p2/app.ini", "");
    char out[256];
    // An unset variable and a null name both mean an empty list: the search ends after Home and
    // the program directory without an error.
    EXPECT_EQ(0, VXFileSearch(out, "app", "ini", "VXRT_TEST_UNSET"));
    EXPECT_EQ(0, VXFileSearch(out, "app", "ini", nullptr));
    // Empty elements before and after p2 are skipped and do not end the list.
    setenv("VXRT_TEST_PATH", (sep + sep + dir.file("p2") + sep).c_str(), 1);
    EXPECT_EQ(on_c("C:\\p2\\app.ini"), search("app"));
}

}  // namespace
