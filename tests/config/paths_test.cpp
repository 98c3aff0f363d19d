/*
 * Exercises the kernel's path calls against a small directory tree: composing file paths,
 * completing and checking directories, translating paths for the host, keeping the data directory
 * list and asking for a disk. Expected paths are mostly written as C: paths and passed through
 * on_c, so one table serves wherever the test directory lies. Tests under __unix__ compare drive
 * letters directly, because there a drive map ties C: to the test directory and D: to a directory
 * in it. The calls read the global vx_start settings and the current directory, so a test sets
 * these before it calls. Failures are checked by code, and in places by the recorded message too.
 */
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "config/files_fixture.h"
#include "platform/ui.h"

using std::string;

namespace {

// The tree the tables rely on: Home and Data serve as home and data directory, x is an ordinary
// directory and d backs drive D:. Removing or adding a name here changes which cases end in -1028.
class Paths : public FilesTest {
protected:
    // The base set-up runs first, so that the tree, the map and the settings are laid over its
    // state.
    void SetUp() override {
        FilesTest::SetUp();
        // The dot is deliberate: a.b\cfg must still gain .ini, since only a dot in the last
        // component counts as an extension.
        dir.mkdir("Home/a.b");
        dir.mkdir("x");
        dir.mkdir("Data");
        dir.mkdir("d");
        map_drives("D=d");
        set(vx_start.home_dir, on_c("C:\\Home"));
        set(vx_start.data_dir, on_c("C:\\Data"));
    }

    // Returns the composed path even when the call fails, because the tables check both the path
    // and the code. The X fill keeps an unwritten buffer from passing for an empty path.
    string make(const char *dir_arg, const char *name, const char *ext, int32_t *result = nullptr) {
        char out[256];
        memset(out, 'X', sizeof out);
        int32_t r = VXFileMakePath(out, dir_arg, name, ext);
        if (result) *result = r;
        return out;
    }
};

// One call and its outcome. A null dir, name or ext is passed on as null, which the tables keep
// apart from an empty string.
struct MakeCase {
    const char *dir;
    const char *name;
    const char *ext;
    const char *out;
    // 0 for success, -1027 for a drive that is not there, -1028 for a directory that does not
    // exist. The file itself need not exist.
    int32_t result;
};

// The extension is added only to a name without a dot: cfg becomes cfg.ini, cfg.txt stays, and
// cfg. loses its dot and gains nothing. An extension that starts with ! replaces the name's own,
// so cfg.txt with !log gives cfg.log. A name that starts with ! or $ ignores the dir argument and
// goes to the home or data directory.
const MakeCase make_cases[] = {
    {nullptr, "cfg", "ini", "C:\\Home\\cfg.ini", 0},
    {nullptr, "cfg.txt", "ini", "C:\\Home\\cfg.txt", 0},
    {nullptr, "cfg.", "ini", "C:\\Home\\cfg", 0},
    {nullptr, "..\\cfg", "ini", "C:\\cfg.ini", 0},
    {nullptr, "  cfg", "ini", "C:\\Home\\cfg.ini", 0},
    {"", "cfg", "ini", "C:\\Home\\cfg.ini", 0},
    {"C:\\x", "cfg", "ini", "C:\\x\\cfg.ini", 0},
    {"C:/x/", "cfg", "ini", "C:\\x\\cfg.ini", 0},
    {"C:\\x", "!cfg", "ini", "C:\\Home\\cfg.ini", 0},
    {"C:\\x", "!\\cfg", "ini", "C:\\Home\\cfg.ini", 0},
    {"C:\\x", "$cfg", "ini", "C:\\Data\\cfg.ini", 0},
    {nullptr, "$\\cfg", "ini", "C:\\Data\\cfg.ini", 0},
    {nullptr, "a.b\\cfg", "ini", "C:\\Home\\a.b\\cfg.ini", 0},
    {nullptr, "A.B\\cfg", "ini", "C:\\Home\\A.B\\cfg.ini", 0},
    {nullptr, "C:\\x\\cfg", "ini", "C:\\x\\cfg.ini", 0},
    // extensions
    {nullptr, "cfg.txt", "!log", "C:\\Home\\cfg.log", 0},
    {nullptr, "cfg.txt", "!.log", "C:\\Home\\cfg.log", 0},
    {nullptr, "cfg.txt", "!", "C:\\Home\\cfg.", 0},
    {nullptr, "cfg", "!log", "C:\\Home\\cfg.log", 0},
    {nullptr, "cfg", ".ini", "C:\\Home\\cfg.ini", 0},
    {nullptr, "cfg", "", "C:\\Home\\cfg", 0},
    {nullptr, "cfg", nullptr, "C:\\Home\\cfg", 0},
    {nullptr, "cfg.a.b", "ini", "C:\\Home\\cfg.a.b", 0},
    // directory-only names
    {nullptr, "", "ini", "C:\\Home", 0},
    {nullptr, nullptr, "ini", "C:\\Home", 0},
    {nullptr, ".", "ini", "C:\\Home", 0},
    {nullptr, "..", "ini", "C:\\", 0},
    {nullptr, ".....", "ini", "C:\\Home\\", 0},
    // devices
    {nullptr, "LPT1:", "ini", "LPT1:", 0},
    {"C:\\x", "  NUL:", "ini", "NUL:", 0},
    // failures still compose the path
    {nullptr, "sub\\cfg", "ini", "C:\\Home\\sub\\cfg.ini", -1028},
    {nullptr, "Q:\\cfg", "ini", "Q:\\cfg.ini", -1027},
    {nullptr, "\\\\srv\\share\\cfg", "ini", "\\\\srv\\share\\cfg.ini", -1028},
    {"C:\\Home\\a.b\\..\\nothing", "cfg", "ini", "C:\\Home\\nothing\\cfg.ini", -1028},
};

// Inputs and expected paths both go through on_c, so a difference can come only from the composing
// itself.
TEST_F(Paths, MakePathComposesWithWindowsRules) {
    for (const MakeCase &c : make_cases) {
        SCOPED_TRACE(string(c.name ? c.name : "(null)") + " in " + (c.dir ? c.dir : "(null)"));
        int32_t result;
        // These strings stay alive for the whole iteration, because the call below takes pointers
        // into them. For a null argument the string is unused and null is passed.
        const string dir_arg = c.dir ? on_c(c.dir) : "";
        const string name = c.name ? on_c(c.name) : "";
        // make stores the code while this comparison is evaluated, so result is set before the
        // next check reads it.
        EXPECT_EQ(on_c(c.out), make(c.dir ? dir_arg.c_str() : nullptr,
                                    c.name ? name.c_str() : nullptr, c.ext, &result));
        EXPECT_EQ(c.result, result);
    }
}

#if defined(__unix__)
// Names rooted on the current drive and names on other drives: the drive
// map makes C: the test directory and D: its "d".
const MakeCase drive_map_make_cases[] = {
    {nullptr, "\\x\\cfg", "ini", "C:\\x\\cfg.ini", 0},
    {nullptr, "/x/cfg", "ini", "C:\\x\\cfg.ini", 0},
    {nullptr, "D:cfg", "ini", "D:\\cfg.ini", 0},
    {nullptr, "C:cfg", "ini", "C:\\cfg.ini", 0},
    {nullptr, "\\none\\cfg", "ini", "C:\\none\\cfg.ini", -1028},
};

// No on_c here: the drive letters are the subject. A rooted name takes the current drive, so
// \x\cfg becomes C:\x\cfg.ini, and D:cfg goes to D: without passing through the home directory.
TEST_F(Paths, MakePathResolvesRootedAndOtherDrivesNamesOnLinux) {
    for (const MakeCase &c : drive_map_make_cases) {
        SCOPED_TRACE(c.name);
        int32_t result;
        EXPECT_EQ(c.out, make(c.dir, c.name, c.ext, &result));
        EXPECT_EQ(c.result, result);
    }
}
#endif

// The report names the composed directory, C:\Home\sub, without the file name, and the empty
// second record shows that one failure gives one report.
TEST_F(Paths, MakePathRaisesOnceWithTheDirectory) {
    int32_t result;
    make(nullptr, "sub\\cfg", "ini", &result);
    EXPECT_EQ(-1028, result);
    EXPECT_EQ("> Invalid directory (" + on_c("C:\\Home\\sub") + ")", recorded(0));
    EXPECT_EQ("", recorded(1));
}

// Without a home directory, plain names start at the current directory. From x, the name y\cfg
// goes down to C:\x\y and ..\cfg climbs to the root of C:.
TEST_F(Paths, EmptyHomeResolvesAgainstTheCurrentDirectory) {
    set(vx_start.home_dir, "");
    dir.mkdir("x/y");
    // The relative name works because the test starts out in the test directory.
    ASSERT_EQ(0, chdir("x"));
    EXPECT_EQ(on_c("C:\\x\\cfg.ini"), make(nullptr, "cfg", "ini"));
    EXPECT_EQ(on_c("C:\\x\\y\\cfg.ini"), make(nullptr, "y\\cfg", "ini"));
    EXPECT_EQ(on_c("C:\\cfg.ini"), make(nullptr, "..\\cfg", "ini"));
}

#if defined(__unix__)
// The current directory is x, yet the result is C:\cfg.ini: a rooted name takes only the drive
// from the current directory, not its path.
TEST_F(Paths, RootedNameResolvesOnTheCurrentDriveOnLinux) {
    set(vx_start.home_dir, "");
    dir.mkdir("x");
    ASSERT_EQ(0, chdir("x"));
    EXPECT_EQ("C:\\cfg.ini", make(nullptr, "\\cfg", "ini"));
}

// The current directory d/sub is D:\sub, and D:cfg follows it. It lies below C: as well, but C:cfg
// still goes to the root of C:.
TEST_F(Paths, DriveRelativeNameUsesThatDrivesCurrentDirectoryOnLinux) {
    dir.mkdir("d/sub");
    ASSERT_EQ(0, chdir("d/sub"));
    EXPECT_EQ("D:\\sub\\cfg.ini", make(nullptr, "D:cfg", "ini"));
    EXPECT_EQ("C:\\cfg.ini", make(nullptr, "C:cfg", "ini"));
}
#endif

// Three spellings of one file, a host directory as the dir argument, a name relative to the
// current directory and a full host path as the name, must all compose to the same text.
TEST_F(Paths, LinuxPathsWorkWithTheDefaultMap) {
    seam_drive_map("");
    string linux_dir = dir.file("x");
    string seen = vxtest::windows_path(linux_dir);
    char home[256];
    vx_copy(home, (dir.path() + "/Home/").c_str());
    // VXDirCheck rewrites its buffer in place: the trailing slash goes and the host path turns
    // into the form that windows_path gives.
    ASSERT_EQ(0, VXDirCheck(home, 0));
    EXPECT_EQ(vxtest::windows_path(dir.file("Home")), home);
    set(vx_start.home_dir, "");
    EXPECT_EQ(seen + "\\cfg.ini", make(linux_dir.c_str(), "cfg", "ini"));
    EXPECT_EQ(seen + "\\cfg.ini", make(nullptr, "./x/cfg", "ini"));
    EXPECT_EQ(seen + "\\cfg.ini", make(nullptr, (linux_dir + "/cfg").c_str(), "ini"));
}

#if defined(__unix__)
// The way back, from a kernel path to the host's. Components found on the disk take the disk's
// case, later.ini does not exist and stays as written, and new\.. cancels out although there is no
// new.
TEST_F(Paths, PathToSystemGivesTheLinuxPath) {
    // C: is the test directory (see FilesTest); D: a directory in it.
    map_drives("D=d");
    dir.mkdir("d/Data");
    dir.write("d/Data/App.ini", "");
    struct Case {
        const char *path;
        std::string expected;  // "" for a failure
        int32_t code;
    } cases[] = {
        {"D:\\data\\app.INI", dir.file("d/Data/App.ini"), 0},  // the disk's own case
        {"D:\\Data\\new\\..\\later.ini", dir.file("d/Data/later.ini"), 0},
        {"C:\\", dir.path(), 0},
        {"sub/x", dir.file("sub/x"), 0},  // against the current directory (C:)
        {"Q:\\x", "", -1027},
        {"", "", -1028},
        {"$", "", -1028},  // the data directories, no path
    };
    for (const Case &c : cases) {
        // The old text must be gone after a failure as well: the failing cases expect an empty
        // string, not "untouched".
        char out[256] = "untouched";
        EXPECT_EQ(c.code, VXPathToSystem(c.path, out, sizeof out)) << c.path;
        EXPECT_EQ(c.expected, out) << c.path;
        if (c.code) {
            EXPECT_EQ(c.code, last_code()) << c.path;
        }
    }
    // Room for seven characters and the NUL. The directory exists, so the failure comes from the
    // size alone, and a path that does not fit gives an empty string instead of a cut one.
    char small[8];
    EXPECT_EQ(-1028, VXPathToSystem("D:\\Data", small, sizeof small));
    EXPECT_STREQ("", small);
}
#endif

// The system's own path of a kernel path: each component that exists in the
// case it has on the disk, the rest as written.
TEST_F(Paths, PathToSystemGivesTheDisksCase) {
    dir.mkdir("Data/Sub");
    dir.write("Data/Sub/App.ini", "");
#if defined(_WIN32)
    auto host = [&](const string &name) { return dir.windows(name); };
#else
    // Gives the expected path in the host's own form, so that the table below serves both
    // platforms.
    auto host = [&](const string &name) { return dir.file(name); };
#endif
    // In the second case DATA and sub take the case of Data and Sub, new/.. cancels out, and
    // LATER.ini keeps its capitals because no such file exists.
    const struct {
        string path, expected;  // "" for a failure
        int32_t code;
    } cases[] = {
        {on_c("C:\\data\\SUB\\app.INI"), host("Data/Sub/App.ini"), 0},
        {on_c("c:/DATA/new/../sub/LATER.ini"), host("Data/Sub/LATER.ini"), 0},
        {on_c("C:\\data\\Missing\\APP.ini"), host("Data/Missing/APP.ini"), 0},
        {"Q:\\x", "", -1027},
    };
    for (const auto &c : cases) {
        char out[256] = "untouched";
        EXPECT_EQ(c.code, VXPathToSystem(c.path.c_str(), out, sizeof out)) << c.path;
        EXPECT_EQ(c.expected, out) << c.path;
        // One buffer for the path and the result.
        char same[256];
        // Copies the NUL too. With input and output in one array, the call must not overwrite any
        // part of the path that it still has to read.
        memcpy(same, c.path.c_str(), c.path.size() + 1);
        EXPECT_EQ(c.code, VXPathToSystem(same, same, sizeof same)) << c.path;
        EXPECT_EQ(c.expected, same) << c.path;
    }
}

// A path buffer of 256 bytes holds 255 characters and the NUL. Longer input is cut to fit, and the
// code still depends on the directory alone.
TEST_F(Paths, ComponentsAreCutTo254AndPathsTo255) {
    int32_t result;
    // A long relative directory: its first component is cut; it is not a
    // directory, and nothing more fits behind it.
    string long_dir(300, 'a');
    EXPECT_EQ(string(254, 'a') + "\\", make(long_dir.c_str(), "cfg", "ini", &result));
    EXPECT_EQ(-1028, result);

    string name = "C:\\" + string(300, 'b') + ".txt";
    string out = make(nullptr, name.c_str(), "ini", &result);
    EXPECT_EQ("C:\\" + string(252, 'b'), out);
    EXPECT_EQ(0, result);

    // C:\ and 251 characters leave room for the dot of the extension only.
    out = make("C:\\", string(251, 'c').c_str(), "ini", &result);
    EXPECT_EQ(255u, out.size());
    EXPECT_EQ("C:\\" + string(251, 'c') + ".", out);
}

// Checks only the bounds, not the composed text or the code. A name added to the list needs no
// expected result.
TEST_F(Paths, BadNamesStayInsideTheBuffer) {
    const string bad[] = {string(1000, 'a'),
                          "C:\\" + string(300, 'x') + "\\" + string(300, 'y'),
                          string(300, '.'),
                          string(300, '\\'),
                          string(300, ':'),
                          string(300, '/') + "x",
                          "$",
                          "!",
                          "\x01\x02\x7f" + string(400, '\x1f'),
                          "\\\\" + string(400, 's') + "\\" + string(400, 't')};
    for (const string &name : bad) {
        SCOPED_TRACE(name.substr(0, 20));
        char buf[300];
        // The marker fills all 300 bytes. The call may use the first 256, so the 44 behind them
        // must still hold 0x5a afterwards.
        memset(buf, 0x5a, sizeof buf);
        VXFileMakePath(buf, nullptr, name.c_str(), "ini");
        EXPECT_LT(strlen(buf), 256u);
        for (size_t i = 256; i < sizeof buf; ++i) ASSERT_EQ(0x5a, buf[i]);
    }
}

// With a single data directory $ expands to it. With two there is no single answer, so the path
// keeps the $, and even $\sub passes with 0 although neither directory has a sub.
TEST_F(Paths, DollarNamesFollowTheDataDirectories) {
    EXPECT_EQ(on_c("C:\\Data\\cfg.ini"), make(nullptr, "$cfg", "ini"));
    dir.mkdir("Data2");
    ASSERT_EQ(0, VXDataDirAdd(on_c("C:\\Data2").c_str()));
    // The second directory moves the list into vx_datadirs, and the setting itself becomes the
    // marker "$".
    EXPECT_STREQ("$", vx_start.data_dir);
    int32_t result;
    EXPECT_EQ("$\\cfg.ini", make(nullptr, "$cfg", "ini", &result));
    EXPECT_EQ(0, result);
    EXPECT_EQ("$\\sub\\cfg.ini", make(nullptr, "$sub\\cfg", "ini", &result));
    EXPECT_EQ(0, result);
}

// A single directory lives in vx_start.data_dir alone and the count stays 0. Adding a second one
// enters both into the list, so the count goes from 0 straight to 2.
TEST_F(Paths, DataDirListGrowsFromTheSetting) {
    set(vx_start.data_dir, "");
    // Surrounding blanks and the trailing backslash are removed before the directory is stored.
    ASSERT_EQ(0, VXDataDirAdd((" " + on_c("C:\\Data\\") + " ").c_str()));
    EXPECT_EQ(on_c("C:\\Data"), vx_start.data_dir);
    EXPECT_EQ(0, vx_datadirs.count);

    // The first directory keeps its full length (203 characters) when the
    // list starts.
    const string q(202 - on_c("C:").size(), 'q');
    // The length of on_c("C:") is subtracted in q because it can differ: with 2 characters q has
    // 200, and 2 + 1 + 200 makes 203.
    string deep = on_c("C:\\" + q);
    ASSERT_EQ(203u, deep.size());
    dir.mkdir(q);
    set(vx_start.data_dir, deep);
    dir.mkdir("second");
    ASSERT_EQ(0, VXDataDirAdd(on_c("C:\\second").c_str()));
    ASSERT_EQ(2, vx_datadirs.count);
    EXPECT_EQ(deep, vx_datadirs.entry[0]);
    EXPECT_EQ(on_c("C:\\second"), vx_datadirs.entry[1]);
    EXPECT_STREQ("$", vx_start.data_dir);

    // Duplicates (any case) are dropped, and so is a seventeenth directory.
    EXPECT_EQ(0, VXDataDirAdd(on_c("c:\\SECOND").c_str()));
    EXPECT_EQ(2, vx_datadirs.count);
    // Directories 3 to 16 join the two already there and fill the list, so dd16 ends up in entry
    // 15.
    for (int i = 3; i <= 16; ++i) {
        dir.mkdir("dd" + std::to_string(i));
        ASSERT_EQ(0, VXDataDirAdd(on_c("C:\\dd" + std::to_string(i)).c_str()));
    }
    ASSERT_EQ(16, vx_datadirs.count);
    dir.mkdir("dd17");
    // A full list still answers 0, so a caller cannot tell from the code that dd17 was dropped.
    // Only the count shows it.
    EXPECT_EQ(0, VXDataDirAdd(on_c("C:\\dd17").c_str()));
    EXPECT_EQ(16, vx_datadirs.count);
    EXPECT_EQ(on_c("C:\\dd16"), vx_datadirs.entry[15]);

    // A directory that fails the check is not added.
    EXPECT_EQ(-1028, VXDataDirAdd(on_c("C:\\missing").c_str()));
    vx_datadir_release();
    EXPECT_EQ(0, vx_datadirs.count);
    EXPECT_EQ(nullptr, vx_datadirs.entry[0]);
}

// C:\Data is set already, so adding x would start the list. When the memory for it fails, nothing
// may be half done: no entry is counted, and the setting still holds C:\Data instead of "$".
TEST_F(Paths, DataDirAddReportsOutOfMemory) {
    seam_fail(SEAM_HEAP, 1);
    EXPECT_EQ(-1001, VXDataDirAdd(on_c("C:\\x").c_str()));
    EXPECT_EQ(0, vx_datadirs.count);
    EXPECT_EQ(on_c("C:\\Data"), vx_start.data_dir);
}

// path is the buffer's text before the call and after its text behind it. Both go through on_c.
struct DirCheckCase {
    const char *path;
    // Nonzero asks for a missing directory to be made.
    int32_t create;
    const char *after;
    // As in MakeCase, with -1029 added for a directory that could not be made.
    int32_t result;
};

// An empty or blank path completes to the current directory, here C:\. Only the last level is
// created: C:\made works, while C:\no\made gives -1029 because C:\no is missing. A plain file
// gives -1028 when checked and -1029 when it should be created. A missing drive gives -1027 either
// way, and a $ name is refused with or without create.
const DirCheckCase dir_check_cases[] = {
    {"  C:\\x\\  ", 0, "C:\\x", 0},
    {"C:/x/", 0, "C:\\x", 0},
    {"C:\\", 0, "C:\\", 0},
    {"", 0, "C:\\", 0},
    {"   ", 0, "C:\\", 0},
    {"Home\\A.B", 0, "C:\\Home\\A.B", 0},
    {"C:\\missing", 0, "C:\\missing", -1028},
    {"Q:\\x", 0, "Q:\\x", -1027},
    {"$x", 0, "$x", -1028},
    {" $x", 1, "$x", -1028},
    {"C:\\made", 1, "C:\\made", 0},
    {"C:\\no\\made", 1, "C:\\no\\made", -1029},
    {"C:\\file", 0, "C:\\file", -1028},
    {"C:\\file", 1, "C:\\file", -1029},
    {"Q:\\x", 1, "Q:\\x", -1027},
};

TEST_F(Paths, DirCheckCompletesChecksAndCreates) {
    // The two C:\file cases need a plain file of that name.
    dir.write("file", "");
    for (const DirCheckCase &c : dir_check_cases) {
        SCOPED_TRACE(c.path);
        // The call completes the path in place, so each case gets a fresh buffer of full path
        // size.
        char path[256];
        vx_copy(path, on_c(c.path).c_str());
        EXPECT_EQ(c.result, VXDirCheck(path, c.create));
        EXPECT_EQ(on_c(c.after), path);
    }
    EXPECT_TRUE(dir.exists("made"));
}

#if defined(__unix__)
// The completed path is longer than the input, which is why the buffer has the full 256 bytes.
TEST_F(Paths, DirCheckTakesARootedNameOnTheCurrentDriveOnLinux) {
    char path[256] = "\\";
    EXPECT_EQ(0, VXDirCheck(path, 0));
    EXPECT_STREQ("C:\\", path);
}
#endif

// The message shows the completed path, with the trailing backslash already gone.
TEST_F(Paths, DirCheckReportsOnceWithThePath) {
    char path[256];
    vx_copy(path, on_c("C:\\missing\\").c_str());
    EXPECT_EQ(-1028, VXDirCheck(path, 0));
    EXPECT_EQ("> Invalid directory (" + on_c("C:\\missing") + ")", recorded(0));
    EXPECT_EQ("", recorded(1));
}

// With quiet directories a missing one passes and leaves no message. Without file system checks
// even a create request passes and makes nothing.
TEST_F(Paths, DirCheckOptions) {
    char path[256] = "C:\\missing";
    vx_start.options = VXSTART_QUIET_DIRS;
    EXPECT_EQ(0, VXDirCheck(path, 0));
    EXPECT_EQ("", recorded(0));
    // Assigned, not added, so that each option is tested alone.
    vx_start.options = VXSTART_NO_FS_CHECKS;
    EXPECT_EQ(0, VXDirCheck(path, 1));
    EXPECT_FALSE(dir.exists("missing"));
    EXPECT_EQ(0, VXDirValidate("C:\\missing", 0));
}

// A nonzero second argument lets the configured directories pass unchecked. With 0 they are looked
// up like any other.
TEST_F(Paths, DirValidateSkipsTheKnownDirectories) {
    set(vx_start.home_dir, on_c("C:\\gone0"));
    set(vx_start.prog_dir, on_c("C:\\gone1"));
    set(vx_start.temp_dir, on_c("C:\\gone2"));
    set(vx_start.data_dir, on_c("C:\\gone3"));
    // The gone directories do not exist, so a 0 can come only from the comparison with the
    // settings, which ignores case, as c:\GONE0 shows.
    for (const char *known : {"", "c:\\GONE0", "C:\\gone1", "C:\\gone2", "C:\\gone3"}) {
        EXPECT_EQ(0, VXDirValidate(on_c(known).c_str(), 1)) << known;
        EXPECT_NE(0, VXDirValidate(on_c(known).c_str(), 0)) << known;
    }
    // Passes even with 0 as the second argument, though there is no such directory: a path below $
    // is not looked up.
    EXPECT_EQ(0, VXDirValidate("$\\x", 0));
    dir.write("file", "");
    EXPECT_EQ(-1028, VXDirValidate(on_c("C:\\file").c_str(), 1));
    EXPECT_EQ(-1027, VXDirValidate("Q:\\", 1));
    EXPECT_EQ(0, VXDirValidate(on_c("C:\\x").c_str(), 1));
    // Without a home directory nothing counts as known.
    set(vx_start.home_dir, "");
    // gone1 is still the program directory and passed above. Clearing the home directory alone
    // makes it fail.
    EXPECT_EQ(-1028, VXDirValidate(on_c("C:\\gone1").c_str(), 1));
}

// Completes a path without asking whether it exists: C:\x\y is accepted although x has no y. The
// end pointer, where one is given, is set to the terminating NUL.
TEST_F(Paths, FullPath) {
    char out[256];
    char *end = nullptr;
    EXPECT_EQ(0, VXFullPath(out, "", &end));
    EXPECT_EQ(on_c("C:\\"), out);
    EXPECT_EQ(out + strlen(out), end);
    EXPECT_EQ(0, VXFullPath(out, "x\\..\\x\\.\\y", &end));
    EXPECT_EQ(on_c("C:\\x\\y"), out);
    EXPECT_EQ(out + strlen(out), end);

    // 255 characters fit, 256 do not.
    string fits = on_c("C:\\" + string(254 - on_c("C:").size(), 'a'));
    // With n characters for on_c("C:"), the sum is n + 1 + (254 - n) = 255, whatever n is.
    ASSERT_EQ(255u, fits.size());
    EXPECT_EQ(0, VXFullPath(out, fits.c_str(), nullptr));
    EXPECT_EQ(fits, out);
    string too_long = fits + "a";
    // The message carries all 256 characters, while the buffer stays at 255 and the NUL.
    EXPECT_EQ(-1028, VXFullPath(out, too_long.c_str(), &end));
    EXPECT_EQ("> Invalid directory (" + too_long + ")", recorded(0));
    EXPECT_EQ(255u, strlen(out));
}

// One prompt with its surroundings. A result of 1 means try again; 0 means give up, or that no box
// was shown.
struct PromptCase {
    // Drive letter, directory and, after the colon, the kind of drive.
    const char *drive_spec;
    const char *path;
    uint32_t ui;
    uint32_t options;
    int answer;  // queued for the box; 0: none
    int32_t result;
    const char *text;  // null: no box
};

// A box needs a removable or cdrom drive in the map, a user interface, prompts not switched off
// and a path of the form E:\. Each of the last six rows breaks one of these and expects no box. A
// bare root reads "Cannot access", a longer path "Cannot find". In the fourth row the box appears
// without a queued answer, which counts as giving up.
const PromptCase prompt_cases[] = {
    {"E=e:removable", "E:\\cfg.ini", 1, 0, PLAT_ID_RETRY, 1,
     "Cannot find E:\\cfg.ini\nPlease insert the correct disk"},
    {"E=e:cdrom", "E:\\", 1, 0, PLAT_ID_RETRY, 1,
     "Cannot access E:\\\nPlease insert the correct disk"},
    {"E=e:cdrom", "E:\\x", 1, 0, PLAT_ID_CANCEL, 0,
     "Cannot find E:\\x\nPlease insert the correct disk"},
    {"E=e:cdrom", "E:\\x", 1, 0, 0, 0, "Cannot find E:\\x\nPlease insert the correct disk"},
    {"E=e", "E:\\x", 1, 0, 0, 0, nullptr},
    {"E=e:cdrom", "E:\\x", 0, 0, 0, 0, nullptr},
    {"E=e:cdrom", "E:\\x", 1, VXSTART_NO_DISK_PROMPT, 0, 0, nullptr},
    {"E=e:cdrom", "E:x", 1, 0, 0, 0, nullptr},
    {"E=e:cdrom", "\\\\s\\x", 1, 0, 0, 0, nullptr},
    {"E=e:cdrom", "Q:\\x", 1, 0, 0, 0, nullptr},
};

TEST_F(Paths, DiskPromptAsksOnlyForRemovableDrives) {
    set(vx_start.home_dir, "");
    vx_copy(vx_start.title, "Demo 1.0");
    for (const PromptCase &c : prompt_cases) {
        SCOPED_TRACE(string(c.drive_spec) + " " + c.path);
        map_drives(c.drive_spec);
        vx_ui_available = c.ui;
        vx_start.options = c.options;
        // The counter runs on from case to case, so each case compares with its own starting
        // value.
        uint32_t before = seam_last_message_box()->shown;
        // Queued before the call, because the box is answered while VXDiskPrompt is still running.
        if (c.answer) seam_answer_message_box(c.answer);
        EXPECT_EQ(c.result, VXDiskPrompt(c.path));
        const SeamMessageBox *box = seam_last_message_box();
        if (c.text) {
            EXPECT_EQ(before + 1, box->shown);
            EXPECT_STREQ(c.text, box->text);
            EXPECT_STREQ("Demo 1.0", box->caption);
            EXPECT_EQ(PLAT_MB_RETRYCANCEL | PLAT_MB_ICONWARNING | PLAT_MB_TASKMODAL, box->style);
        } else {
            EXPECT_EQ(before, box->shown);
        }
    }
}

TEST_F(Paths, DirCheckRetriesOnTheDiskPrompt) {
    map_drives("E=e:removable");
    vx_ui_available = 1;
    seam_answer_message_box(PLAT_ID_RETRY);
    seam_answer_message_box(PLAT_ID_CANCEL);
    char path[256] = "E:\\";
    EXPECT_EQ(-1028, VXDirCheck(path, 0));
    EXPECT_EQ(2u, seam_last_message_box()->shown);
    EXPECT_STREQ("Cannot access E:\\\nPlease insert the correct disk",
                 seam_last_message_box()->text);
}

}  // namespace
