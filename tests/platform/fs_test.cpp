/*
 * Calls the plat_ file functions with Windows-style paths and compares their results with what is
 * really on the disk. On Unix a drive map ties C: and D: to a fresh temporary directory, so what
 * is done through the layer can be checked from the host side through dir. On Windows the same
 * functions run against the system's own rules, and both fixtures go through one table of sharing
 * cases. The seam_ calls set state that outlives a single call, such as the drive map, planned
 * failures and disk space, so a test uses up what it plans or puts it back. Tests that change
 * limits, descriptors or signals of the process do so in a child.
 */
#include "platform/fs.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#if defined(__unix__)
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/drives.h"
#endif
#include "platform/seam.h"
#include "platform/ui.h"
#include "support/no_windows.h"
#include "support/support.h"

using std::string;

namespace {

// Short names keep each table row to a few columns; RW and SRW are the two bits together.
const uint32_t R = PLAT_ACCESS_READ, W = PLAT_ACCESS_WRITE, RW = R | W;
const uint32_t SR = PLAT_SHARE_READ, SW = PLAT_SHARE_WRITE, SRW = SR | SW;

// Two opens of one file, the second made while the first is still held. shared tells whether the
// second is granted.
struct ShareCase {
    uint32_t access1, share1, access2, share2;
    bool shared;
};

// Each open must share what the other one accesses, so the test runs both ways. In {W, SR, R, SR}
// the first allows the reader, but the second does not allow the writer, and it is refused. With
// SRW as the second share the same pair is granted.
const ShareCase share_cases[] = {
    {R, SR, R, SR, true},   {R, SR, W, SRW, false},   {R, SRW, W, SRW, true},
    {RW, 0, R, SRW, false}, {W, SR, R, SR, false},    {W, SR, R, SRW, true},
    {R, 0, R, SR, false},   {W, SW, W, SW, true},     {W, SW, R, SRW, false},
    {R, SRW, R, 0, false},  {RW, SRW, RW, SRW, true}, {R, SR, RW, SRW, false},
};

#if defined(__unix__)
// The Linux layer: the drive map over the Linux file system, sharing kept by
// the layer itself, descriptors as handles.

// C: is a fresh directory, D: its subdirectory d; the current directory is C:\sub.
class LinuxFs : public ::testing::Test {
protected:
    // The host side of C:. Files are prepared and inspected through it without going through the
    // layer.
    vxtest::TempDir dir;

    // D: lies inside C:, so a file in d has a name on both drives. The current directory belongs
    // to the process and outlives a test, which is why each set-up chooses it anew.
    void SetUp() override {
        dir.mkdir("sub");
        dir.mkdir("d");
        seam_drive_map(("C=" + dir.path() + ";D=" + dir.file("d")).c_str());
        ASSERT_EQ(0, chdir(dir.file("sub").c_str()));
    }

    // Returns the buffer even when resolving fails, so a test can see that a failure leaves it
    // empty. The 256 bytes hold 255 characters and the terminator.
    static string full(const char *path, int *kind = nullptr) {
        char out[256];
        int k = plat_full_path(path, out, sizeof out);
        if (kind) *kind = k;
        return out;
    }

    // Inside the fixture this name hides the host's open, so tests that want the host call write
    // ::open. The handle is the caller's to close.
    static int open(const char *path, uint32_t access, uint32_t share, VXFile *file,
                    PlatDisposition disposition = PLAT_OPEN_EXISTING) {
        return plat_file_open(path, access, share, disposition, 0, file);
    }

    // Reads in pieces of 64 bytes until a read gives no bytes, which is the end of the file. A
    // failed read ends the loop as well and returns the text so far. A failed open returns a
    // marker text, which then shows up in the failed comparison.
    static string read_all(const char *path) {
        VXFile file;
        if (open(path, R, SRW, &file) != PLAT_FS_OK) return "(not opened)";
        string text;
        char buf[64];
        uint32_t n;
        while (plat_file_read(file, buf, sizeof buf, &n) == PLAT_FS_OK && n) text.append(buf, n);
        plat_file_close(file);
        return text;
    }
};

// Goes through a map read from the environment, then through the one that holds when the variable
// is absent.
TEST_F(LinuxFs, DriveMapFromTheVariable) {
    // An entry is a letter, a directory and perhaps a type after a colon. The lower-case d, the
    // closing slash and the type in either case are accepted, while the relative directory of G
    // and the empty one of Z give no drive.
    setenv("VXRT_DRIVES",
           "C=/srv/app;d=/mnt/data/;E=/media/cd:CDROM;F=/f:removable;G=rel;1=/x;Z=", 1);
    // Null makes the layer take its map from the variable, so this call has to follow setenv, and
    // again unsetenv below.
    seam_drive_map(nullptr);
    // A share root and a null root are answered like a drive that is not there.
    const struct {
        const char *root;
        int type;
    } types[] = {{"C:\\", PLAT_DRIVE_FIXED},      {"D:\\", PLAT_DRIVE_FIXED},
                 {"e:\\", PLAT_DRIVE_CDROM},      {"F:\\", PLAT_DRIVE_REMOVABLE},
                 {"G:\\", PLAT_DRIVE_NO_ROOT},    {"Z:\\", PLAT_DRIVE_NO_ROOT},
                 {"\\\\s\\", PLAT_DRIVE_NO_ROOT}, {nullptr, PLAT_DRIVE_NO_ROOT}};
    for (const auto &t : types)
        EXPECT_EQ(t.type, plat_drive_type(t.root)) << (t.root ? t.root : "null");

    char out[256];
    // The doubled slash becomes one backslash. The mapped directory itself, asked for next,
    // becomes the root with its backslash.
    ASSERT_EQ(PLAT_FS_OK, plat_path_from_host("/srv/app/x//y", out, sizeof out));
    EXPECT_STREQ("C:\\x\\y", out);
    ASSERT_EQ(PLAT_FS_OK, plat_path_from_host("/mnt/data", out, sizeof out));
    EXPECT_STREQ("D:\\", out);
    // "/srv/apple" begins with the text of "/srv/app" but is not below it: a match has to end at a
    // whole component. Z: is emptied by the map, so no other drive covers the path, and the buffer
    // is cleared.
    EXPECT_EQ(PLAT_FS_INVALID_DRIVE, plat_path_from_host("/srv/apple", out, sizeof out));
    EXPECT_STREQ("", out);
    int kind;
    full("Z:\\etc", &kind);
    EXPECT_EQ(PLAT_FS_OK, kind);  // resolving needs no drive
    uint32_t attributes;
    EXPECT_EQ(PLAT_FS_INVALID_DRIVE, plat_file_attributes("Z:\\etc", &attributes));
    // With no variable only Z: of these two is there. This also keeps the map above from reaching
    // later tests.
    unsetenv("VXRT_DRIVES");
    seam_drive_map(nullptr);
    EXPECT_EQ(PLAT_DRIVE_FIXED, plat_drive_type("Z:\\"));
    EXPECT_EQ(PLAT_DRIVE_NO_ROOT, plat_drive_type("C:\\"));
}

// d/x lies under C: and under D:, and the longer directory wins, giving D:\x and not C:\d\x. Z: is
// not named in the fixture's map, yet it covers the rest of the host from its root.
TEST_F(LinuxFs, TheLongestMappedDirectoryNamesAHostPath) {
    char out[256];
    ASSERT_EQ(PLAT_FS_OK, plat_path_from_host(dir.file("sub/x").c_str(), out, sizeof out));
    EXPECT_STREQ("C:\\sub\\x", out);
    ASSERT_EQ(PLAT_FS_OK, plat_path_from_host(dir.file("d/x").c_str(), out, sizeof out));
    EXPECT_STREQ("D:\\x", out);
    ASSERT_EQ(PLAT_FS_OK, plat_path_from_host("/usr", out, sizeof out));
    EXPECT_STREQ("Z:\\usr", out);
}

TEST_F(LinuxFs, HostPathsThatDoNotFitFail) {
    // C: is the test directory, so a name of n characters under it is
    // "C:\" and n characters in the Windows view.
    const struct {
        // The room needed is 3 for "C:\", the name, and 1 for the terminator. 3 + 252 + 1 = 256
        // just fits and 253 does not; with 5 bytes a name of 1 fits and one of 2 does not. The
        // bare root needs 4, so 3 is too small.
        size_t name, size;
        int kind;
    } cases[] = {{252, 256, PLAT_FS_OK},   {253, 256, PLAT_FS_TOO_LONG}, {1, 5, PLAT_FS_OK},
                 {2, 5, PLAT_FS_TOO_LONG}, {0, 3, PLAT_FS_TOO_LONG},     {0, 0, PLAT_FS_TOO_LONG}};
    for (const auto &c : cases) {
        string name(c.name, 'n');
        // The first text is no prefix of the expected path, so a buffer that was never written
        // fails the check below.
        char out[256] = "untouched";
        int kind = plat_path_from_host((dir.path() + "/" + name).c_str(), out, c.size);
        EXPECT_EQ(c.kind, kind) << c.name << " in " << c.size;
        // With a size of 0 there is no room even for a terminator, so the contents say nothing.
        if (c.size == 0) continue;
        // What fits stays in out, for messages.
        string whole = "C:\\" + name;
        EXPECT_EQ(0, whole.compare(0, strlen(out), out)) << out;
        // The terminator has to lie within the size that was passed, not just within the array.
        EXPECT_LT(strlen(out), c.size);
    }
}

TEST_F(LinuxFs, ACurrentDirectoryThatDoesNotFitIsNoBase) {
    // Five components of 250 characters: more than any Windows path the
    // layer resolves.
    string deep = dir.path();
    // Each component stays below the usual 255 characters for one name. Only the sum is too long:
    // 5 times 251 is 1255, on top of the test directory.
    for (int i = 0; i < 5; ++i) {
        deep += "/" + string(250, static_cast<char>('a' + i));
        ASSERT_EQ(0, ::mkdir(deep.c_str(), 0700));
    }
    // The host accepts this directory, so the failures below come from the layer's own limit.
    ASSERT_EQ(0, chdir(deep.c_str()));
    int kind;
    EXPECT_EQ("", full("x", &kind));
    EXPECT_EQ(PLAT_FS_TOO_LONG, kind);
    EXPECT_EQ("", full("C:x", &kind));  // not the root of C: in its place
    EXPECT_EQ(PLAT_FS_TOO_LONG, kind);
    EXPECT_EQ("D:\\x", full("D:x", &kind));  // another drive has its root
    // A path with a drive and a root does not need the current directory, so it still resolves.
    EXPECT_EQ("C:\\x", full("C:\\x", &kind));
}

// An input and the result expected while the current directory is C:\sub.
struct FullCase {
    const char *path;
    const char *full;
};

// Surplus ".." stops at the root, which for a share is \\srv\share. The last component loses all
// its closing dots and spaces, so "cfg. ." becomes cfg. In the middle only a single closing dot
// goes: "a." becomes a, but "a.." and "..." stay, and so does the space in "b \". Device names
// drop the directory and the colon and come out in upper case.
const FullCase full_cases[] = {
    {"C:\\a\\b", "C:\\a\\b"},
    {"c:/a//b", "C:\\a\\b"},
    {"C:\\a\\..\\..\\..\\b", "C:\\b"},
    {"C:\\a\\.\\b\\", "C:\\a\\b\\"},
    {"C:\\a\\.", "C:\\a"},
    {"C:\\a\\..", "C:\\"},
    {"C:\\", "C:\\"},
    {"C:", "C:\\sub"},
    {"C:x", "C:\\sub\\x"},
    {"D:x", "D:\\x"},
    {"D:", "D:\\"},
    {"Q:x", "Q:\\x"},
    {"x\\y", "C:\\sub\\x\\y"},
    {".", "C:\\sub"},
    {"..", "C:\\"},
    {"..\\..\\..\\x", "C:\\x"},
    {"\\x", "C:\\x"},
    {"/x/", "C:\\x\\"},
    {"\\\\srv\\share\\a\\..\\..\\b", "\\\\srv\\share\\b"},
    {"//srv/share", "\\\\srv\\share"},
    {"cfg.", "C:\\sub\\cfg"},
    {"cfg. .", "C:\\sub\\cfg"},
    {"a.\\b", "C:\\sub\\a\\b"},
    {"a..\\b", "C:\\sub\\a..\\b"},
    {"C:\\a\\...\\b", "C:\\a\\...\\b"},
    {"C:\\a\\....", "C:\\a\\"},
    {"C:\\a\\b \\", "C:\\a\\b \\"},
    {"nul", "\\\\.\\NUL"},
    {"CON:", "\\\\.\\CON"},
};

// "C:x" starts from C:\sub, because that is the current directory of C:. D: and Q: have none and
// start from their roots. Q: is in no map and still resolves, as only the opening of a file needs
// the drive.
TEST_F(LinuxFs, FullPathFollowsWindowsRules) {
    for (const FullCase &c : full_cases) {
        int kind;
        EXPECT_EQ(c.full, full(c.path, &kind)) << c.path;
        EXPECT_EQ(PLAT_FS_OK, kind) << c.path;
    }
}

// The limit holds for the resolved path and not for the input, and every failure here leaves an
// empty result.
TEST_F(LinuxFs, FullPathLimits) {
    int kind;
    EXPECT_EQ("", full("", &kind));
    EXPECT_EQ(PLAT_FS_INVALID_NAME, kind);
    EXPECT_EQ("", full(nullptr, &kind));
    EXPECT_EQ(PLAT_FS_INVALID_NAME, kind);
    // 3 + 252 characters and the terminator fill the 256 bytes exactly; one more "a" is too long.
    string fits = "C:\\" + string(252, 'a');
    EXPECT_EQ(fits, full(fits.c_str(), &kind));
    EXPECT_EQ(PLAT_FS_OK, kind);
    EXPECT_EQ("", full((fits + "a").c_str(), &kind));
    EXPECT_EQ(PLAT_FS_TOO_LONG, kind);
    // Long on the way, short at the end.
    string back = "C:\\" + string(600, 'b') + "\\..\\c";
    EXPECT_EQ("C:\\c", full(back.c_str(), &kind));
    EXPECT_EQ(PLAT_FS_OK, kind);
    // The buffer in place of the input.
    char inout[256] = "x\\..\\y";
    // The result, 8 characters, is longer than the input of 6. The input must therefore be
    // finished with before the output is written over it.
    EXPECT_EQ(PLAT_FS_OK, plat_full_path(inout, inout, sizeof inout));
    EXPECT_STREQ("C:\\sub\\y", inout);
}

TEST_F(LinuxFs, CurrentDirectoryIsSeenThroughTheMap) {
    // A closing dot is dropped from a name that is passed in, as in the table above. Here the name
    // comes from the host, where the dot is part of it, and dropping it would name another
    // directory.
    dir.mkdir("sub/end.");
    ASSERT_EQ(0, chdir("end."));
    EXPECT_EQ("C:\\sub\\end.", full("."));
    // With an empty map C: is gone, and the directory takes the name that the support helper works
    // out for its host path.
    seam_drive_map("");
    EXPECT_EQ(vxtest::windows_path(dir.file("sub/end.")), full("."));
    // Taking Z: away as well leaves no drive for the current directory, so a relative path has
    // nothing to start from.
    seam_drive_map("Z=");
    int kind;
    full("x", &kind);
    EXPECT_EQ(PLAT_FS_PATH_NOT_FOUND, kind);
}

// An exact name wins over one that differs in case, and this holds for the directories on the way
// as well as for the file.
TEST_F(LinuxFs, NamesMatchWithoutRegardToCase) {
    dir.mkdir("Data/Deep");
    dir.write("Data/Deep/Report.ini", "report");
    // Both spellings exist side by side, which needs a host file system that tells case apart.
    dir.write("two", "lower");
    dir.write("TWO", "upper");
    dir.write("ab", "ab");
    dir.write("AB", "AB");
    EXPECT_EQ("report", read_all("C:\\DATA\\deep\\REPORT.INI"));
    EXPECT_EQ("report", read_all("c:/data/DEEP/report.ini"));
    EXPECT_EQ("lower", read_all("C:\\two"));
    EXPECT_EQ("upper", read_all("C:\\TWO"));
    // "AB" and "ab" both match. "A" is 0x41 and "a" is 0x61, so "AB" comes first, whatever order
    // the directory lists them in.
    EXPECT_EQ("AB", read_all("C:\\Ab"));  // no exact name: the first in byte order

    // A new file takes the directory as found and the name as given.
    VXFile file;
    ASSERT_EQ(PLAT_FS_OK, open("C:\\data\\NEW.txt", W, 0, &file, PLAT_CREATE_NEW));
    plat_file_close(file);
    EXPECT_TRUE(dir.exists("Data/NEW.txt"));
    // A name that differs only in case counts as existing. Otherwise two files would stand for one
    // Windows name.
    EXPECT_EQ(PLAT_FS_EXISTS, open("C:\\DATA\\new.TXT", W, 0, &file, PLAT_CREATE_NEW));
}

// An open that may create finds the file of another case first, as the
// opens that only read do; a link to nothing is followed and its target made.
TEST_F(LinuxFs, CreatingOpensFindTheNameOfAnotherCase) {
    const PlatDisposition creating[] = {PLAT_OPEN_ALWAYS, PLAT_CREATE_ALWAYS};
    for (PlatDisposition disposition : creating) {
        // The second round starts from the same contents, since the first has changed the file.
        dir.write("Log.txt", "older");
        VXFile file;
        // Looking only for the exact name would create LOG.TXT beside the file that was meant.
        ASSERT_EQ(PLAT_FS_OK, open("C:\\LOG.TXT", W, SR, &file, disposition));
        ASSERT_EQ(PLAT_FS_OK, plat_file_write(file, "new", 3));
        plat_file_close(file);
        EXPECT_FALSE(dir.exists("LOG.TXT")) << disposition;
        // Opening keeps the contents and writes from the start, so "new" over "older" gives
        // "newer". Creating empties the file first and leaves "new".
        EXPECT_EQ(disposition == PLAT_OPEN_ALWAYS ? "newer" : "new", dir.read("Log.txt"));
    }
    ASSERT_EQ(0, symlink("target", dir.file("link").c_str()));
    VXFile file;
    ASSERT_EQ(PLAT_FS_OK, open("C:\\link", W, SR, &file, PLAT_OPEN_ALWAYS));
    plat_file_close(file);
    EXPECT_TRUE(dir.exists("target"));
}

// What the open saw of a file stays the answer for its handle while it is
// the thread's newest open; then the file is asked again.
TEST_F(LinuxFs, TheTypeAtTheOpenIsWhatTheOpenSaw) {
    dir.write("grows", "12345");
    dir.write("other", "1");
    VXFile file, other;
    ASSERT_EQ(PLAT_FS_OK, open("C:\\grows", R, SRW, &file));
    // The file grows through a host descriptor, so the layer gets no notice of it.
    const int appender = ::open(dir.file("grows").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(appender, 0);
    ASSERT_EQ(3, write(appender, "678", 3));
    close(appender);
    uint64_t size = 0;
    // 5 is the size remembered from the open, while the plain query two lines on asks the file and
    // gets 5 + 3 = 8.
    EXPECT_EQ(PLAT_FILE_DISK, plat_file_type_at_open(file, &size));
    EXPECT_EQ(5u, size);
    EXPECT_EQ(PLAT_FILE_DISK, plat_file_type(file, &size));
    EXPECT_EQ(8u, size);
    // This open takes the place of the remembered one, so the same question about the first file
    // now gives 8.
    ASSERT_EQ(PLAT_FS_OK, open("C:\\other", R, SRW, &other));
    EXPECT_EQ(PLAT_FILE_DISK, plat_file_type_at_open(file, &size));
    EXPECT_EQ(8u, size);
    EXPECT_EQ(PLAT_FILE_DISK, plat_file_type_at_open(other, &size));
    EXPECT_EQ(1u, size);
    plat_file_close(other);
    plat_file_close(file);

    // A descriptor the layer did not open is asked.
    const int fd = ::open(dir.file("grows").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(PLAT_FILE_DISK, plat_file_type_at_open(fd, &size));
    EXPECT_EQ(8u, size);
    close(fd);
}

// An open that has to fail, and the kind of failure it reports.
struct FailCase {
    const char *path;
    uint32_t access;
    PlatDisposition disposition;
    int kind;
};

// A missing last component is "not found", but a missing directory before it, or a file in its
// place, is "path not found". A directory cannot be opened as a file and is denied. A question
// mark, a control character and a colon after the drive make the name itself invalid, and such a
// name is reported as that, not as missing.
const FailCase fail_cases[] = {
    {"C:\\missing", R, PLAT_OPEN_EXISTING, PLAT_FS_NOT_FOUND},
    {"C:\\missing", RW, PLAT_OPEN_EXISTING, PLAT_FS_NOT_FOUND},
    {"C:\\none\\x", R, PLAT_OPEN_EXISTING, PLAT_FS_PATH_NOT_FOUND},
    {"C:\\none\\x", W, PLAT_CREATE_ALWAYS, PLAT_FS_PATH_NOT_FOUND},
    {"C:\\file\\x", R, PLAT_OPEN_EXISTING, PLAT_FS_PATH_NOT_FOUND},
    {"Q:\\x", R, PLAT_OPEN_EXISTING, PLAT_FS_INVALID_DRIVE},
    {"C:\\sub", R, PLAT_OPEN_EXISTING, PLAT_FS_ACCESS_DENIED},
    {"C:\\sub", W, PLAT_OPEN_ALWAYS, PLAT_FS_ACCESS_DENIED},
    {"C:\\bad?name", R, PLAT_OPEN_EXISTING, PLAT_FS_INVALID_NAME},
    {"C:\\bad\x01name", W, PLAT_CREATE_NEW, PLAT_FS_INVALID_NAME},
    {"C:\\a:b", R, PLAT_OPEN_EXISTING, PLAT_FS_INVALID_NAME},
    {":::", R, PLAT_OPEN_EXISTING, PLAT_FS_INVALID_NAME},
    {"C:\\file", W, PLAT_CREATE_NEW, PLAT_FS_EXISTS},
    {"\\\\srv\\share\\x", R, PLAT_OPEN_EXISTING, PLAT_FS_PATH_NOT_FOUND},
    {"\\\\.\\PRN", R, PLAT_OPEN_EXISTING, PLAT_FS_PATH_NOT_FOUND},
};

TEST_F(LinuxFs, OpenFailuresHaveWindowsKinds) {
    dir.write("file", "x");
    for (const FailCase &c : fail_cases) {
        // 0 is a possible descriptor, so the check below shows that a failed open stores the
        // invalid handle itself.
        VXFile file = 0;
        EXPECT_EQ(c.kind, open(c.path, c.access, SRW, &file, c.disposition)) << c.path;
        EXPECT_EQ(VXFILE_INVALID, file) << c.path;
    }
    // Creating a file must not create the directories that lead to it.
    EXPECT_FALSE(dir.exists("none"));
}

// These opens share nothing, so each handle is closed before the file is opened again.
TEST_F(LinuxFs, Dispositions) {
    VXFile file;
    ASSERT_EQ(PLAT_FS_OK, open("C:\\f", RW, 0, &file, PLAT_OPEN_ALWAYS));
    ASSERT_EQ(PLAT_FS_OK, plat_file_write(file, "hello", 5));
    plat_file_close(file);
    // The file exists now, and the same disposition that created it keeps its contents.
    ASSERT_EQ(PLAT_FS_OK, open("C:\\f", W, 0, &file, PLAT_OPEN_ALWAYS));
    plat_file_close(file);
    EXPECT_EQ("hello", dir.read("f"));
    ASSERT_EQ(PLAT_FS_OK, open("C:\\f", W, 0, &file, PLAT_CREATE_ALWAYS));
    plat_file_close(file);
    EXPECT_EQ("", dir.read("f"));
    // Read access is enough to create a file.
    ASSERT_EQ(PLAT_FS_OK, open("C:\\g", R, 0, &file, PLAT_CREATE_NEW));
    plat_file_close(file);
    EXPECT_TRUE(dir.exists("g"));
}

TEST_F(LinuxFs, ReadWriteSeek) {
    VXFile file;
    ASSERT_EQ(PLAT_FS_OK, open("C:\\f", RW, 0, &file, PLAT_CREATE_NEW));
    ASSERT_EQ(PLAT_FS_OK, plat_file_write(file, "hello", 5));
    uint64_t at = 0;
    // The new position comes back through the last argument: 5 at the end, then 5 - 2 = 3. The
    // argument may be null, as in the third seek.
    ASSERT_EQ(PLAT_FS_OK, plat_file_seek(file, 0, PLAT_SEEK_END, &at));
    EXPECT_EQ(5u, at);
    ASSERT_EQ(PLAT_FS_OK, plat_file_seek(file, -2, PLAT_SEEK_CUR, &at));
    EXPECT_EQ(3u, at);
    ASSERT_EQ(PLAT_FS_OK, plat_file_seek(file, 1, PLAT_SEEK_SET, nullptr));
    char buf[16];
    uint32_t n = 0;
    // The buffer takes 16 bytes but only 4 are left after position 1. A short read is a success,
    // and the count tells how much came.
    ASSERT_EQ(PLAT_FS_OK, plat_file_read(file, buf, sizeof buf, &n));
    EXPECT_EQ("ello", string(buf, n));
    // At the end of the file a read still succeeds and gives 0 bytes. Loops that read a whole file
    // depend on this.
    ASSERT_EQ(PLAT_FS_OK, plat_file_read(file, buf, sizeof buf, &n));
    EXPECT_EQ(0u, n);
    // A position before the start is refused, and so is 7, which is not an origin the layer knows.
    EXPECT_NE(PLAT_FS_OK, plat_file_seek(file, -10, PLAT_SEEK_SET, nullptr));
    EXPECT_NE(PLAT_FS_OK, plat_file_seek(file, 0, 7, nullptr));

    // The plan is set before the seek, which goes through untouched because only a read uses it
    // up.
    seam_fail(SEAM_READ, 1);
    ASSERT_EQ(PLAT_FS_OK, plat_file_seek(file, 0, PLAT_SEEK_SET, nullptr));
    EXPECT_NE(PLAT_FS_OK, plat_file_read(file, buf, sizeof buf, &n));
    EXPECT_EQ(0u, n);
    // The planned failure has not moved the position, so this read gives all 5 bytes.
    EXPECT_EQ(PLAT_FS_OK, plat_file_read(file, buf, sizeof buf, &n));
    EXPECT_EQ(5u, n);
    seam_fail(SEAM_WRITE, 1);
    EXPECT_NE(PLAT_FS_OK, plat_file_write(file, "x", 1));
    // The last read left the position at 5, so the mark lands behind "hello".
    EXPECT_EQ(PLAT_FS_OK, plat_file_write(file, "!", 1));
    plat_file_close(file);
    EXPECT_EQ("hello!", dir.read("f"));

    // For an open the plan also carries the kind of failure to report.
    seam_fail(SEAM_OPEN, 1, PLAT_FS_SHARING_VIOLATION);
    EXPECT_EQ(PLAT_FS_SHARING_VIOLATION, open("C:\\f", R, SRW, &file));
    EXPECT_EQ(PLAT_FS_OK, open("C:\\f", R, SRW, &file));
    plat_file_close(file);
    EXPECT_NE(PLAT_FS_OK, plat_file_read(VXFILE_INVALID, buf, 1, &n));
}

// A planned failure: the request after `good` successes fails, once, and
// arming the next plan tells whether the last one was reached.
TEST_F(LinuxFs, PlannedFailuresComeOnceAfterTheGoodRequests) {
    VXFile file;
    ASSERT_EQ(PLAT_FS_OK, open("C:\\f", RW, 0, &file, PLAT_CREATE_ALWAYS));
    plat_file_close(file);
    // One sort of request and the way to plan its failure. Both are plain function pointers, so
    // the lambdas below cannot capture anything.
    struct Kind {
        const char *name;
        int (*arm)(int good);
        bool (*request)();  // true when it succeeds
    };
    const Kind kinds[] = {
        {"heap", [](int good) { return seam_fail_after(SEAM_HEAP, good); },
         [] {
             void *p = plat_heap_alloc(8);
             plat_heap_free(p);
             return p != nullptr;
         }},
        {"open", [](int good) { return seam_fail_after(SEAM_OPEN, good, PLAT_FS_TOO_MANY_FILES); },
         [] {
             VXFile f;
             int kind = open("C:\\f", R, SRW, &f);
             // This runs after a failed open too, with the invalid handle.
             plat_file_close(f);
             // A failure of another kind would not be the planned one, so it is reported here and
             // not taken for it.
             EXPECT_TRUE(kind == PLAT_FS_OK || kind == PLAT_FS_TOO_MANY_FILES) << kind;
             return kind == PLAT_FS_OK;
         }},
        {"write", [](int good) { return seam_fail_after(SEAM_WRITE, good); },
         [] {
             VXFile f;
             // The open is checked on its own, so that a false result can only come from the
             // write.
             EXPECT_EQ(PLAT_FS_OK, open("C:\\f", W, 0, &f, PLAT_OPEN_ALWAYS));
             bool written = plat_file_write(f, "x", 1) == PLAT_FS_OK;
             plat_file_close(f);
             return written;
         }},
    };
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.name);
        // -1 says that no plan was waiting. Two requests pass, the third fails, and the fourth
        // passes because the plan is spent.
        EXPECT_EQ(-1, kind.arm(2));
        EXPECT_TRUE(kind.request());
        EXPECT_TRUE(kind.request());
        EXPECT_FALSE(kind.request());
        EXPECT_TRUE(kind.request());
        EXPECT_EQ(-1, kind.arm(5));  // the last plan was reached
        EXPECT_TRUE(kind.request());
        // Five successes were planned and one was used, so 4 are left. Arming with -1 calls the
        // plan off, and the next request succeeds.
        EXPECT_EQ(4, kind.arm(-1));  // this one was not
        EXPECT_TRUE(kind.request());
    }
}

TEST_F(LinuxFs, AFullDiskKeepsWhatFitsAndTheEndCanBeMovedBack) {
    VXFile file;
    ASSERT_EQ(PLAT_FS_OK, open("C:\\f", RW, 0, &file, PLAT_CREATE_ALWAYS));
    // Of the 8 bytes the first write takes 6. The second has room for 2, stores "se" and reports a
    // full disk; the third stores nothing.
    seam_disk_space(8);
    EXPECT_EQ(PLAT_FS_OK, plat_file_write(file, "first ", 6));
    EXPECT_EQ(PLAT_FS_DISK_FULL, plat_file_write(file, "second", 6));
    EXPECT_EQ(PLAT_FS_DISK_FULL, plat_file_write(file, "third", 5));
    EXPECT_EQ("first se", dir.read("f"));
    // The limit is lifted before the file is cut and written again.
    seam_disk_space(-1);

    uint64_t at = 0;
    // The end is set at the current position, so the seek has to come first. It cuts off the "se"
    // of the broken write.
    ASSERT_EQ(PLAT_FS_OK, plat_file_seek(file, 6, PLAT_SEEK_SET, nullptr));
    EXPECT_EQ(PLAT_FS_OK, plat_file_set_end(file));
    EXPECT_EQ("first ", dir.read("f"));
    ASSERT_EQ(PLAT_FS_OK, plat_file_seek(file, 0, PLAT_SEEK_END, &at));
    EXPECT_EQ(6u, at);
    // The seek to the end has put the position at 6, so this text follows "first ".
    EXPECT_EQ(PLAT_FS_OK, plat_file_write(file, "end", 3));
    plat_file_close(file);
    EXPECT_EQ("first end", dir.read("f"));
    EXPECT_NE(PLAT_FS_OK, plat_file_set_end(VXFILE_INVALID));
}

// Each pair is tried within this process and from a child while the first handle is held, and both
// must give the same answer.
TEST_F(LinuxFs, SharingHoldsWithinAndBetweenProcesses) {
    dir.write("s", "data");
    for (const ShareCase &c : share_cases) {
        SCOPED_TRACE(std::to_string(c.access1) + "/" + std::to_string(c.share1) + " then " +
                     std::to_string(c.access2) + "/" + std::to_string(c.share2));
        int expected = c.shared ? PLAT_FS_OK : PLAT_FS_SHARING_VIOLATION;
        VXFile first, second;
        ASSERT_EQ(PLAT_FS_OK, open("C:\\s", c.access1, c.share1, &first));
        EXPECT_EQ(expected, open("C:\\s", c.access2, c.share2, &second));
        // Closed before the child tries, so that the child meets only the first handle.
        plat_file_close(second);
        EXPECT_IN_CHILD([&] {
            VXFile other;
            EXPECT_EQ(expected, open("C:\\s", c.access2, c.share2, &other));
        });
        plat_file_close(first);
        // With the first handle gone the second open is alone and must succeed. A claim left
        // behind by a refused attempt would show here.
        ASSERT_EQ(PLAT_FS_OK, open("C:\\s", c.access2, c.share2, &second));
        plat_file_close(second);
    }
}

// PLAT_CREATE_ALWAYS empties the file, so the sharing has to be settled before anything is cut.
TEST_F(LinuxFs, RefusedOpenLeavesTheFileAlone) {
    dir.write("s", "data");
    VXFile first, second;
    ASSERT_EQ(PLAT_FS_OK, open("C:\\s", R, 0, &first));
    EXPECT_EQ(PLAT_FS_SHARING_VIOLATION, open("C:\\s", W, SRW, &second, PLAT_CREATE_ALWAYS));
    EXPECT_EQ("data", dir.read("s"));
    plat_file_close(first);
}

// Both opens share nothing, which would refuse the second one on a disk file. The name works with
// a colon and in lower case as well.
TEST_F(LinuxFs, DevicesAreNotShared) {
    VXFile first, second;
    ASSERT_EQ(PLAT_FS_OK, open("NUL", RW, 0, &first));
    ASSERT_EQ(PLAT_FS_OK, open("nul:", W, 0, &second, PLAT_CREATE_ALWAYS));
    EXPECT_EQ(PLAT_FS_OK, plat_file_write(second, "x", 1));
    plat_file_close(first);
    plat_file_close(second);
}

TEST_F(LinuxFs, TooManyOpenFiles) {
    dir.write("many", "");
    // The limit applies to the whole process, so only the child lives with it.
    EXPECT_IN_CHILD([] {
        struct rlimit lim;
        ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &lim));
        // The descriptors that are already open count towards the 24, so the exact round that
        // fails is not fixed. 64 tries are more than enough to reach it.
        lim.rlim_cur = 24;
        ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &lim));
        int kind = PLAT_FS_OK;
        // The handles are kept open on purpose, since closing them would free the descriptors
        // again.
        for (int i = 0; i < 64 && kind == PLAT_FS_OK; ++i) {
            VXFile file;
            kind = open("C:\\many", R, SRW, &file);
        }
        EXPECT_EQ(PLAT_FS_TOO_MANY_FILES, kind);
    });
}

// Attributes follow links: a link to a directory or a read-only file gives
// theirs, a link to nothing is not found; a name with a trailing backslash is
// a directory or nothing.  The path walk has already looked at each of them
// without following links.
TEST_F(LinuxFs, AttributesFollowLinks) {
    dir.write("ro", "x");
    // Without any write permission the file shows up as read-only.
    chmod(dir.file("ro").c_str(), 0444);
    ASSERT_EQ(0, symlink("sub", dir.file("to_sub").c_str()));
    ASSERT_EQ(0, symlink("ro", dir.file("to_ro").c_str()));
    ASSERT_EQ(0, symlink("gone", dir.file("to_gone").c_str()));
    const struct {
        const char *path;
        int kind;
        uint32_t attributes;
    } cases[] = {
        {"C:\\to_sub", PLAT_FS_OK, PLAT_ATTR_DIRECTORY},
        {"C:\\to_sub\\", PLAT_FS_OK, PLAT_ATTR_DIRECTORY},
        {"C:\\to_ro", PLAT_FS_OK, PLAT_ATTR_READONLY},
        {"C:\\to_gone", PLAT_FS_NOT_FOUND, 0},
        {"C:\\ro\\", PLAT_FS_PATH_NOT_FOUND, 0},
        {"C:\\to_ro\\", PLAT_FS_PATH_NOT_FOUND, 0},
    };
    for (const auto &c : cases) {
        // 99 is none of the expected values, so the check shows that a failed query sets the
        // attributes to 0.
        uint32_t attributes = 99;
        EXPECT_EQ(c.kind, plat_file_attributes(c.path, &attributes)) << c.path;
        EXPECT_EQ(c.attributes, attributes) << c.path;
    }
}

// A trailing backslash is accepted on a directory and refused on a file. The steps after the table
// build on each other: the directory is made, filled, emptied and removed.
TEST_F(LinuxFs, AttributesAndDirectories) {
    dir.write("file", "x");
    dir.write("ro", "x");
    chmod(dir.file("ro").c_str(), 0444);
    const struct {
        const char *path;
        int kind;
        uint32_t attributes;
    } cases[] = {
        {"C:\\", PLAT_FS_OK, PLAT_ATTR_DIRECTORY},
        {"C:\\SUB\\", PLAT_FS_OK, PLAT_ATTR_DIRECTORY},
        {"C:\\file", PLAT_FS_OK, PLAT_ATTR_NORMAL},
        {"C:\\ro", PLAT_FS_OK, PLAT_ATTR_READONLY},
        {"C:\\file\\", PLAT_FS_PATH_NOT_FOUND, 0},
        {"C:\\missing", PLAT_FS_NOT_FOUND, 0},
        {"C:\\none\\x", PLAT_FS_PATH_NOT_FOUND, 0},
        {"Q:\\", PLAT_FS_INVALID_DRIVE, 0},
        {"", PLAT_FS_INVALID_NAME, 0},
    };
    for (const auto &c : cases) {
        uint32_t attributes = 99;
        EXPECT_EQ(c.kind, plat_file_attributes(c.path, &attributes)) << c.path;
        EXPECT_EQ(c.attributes, attributes) << c.path;
    }

    EXPECT_EQ(PLAT_FS_OK, plat_dir_create("C:\\new"));
    // The existing directory is found although the case differs.
    EXPECT_EQ(PLAT_FS_EXISTS, plat_dir_create("C:\\NEW"));
    EXPECT_EQ(PLAT_FS_PATH_NOT_FOUND, plat_dir_create("C:\\none\\new"));
    EXPECT_EQ(PLAT_FS_INVALID_DRIVE, plat_dir_create("Q:\\new"));
    // One file inside is enough to refuse the removal, and it is the file that is deleted next.
    dir.write("new/inside", "");
    EXPECT_EQ(PLAT_FS_DIR_NOT_EMPTY, plat_dir_remove("C:\\new"));
    // Deleting as a file does not work on a directory, whether or not it is empty.
    EXPECT_EQ(PLAT_FS_ACCESS_DENIED, plat_file_delete("C:\\new"));
    EXPECT_EQ(PLAT_FS_OK, plat_file_delete("C:\\NEW\\INSIDE"));
    EXPECT_EQ(PLAT_FS_NOT_FOUND, plat_file_delete("C:\\new\\inside"));
    EXPECT_EQ(PLAT_FS_OK, plat_dir_remove("C:\\new\\"));
    EXPECT_FALSE(dir.exists("new"));
    EXPECT_EQ(PLAT_FS_NOT_FOUND, plat_dir_remove("C:\\new"));
}

TEST_F(LinuxFs, StandardOutputIsAFile) {
    // Descriptor 1 is replaced for the whole process, so this happens in a child and leaves the
    // test program's own output alone.
    EXPECT_IN_CHILD([this] {
        int fd = ::open(dir.file("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        // dup2 returns the new descriptor, so 1 means that standard output now goes to the file.
        ASSERT_EQ(1, dup2(fd, 1));
        EXPECT_EQ(PLAT_FS_OK, plat_file_write(plat_file_stdout(), "line\r\n", 6));
    });
    EXPECT_EQ("line\r\n", dir.read("stdout"));
}

TEST_F(LinuxFs, WriteToAPipeWithoutReaderFails) {
    EXPECT_IN_CHILD([] {
        int ends[2];
        ASSERT_EQ(0, pipe(ends));
        // The reading end has to be closed before the write, or the byte would simply wait in the
        // pipe.
        close(ends[0]);
        EXPECT_EQ(PLAT_FS_FAILED, plat_file_write(ends[1], "x", 1));
        // The second write shows that the process has survived the first and that the failure
        // repeats.
        EXPECT_EQ(PLAT_FS_FAILED, plat_file_write(ends[1], "y", 1));
    });
}

// Opening a FIFO waits for nothing; reading it waits for its writers.
TEST_F(LinuxFs, OpeningNeverWaits) {
    // A plain blocking open of a FIFO waits until the other end is opened too, so each open below
    // would hang if the layer used one.
    ASSERT_EQ(0, mkfifo(dir.file("fifo").c_str(), 0600));
    EXPECT_IN_CHILD([] {
        VXFile file;
        ASSERT_EQ(PLAT_FS_OK, open("C:\\fifo", R, SRW, &file));
        EXPECT_EQ(PLAT_FILE_PIPE, plat_file_type(file, nullptr));
        char buf[8];
        // Starts at 1, so that the 0 below must have been written by the read.
        uint32_t done = 1;
        EXPECT_EQ(PLAT_FS_OK, plat_file_read(file, buf, sizeof buf, &done));
        EXPECT_EQ(0u, done);  // no writer: the end at once
        plat_file_close(file);

        // Without a reader a FIFO cannot be written; with one it can.
        VXFile writer;
        // The only reader was closed above, so this open has no partner. PLAT_OPEN_ALWAYS does not
        // help, as the FIFO already exists.
        EXPECT_EQ(PLAT_FS_FAILED, open("C:\\fifo", W, SRW, &writer, PLAT_OPEN_ALWAYS));
        EXPECT_EQ(VXFILE_INVALID, writer);
        // The order matters: the reader comes first, because a writer cannot be opened without
        // one.
        ASSERT_EQ(PLAT_FS_OK, open("C:\\fifo", R, SRW, &file));
        ASSERT_EQ(PLAT_FS_OK, open("C:\\fifo", W, SRW, &writer, PLAT_CREATE_ALWAYS));
        ASSERT_EQ(PLAT_FS_OK, plat_file_write(writer, "abc", 3));
        // The 3 bytes stay in the FIFO after its writer has closed, as long as the reader is open.
        plat_file_close(writer);
        ASSERT_EQ(PLAT_FS_OK, plat_file_read(file, buf, sizeof buf, &done));
        EXPECT_EQ(3u, done);
        plat_file_close(file);
    });
}

// A write to a pipe whose reader has gone fails and the process lives on:
// a FIFO opened here, a pipe the host made, and a pipe that took the number
// of a closed disk file.  The host's SIGPIPE disposition and the thread's
// signal mask stay as they were, and no SIGPIPE is left pending.
TEST_F(LinuxFs, WritesToAPipeWithoutReaderFailWithoutTheSignal) {
    ASSERT_EQ(0, mkfifo(dir.file("fifo").c_str(), 0600));
    dir.write("disk", "");
    EXPECT_IN_CHILD([] {
        // Writes to a pipe that has lost its reader and then checks the traces. No SIGPIPE may be
        // pending, blocked in this thread or given another action. With the default action a
        // delivered signal would have ended the child before these checks.
        const auto no_reader = [](VXFile writer) {
            EXPECT_EQ(PLAT_FS_FAILED, plat_file_write(writer, "abc", 3));
            sigset_t pending;
            sigpending(&pending);
            EXPECT_FALSE(sigismember(&pending, SIGPIPE));
            sigset_t mask;
            pthread_sigmask(SIG_SETMASK, nullptr, &mask);
            EXPECT_FALSE(sigismember(&mask, SIGPIPE));
            struct sigaction action;
            sigaction(SIGPIPE, nullptr, &action);
            EXPECT_EQ(SIG_DFL, action.sa_handler);
        };
        VXFile reader;
        ASSERT_EQ(PLAT_FS_OK, open("C:\\fifo", R, SRW, &reader));
        VXFile writer;
        ASSERT_EQ(PLAT_FS_OK, open("C:\\fifo", W, SRW, &writer, PLAT_OPEN_ALWAYS));
        // The reader is closed only now, since opening the writer needed it.
        plat_file_close(reader);
        no_reader(writer);
        plat_file_close(writer);

        int fds[2];
        ASSERT_EQ(0, pipe(fds));
        close(fds[0]);
        no_reader(fds[1]);
        close(fds[1]);

        VXFile disk;
        ASSERT_EQ(PLAT_FS_OK, open("C:\\disk", W, SRW, &disk, PLAT_OPEN_ALWAYS));
        // This write goes to a disk file and succeeds, which puts an ordinary write between the
        // pipes.
        ASSERT_EQ(PLAT_FS_OK, plat_file_write(disk, "abc", 3));
        plat_file_close(disk);
        ASSERT_EQ(0, pipe(fds));
        close(fds[0]);
        no_reader(fds[1]);
        close(fds[1]);
    });
}

TEST_F(LinuxFs, TypesAndSizesOfOpenHandles) {
    dir.write("ten", "0123456789");
    VXFile file;
    uint64_t size = 1;
    ASSERT_EQ(PLAT_FS_OK, open("C:\\ten", R, SRW, &file));
    EXPECT_EQ(PLAT_FILE_DISK, plat_file_type(file, &size));
    EXPECT_EQ(10u, size);
    plat_file_close(file);
    // A device has no size, and the 10 of the file before it is replaced by 0.
    ASSERT_EQ(PLAT_FS_OK, open("NUL", R, SRW, &file));
    EXPECT_EQ(PLAT_FILE_DEVICE, plat_file_type(file, &size));
    EXPECT_EQ(0u, size);
    plat_file_close(file);
    EXPECT_EQ(PLAT_FILE_UNKNOWN, plat_file_type(VXFILE_INVALID, &size));
    int ends[2];
    ASSERT_EQ(0, pipe(ends));
    // A pipe from the host works as a handle here, and the size may be left out by passing null.
    EXPECT_EQ(PLAT_FILE_PIPE, plat_file_type(ends[0], nullptr));
    close(ends[0]);
    close(ends[1]);

    // 2^32 + 5 bytes: a size cut to 32 bits would come out as 5. The file is sparse, so it needs
    // hardly any space on the disk, and where that is not possible the rest of the test is
    // skipped.
    if (!dir.sparse("big", (uint64_t{4} << 30) + 5)) GTEST_SKIP() << "no sparse files here";
    ASSERT_EQ(PLAT_FS_OK, open("C:\\big", R, SRW, &file));
    EXPECT_EQ(PLAT_FILE_DISK, plat_file_type(file, &size));
    EXPECT_EQ((uint64_t{4} << 30) + 5, size);
    plat_file_close(file);
}

#endif

#if defined(_WIN32)
// The Windows layer: Windows resolves the names and enforces the sharing
// itself.  The current directory is the test directory's "sub"; the
// documented examples hold as Windows resolves them.
class WindowsFs : public ::testing::Test {
protected:
    // The temporary directory, which keeps its real Windows path because no drive map stands in
    // between.
    vxtest::TempDir dir;
    string sub;    // the current directory
    string drive;  // its drive, "C:"

    // The temporary directory may be on any drive, so the drive is taken from the first two
    // characters of its path. Expected results are put together from sub and drive and never
    // written out.
    void SetUp() override {
        dir.mkdir("sub");
        sub = dir.windows("sub");
        drive = sub.substr(0, 2);
        ASSERT_EQ(0, _chdir(sub.c_str()));
    }

    // Takes a string, since many inputs are pieced together at run time. As in the other fixture,
    // the buffer is returned after a failure too.
    static string full(const string &path, int *kind = nullptr) {
        char out[256];
        int k = plat_full_path(path.c_str(), out, sizeof out);
        if (kind) *kind = k;
        return out;
    }

    // Closing the handle is left to the caller. Relative paths start from sub.
    static int open(const string &path, uint32_t access, uint32_t share, VXFile *file,
                    PlatDisposition disposition = PLAT_OPEN_EXISTING) {
        return plat_file_open(path.c_str(), access, share, disposition, 0, file);
    }
};

TEST_F(WindowsFs, FullPathsOfTheDocumentedExamples) {
    const string parent = dir.windows();
    const struct {
        string path, full;
    } cases[] = {
        {"C:\\Home\\cfg.ini", "C:\\Home\\cfg.ini"},
        {"c:/Home//cfg.ini", "C:\\Home\\cfg.ini"},
        {"..\\cfg", parent + "\\cfg"},
        {"\\x\\cfg", drive + "\\x\\cfg"},
        {"cfg. .", sub + "\\cfg"},
        {"a\\.\\b\\..\\c", sub + "\\a\\c"},
        {"\\\\srv\\share\\a\\..\\..\\b", "\\\\srv\\share\\b"},
        {"//srv/share", "\\\\srv\\share"},
        {"nul", "\\\\.\\nul"},
        {"C:\\a\\CON", "\\\\.\\CON"},
    };
    for (const auto &c : cases) {
        int kind;
        // Compared without regard to case, because the case of a device name follows the input
        // here and the system decides on the rest.
        EXPECT_STRCASEEQ(c.full.c_str(), full(c.path, &kind).c_str()) << c.path;
        EXPECT_EQ(PLAT_FS_OK, kind) << c.path;
    }
    int kind;
    EXPECT_EQ("", full("", &kind));
    EXPECT_EQ(PLAT_FS_INVALID_NAME, kind);
    // 3 + 253 characters and the terminator need 257 bytes, one more than the buffer has.
    EXPECT_EQ("", full("C:\\" + string(253, 'a'), &kind));
    EXPECT_EQ(PLAT_FS_TOO_LONG, kind);
}

TEST_F(WindowsFs, PathListsAreSplitAtSemicolons) {
    // Four elements, two of them empty: one between the two semicolons and one after the last.
    const char *list = "C:\\a;;Z:\\b c;";
    // Room for 7 characters, which is enough for "Z:\b c" with its 6 but not for "C:\longer" with
    // 9.
    char element[8];
    const struct {
        int usable;
        const char *element;
        bool last;
    } expected[] = {{1, "C:\\a", false}, {1, "", false}, {1, "Z:\\b c", false}, {1, "", true}};
    for (const auto &e : expected) {
        // The call moves the list on and sets it to null after the last element. An empty element
        // is therefore no sign of the end.
        ASSERT_NE(nullptr, list);
        EXPECT_EQ(e.usable, plat_path_list_next(&list, element, sizeof element));
        EXPECT_STREQ(e.element, element);
        EXPECT_EQ(e.last, list == nullptr);
    }
    const char *too_long = "C:\\longer;x";
    // An element that does not fit gives 0 and an empty text, but it is still stepped over, so a
    // caller can go on with "x".
    EXPECT_EQ(0, plat_path_list_next(&too_long, element, sizeof element));
    EXPECT_STREQ("", element);
    EXPECT_STREQ("x", too_long);
}

// Names are relative to sub. "..\sub" is that directory itself, so opening it as a file is denied.
TEST_F(WindowsFs, OpenFailuresHaveWindowsKinds) {
    dir.write("sub/file", "x");
    const struct {
        const char *path;
        uint32_t access;
        PlatDisposition disposition;
        int kind;
    } cases[] = {
        {"missing", R, PLAT_OPEN_EXISTING, PLAT_FS_NOT_FOUND},
        {"none\\x", R, PLAT_OPEN_EXISTING, PLAT_FS_PATH_NOT_FOUND},
        {"none\\x", W, PLAT_CREATE_ALWAYS, PLAT_FS_PATH_NOT_FOUND},
        {"..\\sub", R, PLAT_OPEN_EXISTING, PLAT_FS_ACCESS_DENIED},
        {"bad?name", R, PLAT_OPEN_EXISTING, PLAT_FS_INVALID_NAME},
        {"file", W, PLAT_CREATE_NEW, PLAT_FS_EXISTS},
    };
    for (const auto &c : cases) {
        VXFile file = 0;
        EXPECT_EQ(c.kind, open(c.path, c.access, SRW, &file, c.disposition)) << c.path;
        EXPECT_EQ(VXFILE_INVALID, file) << c.path;
    }
    EXPECT_FALSE(dir.exists("sub/none"));
}

TEST_F(WindowsFs, SharingIsWindowsOwn) {
    dir.write("sub/s", "data");
    // The rows are the ones the Linux layer has to satisfy, so both platforms answer alike.
    for (const ShareCase &c : share_cases) {
        SCOPED_TRACE(std::to_string(c.access1) + "/" + std::to_string(c.share1) + " then " +
                     std::to_string(c.access2) + "/" + std::to_string(c.share2));
        VXFile first, second;
        ASSERT_EQ(PLAT_FS_OK, open("s", c.access1, c.share1, &first));
        EXPECT_EQ(c.shared ? PLAT_FS_OK : PLAT_FS_SHARING_VIOLATION,
                  open("s", c.access2, c.share2, &second));
        // Runs for refused opens as well, and then gets the invalid handle.
        plat_file_close(second);
        plat_file_close(first);
    }
    // A refused open that would empty the file leaves it as it was.
    VXFile first, second;
    ASSERT_EQ(PLAT_FS_OK, open("s", R, 0, &first));
    EXPECT_EQ(PLAT_FS_SHARING_VIOLATION, open("s", W, SRW, &second, PLAT_CREATE_ALWAYS));
    plat_file_close(first);
    EXPECT_EQ("data", dir.read("sub/s"));
}

TEST_F(WindowsFs, ReadWriteSeekAndTheEnd) {
    VXFile file;
    ASSERT_EQ(PLAT_FS_OK, open("f", RW, 0, &file, PLAT_CREATE_NEW));
    ASSERT_EQ(PLAT_FS_OK, plat_file_write(file, "hello", 5));
    uint64_t at = 0, size = 0;
    // 5 - 2 = 3, so the read that follows gives the last two characters.
    ASSERT_EQ(PLAT_FS_OK, plat_file_seek(file, -2, PLAT_SEEK_END, &at));
    EXPECT_EQ(3u, at);
    char buf[8];
    uint32_t n = 0;
    ASSERT_EQ(PLAT_FS_OK, plat_file_read(file, buf, sizeof buf, &n));
    EXPECT_EQ("lo", string(buf, n));
    ASSERT_EQ(PLAT_FS_OK, plat_file_read(file, buf, sizeof buf, &n));
    EXPECT_EQ(0u, n);
    // Cutting at position 4 leaves "hell", and the size asked through the open handle already
    // shows it.
    ASSERT_EQ(PLAT_FS_OK, plat_file_seek(file, 4, PLAT_SEEK_SET, nullptr));
    ASSERT_EQ(PLAT_FS_OK, plat_file_set_end(file));
    EXPECT_EQ(PLAT_FILE_DISK, plat_file_type(file, &size));
    EXPECT_EQ(4u, size);
    plat_file_close(file);
    EXPECT_EQ("hell", dir.read("sub/f"));
    ASSERT_EQ(PLAT_FS_OK, open("nul", R, SRW, &file));
    EXPECT_EQ(PLAT_FILE_DEVICE, plat_file_type(file, &size));
    plat_file_close(file);
}

TEST_F(WindowsFs, AttributesDirectoriesAndDrives) {
    uint32_t attributes = 0;
    ASSERT_EQ(PLAT_FS_OK, plat_dir_create("made"));
    EXPECT_EQ(PLAT_FS_EXISTS, plat_dir_create("made"));
    ASSERT_EQ(PLAT_FS_OK, plat_file_attributes("made", &attributes));
    EXPECT_EQ(PLAT_ATTR_DIRECTORY, attributes);
    // The directory cannot be removed while it holds this file, and can be once the file is
    // deleted.
    dir.write("sub/made/x", "x");
    EXPECT_EQ(PLAT_FS_DIR_NOT_EMPTY, plat_dir_remove("made"));
    EXPECT_EQ(PLAT_FS_OK, plat_file_delete("made\\x"));
    EXPECT_EQ(PLAT_FS_NOT_FOUND, plat_file_delete("made\\x"));
    EXPECT_EQ(PLAT_FS_OK, plat_dir_remove("made"));
    EXPECT_EQ(PLAT_FS_NOT_FOUND, plat_file_attributes("made", &attributes));

    // Holds when the temporary directory is on a fixed disk.
    EXPECT_EQ(PLAT_DRIVE_FIXED, plat_drive_type((drive + "\\").c_str()));
    // An entry without a directory sets only the type that is reported for the letter. Null takes
    // these entries back.
    seam_drive_map("E=:cdrom;F=:removable");
    EXPECT_EQ(PLAT_DRIVE_CDROM, plat_drive_type("e:\\"));
    EXPECT_EQ(PLAT_DRIVE_REMOVABLE, plat_drive_type("F:\\"));
    seam_drive_map(nullptr);
    EXPECT_EQ(PLAT_DRIVE_NO_ROOT, plat_drive_type(nullptr));
}

// The new contents go to a temporary file in the same directory, which then takes the place of the
// old one. Until the commit the old file keeps its name and contents.
TEST_F(WindowsFs, AFileIsReplacedWholeBesideItself) {
    dir.write("sub/cfg.ini", "old");
    char final_path[256];
    ASSERT_EQ(PLAT_FS_OK, plat_file_final_path("cfg.ini", final_path, sizeof final_path));
    EXPECT_STREQ("cfg.ini", final_path);  // no link: the name itself
    VXFile old;
    // The old file is held without sharing while the new one is written, and it is handed to
    // plat_save_begin.
    ASSERT_EQ(PLAT_FS_OK, open("cfg.ini", RW, 0, &old));
    PlatSave save;
    ASSERT_EQ(PLAT_FS_OK, plat_save_begin("cfg.ini", old, &save));
    // Copied now, so that the last check does not depend on what the commit leaves in save.
    const string temp = save.temp;
    EXPECT_EQ(0, strncmp(temp.c_str(), "~vx", 3)) << temp;
    ASSERT_EQ(PLAT_FS_OK, plat_file_write(save.file, "new", 3));
    // The data is flushed before the temporary file replaces the old one.
    ASSERT_EQ(PLAT_FS_OK, plat_file_flush(save.file));
    // The old handle shares nothing, so it is closed before the file under its name is replaced.
    plat_file_close(old);
    ASSERT_EQ(PLAT_FS_OK, plat_save_commit(&save));
    EXPECT_EQ("new", dir.read("sub/cfg.ini"));
    EXPECT_FALSE(dir.exists("sub/" + temp));
}
#endif

TEST(PlatformUi, WithoutAnAnswerNoBoxIsShown) {
    // Stays in force until the end of the test, so no call below can put a box on the screen.
    vxtest::NoWindows no_windows;
    ASSERT_TRUE(no_windows.active());
    // With no answer waiting the call returns 0 at once, and the text is still recorded for the
    // check below.
    EXPECT_EQ(0, plat_message_box("text", "caption", PLAT_MB_RETRYCANCEL));
    EXPECT_STREQ("text", seam_last_message_box()->text);
    // Answers are used up in the order they were given, one for each box. The third box finds none
    // left and returns 0 again.
    seam_answer_message_box(PLAT_ID_RETRY);
    seam_answer_message_box(PLAT_ID_CANCEL);
    EXPECT_EQ(PLAT_ID_RETRY, plat_message_box("a", "c", 0));
    EXPECT_EQ(PLAT_ID_CANCEL, plat_message_box("b", "c", 0));
    EXPECT_EQ(0, plat_message_box("c", "c", 0));
    EXPECT_STREQ("c", seam_last_message_box()->caption);
}

}  // namespace
