#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__unix__)
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "config/files_fixture.h"
#include "memory/alloc.h"
#include "platform/fs.h"
#include "platform/seam.h"
#include "support/support.h"
#include "vxrt.h"

using namespace std::string_literals;

namespace {

using Value = std::optional<std::string>;  // nullopt: not found

std::string crlf(const std::string &text) {
    std::string out;
    for (char c : text) out += c == '\n' ? "\r\n"s : std::string(1, c);
    return out;
}

class IniWrite : public testing::Test {
protected:
    void TearDown() override {
        seam_no_unnamed_files(0);
        vx_mem.stats = 0;
        vx_mem_reset();
        VXIniClose(&ini);
    }

    void open(const std::string &text) {
        VXIniClose(&ini);
        dir.write("t.ini", text);
        ASSERT_EQ(0, VXIniOpen(&ini, "t"));
    }

    // The text without its tail, after checking that the tail is in place.
    std::string text() const {
        EXPECT_EQ("\n[\0"s, std::string(ini.text + ini.length, 3));
        return std::string(ini.text, ini.length);
    }

    Value get(const char *section, const char *key) {
        char out[1024];
        if (VXIniGetString(&ini, section, key, "", out, sizeof out)) return out;
        return std::nullopt;
    }

    // The names in a directory of the test directory ("" for itself).
    std::set<std::string> names(const std::string &sub = "") const {
        std::set<std::string> out;
        for (const auto &entry : std::filesystem::directory_iterator(dir.file(sub)))
            out.insert(entry.path().filename().string());
        return out;
    }

    static mode_t mode_of(const std::string &path) {
        struct stat st;
        EXPECT_EQ(0, stat(path.c_str(), &st)) << path;
        return st.st_mode & 07777;
    }

    // The files of the test directory that saves put beside their targets.
    std::set<std::string> leftovers() const {
        std::set<std::string> out;
        for (const std::string &name : names())
            if (name.rfind("~vx", 0) == 0) out.insert(name);
        return out;
    }

    // A save of `name` under way, with part of its text written.
    static void begin_save(const char *name, PlatSave *save) {
        VXFile old;
        ASSERT_EQ(PLAT_FS_OK, plat_file_open(name, PLAT_ACCESS_READ | PLAT_ACCESS_WRITE, 0,
                                             PLAT_OPEN_EXISTING, 0, &old));
        ASSERT_EQ(PLAT_FS_OK, plat_save_begin(name, old, save));
        plat_file_close(old);
        ASSERT_EQ(PLAT_FS_OK, plat_file_write(save->file, "part", 4));
    }
    // The name of the file a save writes beside its target.
    static std::string temp_name(const PlatSave &save) {
        return std::filesystem::path(save.temp).filename().string();
    }

    vxtest::TempDir dir;
    VXIniHandle ini{};
};

struct Change {
    const char *before, *section, *key, *value, *after;
};

// Every case runs on the text read with LF and with CR LF line ends; the
// latter leaves the buffer larger than the text, so the first change must
// also bring it down to the text's size.
TEST_F(IniWrite, ChangesOnlyTheKeysLines) {
    const char *base = "top=0\n[A]\n; note\nk=1\n+c1\n+c2\nnext=2\nplain\n\n\n[B]\nb=3\n";
    const Change cases[] = {
        // Replacing: the continuation lines go, the key keeps its spelling.
        {base, "A", "k", "new", "top=0\n[A]\n; note\nk=new\nnext=2\nplain\n\n\n[B]\nb=3\n"},
        {base, "a", "K", "x", "top=0\n[A]\n; note\nk=x\nnext=2\nplain\n\n\n[B]\nb=3\n"},
        {base, "A", "next", "", "top=0\n[A]\n; note\nk=1\n+c1\n+c2\nnext=\nplain\n\n\n[B]\nb=3\n"},
        {base, "A", "next", "a much longer value than before",
         "top=0\n[A]\n; note\nk=1\n+c1\n+c2\nnext=a much longer value than before\nplain\n\n\n"
         "[B]\nb=3\n"},
        {base, "B", "b", "4", "top=0\n[A]\n; note\nk=1\n+c1\n+c2\nnext=2\nplain\n\n\n[B]\nb=4\n"},
        {base, nullptr, "k", "first", "top=0\n[A]\n; note\nk=first\nnext=2\nplain\n\n\n[B]\nb=3\n"},
        // Deleting: the key line and its continuation lines, nothing else.
        {base, "A", "k", nullptr, "top=0\n[A]\n; note\nnext=2\nplain\n\n\n[B]\nb=3\n"},
        {base, "A", "next", nullptr, "top=0\n[A]\n; note\nk=1\n+c1\n+c2\nplain\n\n\n[B]\nb=3\n"},
        {base, "B", "b", nullptr, "top=0\n[A]\n; note\nk=1\n+c1\n+c2\nnext=2\nplain\n\n\n[B]\n"},
        {base, "A", "missing", nullptr, base},
        {base, "A", "top", nullptr, base},  // before the first section: in no section
        {base, "C", "k", nullptr, base},
        // Adding: behind the section's last line that is not empty.
        {base, "A", "n", "v",
         "top=0\n[A]\n; note\nk=1\n+c1\n+c2\nnext=2\nplain\nn=v\n\n\n[B]\nb=3\n"},
        {base, "B", "n", "v",
         "top=0\n[A]\n; note\nk=1\n+c1\n+c2\nnext=2\nplain\n\n\n[B]\nb=3\nn=v\n"},
        {base, "C", "n", "v",
         "top=0\n[A]\n; note\nk=1\n+c1\n+c2\nnext=2\nplain\n\n\n[B]\nb=3\n[C]\nn=v\n\n"},
        {"[A]\nk=1\n\n", "A", "n", "v", "[A]\nk=1\nn=v\n\n"},
        {"[A]\n\n\n[B]\n", "A", "n", "v", "[A]\nn=v\n\n\n[B]\n"},
        {"[A]\n[B]\n", "A", "n", "v", "[A]\nn=v\n[B]\n"},
        {"[A]\n", "A", "n", "v", "[A]\nn=v\n"},
        {"[A]\n\n", "A", "n", "v", "[A]\nn=v\n\n"},
        {"[A] rest\nk=1\n", "A", "n", "v", "[A] rest\nk=1\nn=v\n"},
        {"", "S", "n", "v", "[S]\nn=v\n\n"},
        {"", nullptr, "n", "v", "[VXDefault]\nn=v\n\n"},
        {"\n", "S", "n", "v", "\n[S]\nn=v\n\n"},
        {"k=1\n", nullptr, "n", "v", "k=1\n[VXDefault]\nn=v\n\n"},
        // The file's section names are patterns, for writing too.
        {"[Prog*]\nk=1\n", "ProgramA", "k", "2", "[Prog*]\nk=2\n"},
        {"[ProgramA]\nk=1\n", "Prog*", "k", "2", "[ProgramA]\nk=1\n[Prog*]\nk=2\n\n"},
        // Only the first of two sections of one name is changed.
        {"[A]\nk=1\n[A]\nk=2\n", "A", "k", nullptr, "[A]\n[A]\nk=2\n"},
        {"[A]\nk=1\n[A]\nj=2\n", "A", "j", "3", "[A]\nk=1\nj=3\n[A]\nj=2\n"},
        // A text whose last line has no line feed.
        {"[A]\nk=1", "A", "n", "v", "[A]\nk=1\nn=v\n"},
        {"[A]\nk=1", "B", "n", "v", "[A]\nk=1\n[B]\nn=v\n\n"},
        {"[A]", "A", "n", "v", "[A]\nn=v\n"},
        {"[A]\nk=1", "A", "k", "22", "[A]\nk=22"},
        {"[A]\nk=1\n+c", "A", "k", "v", "[A]\nk=v"},
        {"[A]\nk=1", "A", "k", nullptr, "[A]\n"},
        {"[A]\nk=1\n+c", "A", "k", nullptr, "[A]\n"},
        {"[A]\nk=1\n+c\nj=2", "A", "k", nullptr, "[A]\nj=2"},
        // Continuation lines end at the first line without "+".
        {"[A]\nk=1\n+a\n\n+b\n", "A", "k", nullptr, "[A]\n\n+b\n"},
        {"[A]\nk=1\nj=2\n+c\n", "A", "k", "v", "[A]\nk=v\nj=2\n+c\n"},
        // Keys are cut to 39 characters, as lookups cut them.
        {"[A]\n", "A", "K12345678901234567890123456789012345678XYZ", "v",
         "[A]\nK12345678901234567890123456789012345678=v\n"},
        {"[A]\nK12345678901234567890123456789012345678=1\n", "A",
         "K12345678901234567890123456789012345678XYZ", nullptr, "[A]\n"},
    };
    for (const Change &c : cases) {
        for (const std::string &file : {std::string(c.before), crlf(c.before)}) {
            SCOPED_TRACE(testing::Message()
                         << "text \"" << file << "\", section " << (c.section ? c.section : "null")
                         << ", key " << c.key << ", value " << (c.value ? c.value : "null"));
            open(file);
            const uint32_t capacity = ini.capacity;
            ASSERT_EQ(0, VXIniSetValue(&ini, c.section, c.key, c.value));
            EXPECT_EQ(c.after, text());
            if (std::string(c.after) != c.before) {
                EXPECT_EQ(ini.length + 3, ini.capacity);
                EXPECT_EQ(nullptr, ini.section);
            } else {
                EXPECT_EQ(capacity, ini.capacity);
            }
            EXPECT_EQ(c.value ? Value(c.value) : std::nullopt, get(c.section, c.key));
        }
    }
}

TEST_F(IniWrite, KeysOfANewSectionStayTogether) {
    open("[A]\na=1\n");
    ASSERT_EQ(0, VXIniSetValue(&ini, "New", "x", "1"));
    ASSERT_EQ(0, VXIniSetValue(&ini, "New", "y", "2"));
    ASSERT_EQ(0, VXIniSetValue(&ini, "A", "b", "3"));
    ASSERT_EQ(0, VXIniSetValue(&ini, "Other", "z", "4"));
    EXPECT_EQ("[A]\na=1\nb=3\n[New]\nx=1\ny=2\n\n[Other]\nz=4\n\n", text());
    EXPECT_EQ("2", get("New", "y"));
    EXPECT_EQ("4", get("Other", "z"));
}

TEST_F(IniWrite, ChangesEndTheCurrentSectionAndItsContinuationLines) {
    open("[A]\nk=1\n+a\n+b\n[B]\nj=2\n");
    ASSERT_EQ("1", get("A", "k"));
    ASSERT_EQ(0, VXIniSetValue(&ini, "B", "j", "3"));
    char line[16];
    EXPECT_EQ(0, VXIniNextLine(&ini, line, sizeof line));
    EXPECT_EQ(nullptr, ini.section);
    EXPECT_EQ(nullptr, ini.cursor);
    EXPECT_STREQ("", ini.section_name);
    ASSERT_EQ("1", get("A", "k"));
    EXPECT_EQ(1, VXIniNextLine(&ini, line, sizeof line));
    EXPECT_STREQ("a", line);
}

TEST_F(IniWrite, SetIntStoresSignedDecimals) {
    open("[S]\n");
    struct Case {
        int32_t number;
        const char *text;
    };
    for (Case c :
         {Case{-5, "-5"}, {0, "0"}, {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"}}) {
        ASSERT_EQ(0, VXIniSetInt(&ini, "S", "n", c.number));
        EXPECT_EQ("[S]\nn="s + c.text + "\n", text());
        EXPECT_EQ(c.number, VXIniGetInt(&ini, "S", "n", 99));
    }
}

TEST_F(IniWrite, HandleWithoutTextIsFileNotFound) {
    dir.write("keep.ini", "[S]\nk=1\n");
    EXPECT_EQ(-1010, VXIniOpen(&ini, "missing"));
    EXPECT_EQ(-1010, VXIniSetValue(&ini, "S", "k", "v"));
    EXPECT_EQ(-1010, VXIniSetValue(&ini, "S", "k", nullptr));
    EXPECT_EQ(-1010, VXIniSetInt(&ini, "S", "k", 1));
    EXPECT_EQ(-1010, VXIniWrite(&ini, VXFILE_INVALID));
    EXPECT_EQ(-1010, VXIniSave(&ini, "keep"));
    EXPECT_EQ("[S]\nk=1\n", dir.read("keep.ini"));  // not emptied
    EXPECT_EQ(nullptr, ini.text);
}

TEST_F(IniWrite, EmptyHandleTakesChanges) {
    ASSERT_EQ(0, VXIniOpen(&ini, nullptr));
    ASSERT_EQ(0, VXIniSetValue(&ini, "S", "k", "v"));
    EXPECT_EQ("[S]\nk=v\n\n", text());
    EXPECT_EQ(ini.length + 3, ini.capacity);
    ASSERT_EQ(0, VXIniSave(&ini, "made"));
    EXPECT_EQ("[S]\r\nk=v\r\n\r\n", dir.read("made.ini"));
}

// A refused buffer leaves the text as it was, whether the heap refuses or
// the raw layer's limit does.
TEST_F(IniWrite, RefusedGrowthLeavesTheTextUnchanged) {
    const std::string before = "[A]\nk=1\n+c\nj=2\n";
    const Change grows[] = {
        {nullptr, "A", "j", "3", nullptr},  // same length: the buffer is still resized
        {nullptr, "A", "j", "22", nullptr},
        {nullptr, "A", "n", "v", nullptr},
        {nullptr, "B", "n", "v", nullptr},
    };
    for (const Change &c : grows) {
        SCOPED_TRACE(testing::Message() << c.section << " " << c.key << "=" << c.value);
        open(before);
        const uint32_t capacity = ini.capacity;
        seam_fail(SEAM_HEAP, 1);
        EXPECT_EQ(-1001, VXIniSetValue(&ini, c.section, c.key, c.value));
        EXPECT_EQ(0, seam_take(SEAM_HEAP));
        EXPECT_EQ(before, text());
        EXPECT_EQ(capacity, ini.capacity);
        EXPECT_EQ(std::nullopt, get("B", "n"));

        // Counted by the raw layer, with a limit at what it holds.
        VXIniClose(&ini);
        vx_mem_reset();
        vx_mem.stats = 1;
        open(before);
        ASSERT_EQ(ini.capacity, vx_mem.bytes);
        vx_mem.limit = vx_mem.bytes;
        EXPECT_EQ(-1001, VXIniSetValue(&ini, c.section, c.key, c.value));
        EXPECT_EQ(before, text());
        EXPECT_EQ(ini.capacity, vx_mem.bytes);
        vx_mem.limit = 0xFFFFFFFFu;
        EXPECT_EQ(0, VXIniSetValue(&ini, c.section, c.key, c.value));
        EXPECT_EQ(ini.capacity, vx_mem.bytes);
        EXPECT_EQ(Value(c.value), get(c.section, c.key));
        VXIniClose(&ini);
        EXPECT_EQ(0u, vx_mem.bytes);
        vx_mem.stats = 0;
    }
}

TEST_F(IniWrite, ShrinkingUnderTheLimitIsGranted) {
    vx_mem.stats = 1;
    open("[A]\nk=a long value\nj=2\n");
    vx_mem.limit = vx_mem.bytes + 1;
    ASSERT_EQ(0, VXIniSetValue(&ini, "A", "k", "s"));
    ASSERT_EQ(0, VXIniSetValue(&ini, "A", "j", nullptr));
    EXPECT_EQ("[A]\nk=s\n", text());
    EXPECT_EQ(ini.capacity, vx_mem.bytes);
}

TEST_F(IniWrite, RefusedShrinkIsFatal) {
    open("[A]\nk=1\nj=2\n");
    EXPECT_EXIT(
        {
            seam_fail(SEAM_HEAP, 1);
            VXIniSetValue(&ini, "A", "k", nullptr);
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EXIT(
        {
            seam_fail(SEAM_HEAP, 1);
            VXIniSetValue(&ini, "A", "j", "");
        },
        testing::ExitedWithCode(1), "");
    // The parent's text is untouched.
    EXPECT_EQ("[A]\nk=1\nj=2\n", text());
}

TEST_F(IniWrite, AByteOrderMarkIsReadPastAndKept) {
    // As Windows editors write ini files: the first section is found behind
    // the mark, and a save writes the mark again.
    const std::string bom = "\xEF\xBB\xBF";
    open(bom + "[First]\r\nk=1\r\n[Second]\r\nj=2\r\n");
    EXPECT_EQ("1", get("First", "k"));
    EXPECT_EQ("2", get("Second", "j"));
    ASSERT_EQ(0, VXIniSetValue(&ini, "First", "n", "3"));
    ASSERT_EQ(0, VXIniSave(&ini, "out"));
    EXPECT_EQ(bom + "[First]\r\nk=1\r\nn=3\r\n[Second]\r\nj=2\r\n", dir.read("out.ini"));
    // Without a mark nothing changes: a first line that merely begins with
    // those letters is no header.
    open("\xEF\xBB[First]\nk=1\n");
    EXPECT_EQ(std::nullopt, get("First", "k"));
}

TEST_F(IniWrite, SavesWithCrLfAndReadsBackTheSameText) {
    open("[A]\nk=1\n+c\nplain\n\n[B]\nj=2");
    ASSERT_EQ(0, VXIniSetValue(&ini, "A", "n", "v"));
    ASSERT_EQ(0, VXIniSetValue(&ini, "C", "x", "y"));
    const std::string changed = text();
    ASSERT_EQ(0, VXIniSave(&ini, "out"));
    const std::string saved = dir.read("out.ini");
    EXPECT_EQ(crlf(changed), saved);
    EXPECT_EQ(changed, text());  // saving changes nothing

    ASSERT_EQ(0, VXIniSave(&ini, "out.ini"));
    EXPECT_EQ(saved, dir.read("out.ini"));

    VXIniHandle back{};
    ASSERT_EQ(0, VXIniOpen(&back, "out"));
    EXPECT_EQ(changed, std::string(back.text, back.length));
    EXPECT_EQ(0, VXIniSave(&back, "again"));
    EXPECT_EQ(saved, dir.read("again.ini"));
    VXIniClose(&back);

    // A longer file is emptied before the text is written.
    dir.write("long.ini", std::string(5000, 'x'));
    ASSERT_EQ(0, VXIniSave(&ini, "long"));
    EXPECT_EQ(saved, dir.read("long.ini"));
}

TEST_F(IniWrite, WriteGoesToTheFilesCurrentPosition) {
    open("[A]\nk=1\n");
    char path[VX_PATH_SIZE];
    VXFile file;
    ASSERT_EQ(0, VXFileOpen(path, nullptr, "both.txt", nullptr,
                            VXFILE_READWRITE | VXFILE_CREATE | VXFILE_TRUNCATE, &file));
    ASSERT_EQ(0, VXFileWriteText(file, "before\n"));
    ASSERT_EQ(0, VXIniWrite(&ini, file));
    ASSERT_EQ(0, VXIniWrite(&ini, file));
    VXFileClose(file);
    EXPECT_EQ("before\r\n[A]\r\nk=1\r\n[A]\r\nk=1\r\n", dir.read("both.txt"));
    EXPECT_EQ("[A]\nk=1\n", text());
}

TEST_F(IniWrite, FileErrorsOfSaveAreReturned) {
    open("[A]\nk=1\n");
    seam_fail(SEAM_WRITE, 1);
    EXPECT_EQ(-1013, VXIniSave(&ini, "out"));
    EXPECT_EQ(-1028, VXIniSave(&ini, "no\\such\\dir\\out"));  // path not found
    EXPECT_EQ("[A]\nk=1\n", text());
}

// A text that takes several writes, saved over an old file or where there
// is none: a write failing at any point leaves the old file byte for byte,
// or no file, and no other file behind.
TEST_F(IniWrite, SaveFailingAtAnyWriteLeavesTheOldFile) {
    std::string big = "; settings\n[A]\n";
    for (int i = 0; i < 60; i++)
        big += "key" + std::to_string(i) + "=" + std::string(50, (char)('a' + i % 26)) + "\n";
    open(big);
    ASSERT_EQ(0, VXIniSetValue(&ini, "B", "n", "v"));
    const std::string old_bytes = "[A]\r\nold=1\r\n";
    for (bool exists : {true, false}) {
        SCOPED_TRACE(exists ? "over an old file" : "a new file");
        if (exists) dir.write("out.ini", old_bytes);
        const std::set<std::string> before = names();
        int failed = 0;
        for (int good = 0;; good++) {
            ASSERT_LT(good, 1000);
            seam_fail_after(SEAM_WRITE, good);
            const int32_t rc = VXIniSave(&ini, "out");
            if (rc == 0) break;
            SCOPED_TRACE(testing::Message() << "failing after " << good << " writes");
            ++failed;
            ASSERT_EQ(-1013, rc);
            ASSERT_EQ(before, names());
            if (exists) {
                ASSERT_EQ(old_bytes, dir.read("out.ini"));
            }
        }
        seam_fail_after(SEAM_WRITE, -1);
        EXPECT_GT(failed, 5);  // the text took that many writes
        EXPECT_EQ(crlf(text()), dir.read("out.ini"));
        EXPECT_EQ((std::set<std::string>{"out.ini", "t.ini"}), names());
        std::filesystem::remove(dir.file("out.ini"));
    }
}

// The steps after the writes: creating the new file (a read-only directory
// refuses it), flushing it to the disk and moving it over the old one.
TEST_F(IniWrite, SaveFailingAtAStepLeavesTheOldFile) {
    struct Step {
        const char *name;
        std::function<void()> fail;
        int32_t code;
    };
    const Step steps[] = {
        {"create", [] { seam_fail(SEAM_TEMP, 1, PLAT_FS_ACCESS_DENIED); }, -1019},
        {"flush", [] { seam_fail(SEAM_FLUSH, 1); }, -1013},
        {"replace", [] { seam_fail(SEAM_REPLACE, 1); }, -1020},
    };
    open("[A]\nk=1\n");
    ASSERT_EQ(0, VXIniSetValue(&ini, "A", "k", "2"));
    const std::string old_bytes = "[A]\r\nk=1\r\n+old\r\n";
    for (const Step &step : steps) {
        for (bool exists : {true, false}) {
            SCOPED_TRACE(testing::Message() << step.name << (exists ? " over an old file" : ""));
            if (exists) dir.write("out.ini", old_bytes);
            const std::set<std::string> before = names();
            step.fail();
            EXPECT_EQ(step.code, VXIniSave(&ini, "out"));
            EXPECT_EQ(before, names());
            if (exists) {
                EXPECT_EQ(old_bytes, dir.read("out.ini"));
            }
            // The failure is spent; the next save goes through.
            ASSERT_EQ(0, VXIniSave(&ini, "out"));
            EXPECT_EQ("[A]\r\nk=2\r\n", dir.read("out.ini"));
            std::filesystem::remove(dir.file("out.ini"));
        }
    }
}

#if defined(__unix__)
TEST_F(IniWrite, SaveKeepsThePermissionBitsOnLinux) {
    open("[A]\nk=1\n");
    for (mode_t mode : {0600, 0640, 0604, 0755, 0666}) {
        SCOPED_TRACE(testing::Message() << std::oct << mode);
        dir.write("out.ini", "old");
        ASSERT_EQ(0, chmod(dir.file("out.ini").c_str(), mode));
        ASSERT_EQ(0, VXIniSave(&ini, "out"));
        EXPECT_EQ(mode, mode_of(dir.file("out.ini")));
        EXPECT_EQ("[A]\r\nk=1\r\n", dir.read("out.ini"));
    }
    // A new file gets what the process's mask leaves of read and write for all.
    for (mode_t mask : {022, 077, 002}) {
        SCOPED_TRACE(testing::Message() << "mask " << std::oct << mask);
        std::filesystem::remove(dir.file("new.ini"));
        const mode_t previous = umask(mask);
        const int32_t rc = VXIniSave(&ini, "new");
        umask(previous);
        ASSERT_EQ(0, rc);
        EXPECT_EQ(0666 & ~mask, mode_of(dir.file("new.ini")));
    }
}
#endif

#if defined(__unix__)
// A link stays a link: the file it names is replaced, beside itself.
TEST_F(IniWrite, SaveThroughALinkReplacesTheFileItNamesOnLinux) {
    open("[A]\nk=1\n");
    dir.mkdir("real");
    for (const std::string &target : {std::string("real/app.ini"), dir.file("real/app.ini")}) {
        SCOPED_TRACE(target);
        dir.write("real/app.ini", "old");
        ASSERT_EQ(0, chmod(dir.file("real/app.ini").c_str(), 0640));
        std::filesystem::remove(dir.file("link.ini"));
        std::filesystem::create_symlink(target, dir.file("link.ini"));

        seam_fail(SEAM_REPLACE, 1);
        EXPECT_EQ(-1020, VXIniSave(&ini, "link"));
        EXPECT_EQ("old", dir.read("real/app.ini"));
        EXPECT_EQ(std::set<std::string>{"app.ini"}, names("real"));

        ASSERT_EQ(0, VXIniSave(&ini, "link"));
        EXPECT_EQ("[A]\r\nk=1\r\n", dir.read("real/app.ini"));
        EXPECT_EQ(0640u, mode_of(dir.file("real/app.ini")));
        ASSERT_TRUE(std::filesystem::is_symlink(dir.file("link.ini")));
        EXPECT_EQ(target, std::filesystem::read_symlink(dir.file("link.ini")).string());
        EXPECT_EQ(std::set<std::string>{"app.ini"}, names("real"));
        EXPECT_EQ((std::set<std::string>{"link.ini", "real", "t.ini"}), names());
    }
}
#endif

// A save that ends without a word (its process killed) leaves its file
// beside the target, where the file system has no unnamed files; the next
// save of that target removes it, but not what a save still under way
// holds or what belongs to another target.
TEST_F(IniWrite, ALeftoverGoesWithTheNextSaveOfItsTarget) {
    open("[A]\nk=1\n");
    seam_no_unnamed_files(1);
    dir.write("out.ini", "old");
    dir.write("other.ini", "other");
    const std::set<std::string> before = names();
    PlatSave running, killed, other;
    begin_save("out.ini", &running);
    begin_save("out.ini", &killed);
    plat_file_close(killed.file);  // as the end of its process closes it
    begin_save("other.ini", &other);
    plat_file_close(other.file);
    const std::set<std::string> left = {temp_name(killed), temp_name(other), temp_name(running)};
    ASSERT_EQ(left, leftovers());

    ASSERT_EQ(0, VXIniSave(&ini, "out"));
    EXPECT_EQ((std::set<std::string>{temp_name(other), temp_name(running)}), leftovers());
    EXPECT_EQ("[A]\r\nk=1\r\n", dir.read("out.ini"));
    plat_save_abandon(&running);
    EXPECT_EQ(std::set<std::string>{temp_name(other)}, leftovers());
    ASSERT_EQ(0, VXIniSave(&ini, "OTHER"));  // the same file, in any case
    EXPECT_EQ(before, names());
}

#if defined(__unix__)
// A save killed while it writes leaves no name behind where the file system
// has unnamed files; a named file it leaves goes with the next save.
TEST_F(IniWrite, KilledSaveLeavesNothingAfterTheNextSaveOnLinux) {
    std::string big = "[A]\n";
    for (int i = 0; i < 200; i++)
        big += "key" + std::to_string(i) + "=" + std::string(40, 'v') + "\n";
    open(big);
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed file" : "named file");
        dir.write("out.ini", "old");
        const std::set<std::string> before = names();
        const int status = vxtest::in_child_wait_status([&] {
            seam_no_unnamed_files(!unnamed);
            const struct rlimit no_core = {0, 0}, small = {4096, 4096};
            setrlimit(RLIMIT_CORE, &no_core);
            setrlimit(RLIMIT_FSIZE, &small);  // the write past it ends the process
            VXIniSave(&ini, "out");
        });
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
        EXPECT_EQ("old", dir.read("out.ini"));
        EXPECT_EQ(unnamed ? 0u : 1u, leftovers().size());
        ASSERT_EQ(0, VXIniSave(&ini, "out"));
        EXPECT_EQ(before, names());
        EXPECT_EQ(crlf(text()), dir.read("out.ini"));
    }
}

// Only the process user's own regular files with one name are removed:
// not a link in that place, nor a file that has another name, nor one of
// another user.
TEST_F(IniWrite, LeftoversThatAreNotTheSavesOwnStayOnLinux) {
    open("[A]\nk=1\n");
    seam_no_unnamed_files(1);
    dir.write("out.ini", "old");
    dir.write("victim", "kept");
    PlatSave link, linked, foreign;
    begin_save("out.ini", &link);
    plat_file_close(link.file);
    ASSERT_EQ(0, unlink(link.temp));
    ASSERT_EQ(0, symlink(dir.file("victim").c_str(), link.temp));
    begin_save("out.ini", &linked);
    plat_file_close(linked.file);
    ASSERT_EQ(0, ::link(linked.temp, dir.file("second").c_str()));
    std::set<std::string> kept = {temp_name(link), temp_name(linked)};
    const struct passwd *nobody = getpwnam("nobody");
    if (geteuid() == 0 && nobody) {
        begin_save("out.ini", &foreign);
        plat_file_close(foreign.file);
        ASSERT_EQ(0, chown(foreign.temp, nobody->pw_uid, nobody->pw_gid));
        kept.insert(temp_name(foreign));
    }
    ASSERT_EQ(kept, leftovers());
    ASSERT_EQ(0, VXIniSave(&ini, "out"));
    EXPECT_EQ(kept, leftovers());
    EXPECT_EQ("kept", dir.read("victim"));
    EXPECT_EQ("part", dir.read("second"));
    if (geteuid() != 0) GTEST_SKIP() << "another user's file needs root to make";
}

// Run as root, a save of another user's file keeps its owner, group and
// permission bits.  A user who may not give a file away writes it in place:
// it keeps its owner too.
TEST_F(IniWrite, SaveKeepsTheOwnerOnLinux) {
    const struct passwd *nobody = getpwnam("nobody");
    if (geteuid() != 0 || !nobody) GTEST_SKIP() << "only root gives files away";
    open("[A]\nk=1\n");
    const std::string out = dir.file("out.ini");
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed file" : "named file");
        seam_no_unnamed_files(!unnamed);
        dir.write("out.ini", "old");
        ASSERT_EQ(0, chown(out.c_str(), nobody->pw_uid, nobody->pw_gid));
        ASSERT_EQ(0, chmod(out.c_str(), 0640));
        const std::set<std::string> before = names();
        ASSERT_EQ(0, VXIniSave(&ini, "out"));
        struct stat st;
        ASSERT_EQ(0, stat(out.c_str(), &st));
        EXPECT_EQ(nobody->pw_uid, st.st_uid);
        EXPECT_EQ(nobody->pw_gid, st.st_gid);
        EXPECT_EQ(0640u, st.st_mode & 07777);
        EXPECT_EQ("[A]\r\nk=1\r\n", dir.read("out.ini"));
        EXPECT_EQ(before, names());
    }

    // Root's file, which nobody may write, saved by nobody.
    seam_no_unnamed_files(0);
    dir.write("out.ini", "old");
    ASSERT_EQ(0, chown(out.c_str(), 0, 0));
    ASSERT_EQ(0, chmod(out.c_str(), 0666));
    ASSERT_EQ(0, chmod(dir.path().c_str(), 0777));
    struct stat was;
    ASSERT_EQ(0, stat(out.c_str(), &was));
    const std::set<std::string> before = names();
    EXPECT_IN_CHILD([&] {
        ASSERT_EQ(0, setegid(nobody->pw_gid));
        ASSERT_EQ(0, seteuid(nobody->pw_uid));
        EXPECT_EQ(0, VXIniSave(&ini, "out"));
    });
    struct stat st;
    ASSERT_EQ(0, stat(out.c_str(), &st));
    EXPECT_EQ(0u, st.st_uid);
    EXPECT_EQ(was.st_ino, st.st_ino);  // written in place
    EXPECT_EQ(0666u, st.st_mode & 07777);
    EXPECT_EQ("[A]\r\nk=1\r\n", dir.read("out.ini"));
    EXPECT_EQ(before, names());
}

// A file with a second name is written in place, so that both names show
// the new text; a save failing at any write or at the flush puts the old
// text back and takes its copy away.
TEST_F(IniWrite, SaveOfAFileWithTwoNamesWritesItInPlaceOnLinux) {
    std::string big = "[A]\n";
    for (int i = 0; i < 60; i++)
        big += "key" + std::to_string(i) + "=" + std::string(50, 'v') + "\n";
    open(big);
    const std::string old_bytes = "[A]\r\nold=1\r\n";
    dir.write("out.ini", old_bytes);
    ASSERT_EQ(0, chmod(dir.file("out.ini").c_str(), 0604));
    ASSERT_EQ(0, link(dir.file("out.ini").c_str(), dir.file("second.ini").c_str()));
    const std::set<std::string> before = names();
    int failed = 0;
    for (int good = 0;; good++) {
        ASSERT_LT(good, 1000);
        seam_fail_after(SEAM_WRITE, good);
        const int32_t rc = VXIniSave(&ini, "out");
        if (rc == 0) break;
        SCOPED_TRACE(testing::Message() << "failing after " << good << " writes");
        ++failed;
        ASSERT_EQ(-1013, rc);
        ASSERT_EQ(before, names());
        ASSERT_EQ(old_bytes, dir.read("out.ini"));
        ASSERT_EQ(old_bytes, dir.read("second.ini"));
    }
    seam_fail_after(SEAM_WRITE, -1);
    EXPECT_GT(failed, 5);
    EXPECT_EQ(crlf(text()), dir.read("out.ini"));
    EXPECT_EQ(crlf(text()), dir.read("second.ini"));
    EXPECT_EQ(0604u, mode_of(dir.file("out.ini")));
    EXPECT_EQ(before, names());

    dir.write("out.ini", old_bytes);
    seam_fail(SEAM_FLUSH, 1);
    EXPECT_EQ(-1013, VXIniSave(&ini, "out"));
    EXPECT_EQ(old_bytes, dir.read("second.ini"));
    EXPECT_EQ(before, names());
}

// An in-place save whose process is killed leaves its copy of the old text,
// the only whole text then, and no later save takes it away.
TEST_F(IniWrite, KilledInPlaceSaveKeepsTheOldTextBesideTheFileOnLinux) {
    std::string big = "[A]\n";
    for (int i = 0; i < 200; i++)
        big += "key" + std::to_string(i) + "=" + std::string(40, 'v') + "\n";
    open(big);
    const std::string old_bytes = "[A]\r\nold=1\r\n";
    dir.write("out.ini", old_bytes);
    ASSERT_EQ(0, link(dir.file("out.ini").c_str(), dir.file("second.ini").c_str()));
    const int status = vxtest::in_child_wait_status([&] {
        const struct rlimit no_core = {0, 0}, small = {4096, 4096};
        setrlimit(RLIMIT_CORE, &no_core);
        setrlimit(RLIMIT_FSIZE, &small);  // the write past it ends the process
        VXIniSave(&ini, "out");
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    const std::set<std::string> kept = leftovers();
    ASSERT_EQ(1u, kept.size());
    EXPECT_TRUE(kept.begin()->ends_with(".old")) << *kept.begin();
    EXPECT_EQ(old_bytes, dir.read(*kept.begin()));
    ASSERT_EQ(0, VXIniSave(&ini, "out"));
    EXPECT_EQ(crlf(text()), dir.read("second.ini"));
    EXPECT_EQ(kept, leftovers());
    EXPECT_EQ(old_bytes, dir.read(*kept.begin()));
}

// Extended attributes (ACLs among them) stay with the file.
TEST_F(IniWrite, SaveKeepsExtendedAttributesOnLinux) {
    open("[A]\nk=1\n");
    const std::string out = dir.file("out.ini");
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed file" : "named file");
        seam_no_unnamed_files(!unnamed);
        dir.write("out.ini", "old");
        const std::string value("kept\0with a zero", 16);
        if (setxattr(out.c_str(), "user.vx.note", value.data(), value.size(), 0) != 0)
            GTEST_SKIP() << "the file system refuses user attributes";
        ASSERT_EQ(0, setxattr(out.c_str(), "user.vx.empty", "", 0, 0));
        ASSERT_EQ(0, VXIniSave(&ini, "out"));
        char got[64];
        ASSERT_EQ((ssize_t)value.size(), getxattr(out.c_str(), "user.vx.note", got, sizeof got));
        EXPECT_EQ(value, std::string(got, value.size()));
        EXPECT_EQ(0, getxattr(out.c_str(), "user.vx.empty", got, sizeof got));
        EXPECT_EQ("[A]\r\nk=1\r\n", dir.read("out.ini"));
        EXPECT_EQ(std::set<std::string>{}, leftovers());
    }
}
#endif

// A "$" name is saved in the first data directory, created there when a
// later one holds the file; a failed save takes that new file back, so that
// it does not hide the other.  Failures are reported with the path.
class IniSaveDataDirs : public FilesTest {};

TEST_F(IniSaveDataDirs, FailedSaveTakesBackTheFileItCreated) {
    dir.mkdir("one");
    dir.mkdir("two");
    set(vx_start.data_dir, on_c("C:\\one"));
    ASSERT_EQ(0, VXDataDirAdd(on_c("C:\\two").c_str()));
    dir.write("two/cfg.ini", "[A]\r\nk=2\r\n");
    VXIniHandle ini{};
    ASSERT_EQ(0, VXIniOpen(&ini, "$cfg"));

    seam_fail(SEAM_REPLACE, 1);
    EXPECT_EQ(-1020, VXIniSave(&ini, "$cfg"));
    EXPECT_EQ("> Could not rename file (" + on_c("C:\\one\\cfg.ini") + ")", recorded());
    seam_fail(SEAM_TEMP, 1, PLAT_FS_DISK_FULL);
    EXPECT_EQ(-1019, VXIniSave(&ini, "$cfg"));
    EXPECT_EQ("> Could not create file (" + on_c("C:\\one\\cfg.ini") + ")", recorded());
    EXPECT_FALSE(dir.exists("one/cfg.ini"));
    EXPECT_EQ("[A]\r\nk=2\r\n", dir.read("two/cfg.ini"));

    ASSERT_EQ(0, VXIniSetValue(&ini, "A", "k", "1"));
    ASSERT_EQ(0, VXIniSave(&ini, "$cfg"));
    EXPECT_EQ("[A]\r\nk=1\r\n", dir.read("one/cfg.ini"));
    EXPECT_EQ("[A]\r\nk=2\r\n", dir.read("two/cfg.ini"));
    VXIniClose(&ini);
}

#if defined(__unix__)
// A pipe takes the text as it comes and stays a pipe.
TEST_F(IniWrite, SaveToAPipeWritesIntoItOnLinux) {
    open("[A]\nk=1\n");
    ASSERT_EQ(0, mkfifo(dir.file("pipe.ini").c_str(), 0600));
    const int reader = ::open(dir.file("pipe.ini").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_LE(0, reader);
    ASSERT_EQ(0, VXIniSave(&ini, "pipe"));
    char got[64] = {};
    EXPECT_EQ(10, read(reader, got, sizeof got - 1));
    EXPECT_STREQ("[A]\r\nk=1\r\n", got);
    close(reader);
    struct stat st;
    ASSERT_EQ(0, lstat(dir.file("pipe.ini").c_str(), &st));
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ((std::set<std::string>{"pipe.ini", "t.ini"}), names());
}
#endif

// The save opens the old file for writing and shares it with no one, as it
// always did: while the kernel has the file open the save is refused.  An
// open outside the kernel keeps reading the old text.
TEST_F(IniWrite, SaveIsRefusedWhileTheKernelHasTheFileOpen) {
    open("[A]\nk=1\n");
    dir.write("out.ini", "old");
    for (uint32_t share : {0u, (uint32_t)VXFILE_SHARE_READ, (uint32_t)VXFILE_SHARE_WRITE}) {
        SCOPED_TRACE(share);
        VXFile other;
        ASSERT_EQ(0, VXFileOpen(nullptr, nullptr, "out.ini", nullptr, share, &other));
        EXPECT_EQ(-1016, VXIniSave(&ini, "out"));
        VXFileClose(other);
        EXPECT_EQ("old", dir.read("out.ini"));
        EXPECT_EQ((std::set<std::string>{"out.ini", "t.ini"}), names());
    }
#if defined(__unix__)
    // Windows refuses to replace a file that a reader without delete
    // sharing holds open; Linux lets the reader keep the old file.
    std::ifstream reader(dir.file("out.ini"), std::ios::binary);
    ASSERT_EQ(0, VXIniSave(&ini, "out"));
    std::string seen;
    std::getline(reader, seen);
    EXPECT_EQ("old", seen);
#else
    ASSERT_EQ(0, VXIniSave(&ini, "out"));
#endif
    EXPECT_EQ("[A]\r\nk=1\r\n", dir.read("out.ini"));
}

// Sections, keys and values that would read back as other lines are
// refused and leave the text as it was; what is only searched for (a
// section that is there, a key to delete) may hold anything.
TEST_F(IniWrite, TextThatWouldChangeTheLinesIsRefused) {
    const char *base = "[A]\nk=1\na=b=c\n[P?x]\np=1\n";
    const Change refused[] = {
        // A value with a line end, for a key that is there, a new key, a new section.
        {base, "A", "k", "x\nAdmin=1", base},
        {base, "A", "k", "x\r", base},
        {base, "A", "k", "\r\n", base},
        {base, "A", "new", "x\n[B]", base},
        {base, "B", "new", "x\ny=2", base},
        // A new key line that would split, end the section or continue the key above.
        {base, "A", "n=1", "v", base},
        {base, "A", "n\nAdmin", "1", base},
        {base, "A", "n\r", "1", base},
        {base, "A", "[B]", "1", base},
        {base, "A", "+more", "1", base},
        {base, "B", "n=1", "v", base},
        {base, "B", "[C]", "v", base},
        // A new section header that would end early or span lines.
        {base, "B]x", "n", "v", base},
        {base, "B\n[C", "n", "v", base},
        {base, "B\r", "n", "v", base},
    };
    for (const Change &c : refused) {
        SCOPED_TRACE(testing::Message()
                     << "section " << c.section << ", key " << c.key << ", value " << c.value);
        open(c.before);
        EXPECT_EQ(-1096, VXIniSetValue(&ini, c.section, c.key, c.value));
        EXPECT_EQ(c.after, text());
        EXPECT_EQ(std::nullopt, get(c.section, "Admin"));
    }
    open(base);
    EXPECT_EQ(-1096, VXIniSetInt(&ini, "A", "n=1", 5));
    EXPECT_EQ(-1096, VXIniSetInt(&ini, "B]", "n", 5));
    EXPECT_EQ(base, text());

    const Change allowed[] = {
        // A key keeps its blanks; the file's section names are patterns.
        {base, "A", "Key ", "v", "[A]\nk=1\na=b=c\nKey =v\n[P?x]\np=1\n"},
        {base, "P]x", "q", "2", "[A]\nk=1\na=b=c\n[P?x]\np=1\nq=2\n"},
        {"[*]\n", "a\nb", "q", "2", "[*]\nq=2\n"},
        // A key found in the file keeps its line.
        {base, "A", "a=b", "x", "[A]\nk=1\na=b=x\n[P?x]\np=1\n"},
        // Cut to 39 characters, the key holds no "=".
        {"[A]\n", "A", "K12345678901234567890123456789012345678=v", "1",
         "[A]\nK12345678901234567890123456789012345678=1\n"},
        // Deleting writes nothing.
        {base, "A", "a=b", nullptr, "[A]\nk=1\n[P?x]\np=1\n"},
        {base, "A", "n\nk", nullptr, base},
        {base, "B]\n", "k", nullptr, base},
        {base, "A", "[k", nullptr, base},
    };
    for (const Change &c : allowed) {
        SCOPED_TRACE(testing::Message() << "section " << c.section << ", key " << c.key
                                        << ", value " << (c.value ? c.value : "null"));
        open(c.before);
        ASSERT_EQ(0, VXIniSetValue(&ini, c.section, c.key, c.value));
        EXPECT_EQ(c.after, text());
        if (c.value) {
            EXPECT_EQ(Value(c.value), get(c.section, c.key));
        }
    }
}

// A model of the sections and keys, in file order, against which thousands
// of random changes are checked.  Lookups go through the getters, with their
// fallback to "VXDefault".
struct Model {
    struct Key {
        std::string name, value;
        std::vector<std::string> continuation;
    };
    struct Section {
        std::string name;
        std::vector<Key> keys;
    };
    std::vector<Section> sections;

    static bool same(const std::string &a, const std::string &b) {
        return strcasecmp(a.c_str(), b.c_str()) == 0;
    }
    Section *section(const std::string &name) {
        for (Section &s : sections)
            if (same(s.name, name)) return &s;
        return nullptr;
    }
    Key *key(Section *s, const std::string &name) {
        if (s)
            for (Key &k : s->keys)
                if (same(k.name, name)) return &k;
        return nullptr;
    }
    void set(const std::string &section_name, const std::string &key_name, const char *value) {
        Section *s = section(section_name);
        Key *k = key(s, key_name);
        if (!value) {
            if (k) s->keys.erase(s->keys.begin() + (k - s->keys.data()));
            return;
        }
        if (k) {
            k->value = value;
            k->continuation.clear();
            return;
        }
        if (!s) {
            sections.push_back({section_name, {}});
            s = &sections.back();
        }
        s->keys.push_back({key_name, value, {}});
    }
    const Key *lookup(const std::string &section_name, const std::string &key_name) {
        if (Key *k = key(section(section_name), key_name)) return k;
        if (same(section_name, "VXDefault")) return nullptr;
        return key(section("VXDefault"), key_name);
    }
};

std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

TEST_F(IniWrite, RandomChangesAgreeWithAModel) {
    const std::vector<std::string> section_names = {"Alpha",     "Beta",  "Gamma",
                                                    "VXDefault", "Delta", "Epsilon"};
    const std::vector<std::string> key_names = {"a",  "b",  "Key", "long_key_name",
                                                "x1", "x2", "y",   "Zed"};
    // A start with lines that are no keys, empty lines, continuation lines and
    // no final line feed; they must all survive.
    open(
        "; header comment\n[Alpha]\n; about alpha\na=1\n+a1\n+a2\nKey=k\n\n\n[Beta]\nplain "
        "text\ny=  spaced  \n\n[Gamma]\nZed=z\n+z1");
    Model model;
    model.sections = {
        {"Alpha", {{"a", "1", {"a1", "a2"}}, {"Key", "k", {}}}},
        {"Beta", {{"y", "  spaced  ", {}}}},
        {"Gamma", {{"Zed", "z", {"z1"}}}},
    };
    const std::vector<std::string> kept = {"; header comment\n", "; about alpha\n", "plain text\n"};

    std::mt19937 random(20240611u);
    auto pick = [&](const std::vector<std::string> &names) {
        std::string name = names[random() % names.size()];
        if (random() % 4 == 0)  // another spelling of the same name
            for (char &c : name) c = (char)(random() % 2 ? toupper(c) : tolower(c));
        return name;
    };
    auto random_value = [&]() {
        static const char chars[] = "abcXYZ019 =[]+;#";
        size_t n = random() % 8 == 0 ? 200 + random() % 300 : random() % 12;
        std::string v;
        for (size_t i = 0; i < n; i++) v += chars[random() % (sizeof chars - 1)];
        return v;
    };

    std::string previous = text();
    for (int step = 0; step < 5000; step++) {
        const std::string section = pick(section_names), key = pick(key_names);
        const bool remove = random() % 3 == 0;
        const std::string value = random_value();
        SCOPED_TRACE(testing::Message() << "step " << step << ": [" << section << "] " << key
                                        << (remove ? " deleted" : " = " + value));
        ASSERT_EQ(
            0, VXIniSetValue(&ini, section.c_str(), key.c_str(), remove ? nullptr : value.c_str()));
        model.set(section, key, remove ? nullptr : value.c_str());

        const std::string now = text();
        if (now != previous) {
            ASSERT_EQ(ini.length + 3, ini.capacity);
        }
        previous = now;
        for (const std::string &line : kept) ASSERT_NE(std::string::npos, now.find(line)) << now;
        for (const std::string &s : section_names) {
            for (const std::string &k : key_names) {
                const Model::Key *expected = model.lookup(s, k);
                ASSERT_EQ(expected ? Value(rtrim(expected->value)) : std::nullopt,
                          get(s.c_str(), k.c_str()))
                    << "[" << s << "] " << k << " in\n"
                    << now;
                if (!expected) continue;
                for (const std::string &line : expected->continuation) {
                    char out[64];
                    ASSERT_EQ(1, VXIniNextLine(&ini, out, sizeof out));
                    ASSERT_EQ(line, out);
                }
                char out[64];
                ASSERT_EQ(0, VXIniNextLine(&ini, out, sizeof out));
            }
        }
        if (step % 1000 == 999) {  // a round trip through a file keeps the text
            ASSERT_EQ(0, VXIniSave(&ini, "random"));
            ASSERT_EQ(crlf(now), dir.read("random.ini"));
            VXIniClose(&ini);
            ASSERT_EQ(0, VXIniOpen(&ini, "random"));
            ASSERT_EQ(now, text());
        }
    }
    // Sections appear in the model's order.
    const std::string last = text();
    size_t at = 0;
    for (const Model::Section &s : model.sections) {
        size_t found = last.find("\n[" + s.name + "]\n", at);
        ASSERT_NE(std::string::npos, found) << s.name;
        at = found + 1;
    }
}

}  // namespace
