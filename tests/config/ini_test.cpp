#include "config/ini.h"

#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#if !defined(_WIN32)
#include <sys/resource.h>
#endif

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/kernel.h"
#include "platform/seam.h"
#include "support/fifo_writer.h"
#include "support/support.h"
#include "vxrt.h"

using namespace std::string_literals;

namespace {

using Value = std::optional<std::string>;  // nullopt: the default was used

// The text is a plain C string, so a case cannot hold a NUL byte; texts with one go through open
// as a std::string.
struct Lookup {
    const char *text, *section, *key, *expected;  // expected null: not found
};

// Every case writes its ini text into a fresh directory and opens it by its
// relative name without extension, so the default "ini" is appended.
class Ini : public testing::Test {
protected:
    // Runs also after a test that closed the handle itself, so a second close must do no harm.
    void TearDown() override { VXIniClose(&ini); }

    // The old text goes before the handle takes the new one. A failed ASSERT_EQ leaves only this
    // function, not the test that called it.
    void open(const std::string &text) {
        VXIniClose(&ini);
        dir.write("t.ini", text);
        ASSERT_EQ(0, VXIniOpen(&ini, "t"));
    }

    // The return value tells a found key from a missing one, so "Key=" gives an empty string and
    // not nullopt. On a miss the default must have been copied out. The buffer cuts values to 255
    // characters.
    Value get(const char *section, const char *key) {
        char out[256];
        if (VXIniGetString(&ini, section, key, "(default)", out, sizeof out)) return out;
        EXPECT_STREQ("(default)", out);
        return std::nullopt;
    }

    // An empty continuation line comes back as "", the end of the run as nullopt.
    Value next() {
        char out[256];
        if (VXIniNextLine(&ini, out, sizeof out)) return out;
        return std::nullopt;
    }

    // Each lookup on a freshly opened text.
    void expect_lookups(const std::vector<Lookup> &cases) {
        for (const Lookup &c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "text \"" << c.text << "\", section "
                         << (c.section ? c.section : "null") << ", key \"" << c.key << "\"");
            open(c.text);
            EXPECT_EQ(c.expected ? Value(c.expected) : std::nullopt, get(c.section, c.key));
        }
    }

    // The whole buffer: the text and its three-byte tail.
    std::string stored() const { return std::string(ini.text, ini.length + 3); }

    vxtest::TempDir dir;
    // Zeroed, because open hands it to VXIniClose before anything was ever opened.
    VXIniHandle ini{};
};

// A key is all that stands between the line start and an "=", blanks included. The key asked for
// decides which "=" splits the line: "a=b=c" gives "b=c" for "a" and "c" for "a=b". Values keep
// their leading blanks and lose trailing blanks and tabs. Semicolons and quotes have no meaning, a
// carriage return is dropped even inside a value, and of repeated keys the first wins.
TEST_F(Ini, ReadsKeysExactlyAsWritten) {
    expect_lookups({
        {"[S]\nKey=\n", "S", "Key", ""},
        {"[S]\nKey =5\n", "S", "Key", nullptr},
        {"[S]\nKey =5\n", "S", "Key ", "5"},
        {"[S]\nKey = 5\n", "S", "Key ", " 5"},
        {"[S]\nKey=  v  \n", "S", "Key", "  v"},
        {"[S]\nKey=v \t \n", "S", "Key", "v \t"},
        {"[S]\n  Key=1\n", "S", "Key", nullptr},
        {"[S]\n  Key=1\n", "S", "  Key", "1"},
        {"[S]\na=b=c\n", "S", "a", "b=c"},
        {"[S]\na=b=c\n", "S", "a=b", "c"},
        {"[S]\nKEY=1\n", "S", "key", "1"},
        {"[S]\nK\xE9y=1\n", "S", "K\xC9Y", nullptr},  // only ASCII letters fold in keys
        {"[S]\nkey=1\nKEY=2\n", "S", "Key", "1"},
        {"[S]\n;k=1\n", "S", "k", nullptr},
        {"[S]\n;k=1\n", "S", ";k", "1"},
        {"[S]\nk=\"q\" ; #x\n", "S", "k", "\"q\" ; #x"},
        {"[S]\nnoequals\nk=1\n", "S", "k", "1"},
        {"[S]\nk=a\rb\r\n", "S", "k", "ab"},
        {"[S]\nk=1", "S", "k", "1"},
    });
}

// The name in the file is the pattern, the name asked for is plain text: [Prog*] answers to
// "ProgramA", but "Prog*" does not find [ProgramA]. The first match in file order wins, so [Prog*]
// hides a later [ProgramA], and a second [S] is not searched for k2. A body ends at the next line
// that begins with "[", even when that line is no complete header.
TEST_F(Ini, FindsSectionsByTheFilesPatterns) {
    expect_lookups({
        {"k=0\n[S]\nx=1\n", "S", "k", nullptr},
        {"k=0\n[S]\nk=1\n", "S", "k", "1"},
        {"[S] behind ] the name\nk=1\n", "S", "k", "1"},
        {"[My Sect]\nk=1\n", "my sect", "k", "1"},
        {"[ S ]\nk=1\n", "S", "k", nullptr},
        {"[prog]\nk=1\n", "PROG", "k", "1"},
        {"[Prog*]\nk=1\n", "ProgramA", "k", "1"},
        {"[ProgramA]\nk=1\n", "Prog*", "k", nullptr},
        {"[Prog?]\nk=1\n", "Prog1", "k", "1"},
        {"[Prog?]\nk=1\n", "Prog12", "k", nullptr},
        {"[*]\nk=1\n", "Anything", "k", "1"},
        {"[Prog*]\nk=1\n[ProgramA]\nk=2\n", "ProgramA", "k", "1"},
        {"[S]\nk=1\n[S]\nk2=2\n", "S", "k2", nullptr},
        {"[s]\nk=1\n[S]\nk=2\n", "S", "k", "1"},
        {"[S]\nk=1 [T]\nj=2\n", "S", "j", "2"},  // "[" inside a line is no header
        {"[S]\nk=1 [T]\nj=2\n", "T", "j", nullptr},
        {"[S]\nk=1\n\n\n[T]\nk=2\n", "T", "k", "2"},
        {"[S]\n[T]\nk=2\n", "S", "k", nullptr},
        {"[S]\nk=1\n[T]\n", "T", "k", nullptr},
        {"[S]\nk=1\n[not a header\nj=2\n", "S", "j", nullptr},
        // A name runs to the next "]", across line ends.
        {"[S\nk=1\n[T]\nj=2\n", "T", "j", "2"},
        {"[S\nk=1\n[T]\nj=2\n", "S", "k", nullptr},
        // A "[" with no "]" behind it ends the search.
        {"[S]\nk=1\n[T\nj=2\n", "S", "k", "1"},
        {"[S]\nk=1\n[T\nj=2\n", "T", "j", nullptr},
    });
}

// The fallback applies both when the section lacks the key and when the section itself is missing.
// An empty value counts as found, so "c=" gives "" and does not go on to the default section.
TEST_F(Ini, FallsBackToTheDefaultSection) {
    const char *text = "[Prog]\na=1\nc=\n[VXDefault]\na=0\nb=2\n";
    expect_lookups({
        {text, "Prog", "a", "1"},
        {text, "Prog", "b", "2"},
        {text, "Prog", "c", ""},
        {text, "Prog", "d", nullptr},
        {text, "Other", "a", "0"},
        {text, "vxdefault", "b", "2"},
        {text, "vxdefault", "d", nullptr},
        {text, nullptr, "a", "1"},      // the first section
        {text, nullptr, "b", nullptr},  // no fallback without a section
        // Any section whose pattern matches "VXDefault" is the default section.
        {"[Prog]\na=1\n[*]\nb=9\n[VXDefault]\nb=2\n", "Prog", "b", "9"},
        {"[Prog]\na=1\n", "Prog", "b", nullptr},
    });
}

// The default is for missing keys alone: a value that is empty or no number converts to 0, not to
// 99. 4294967295 does not fit an int32_t and comes out as -1.
TEST_F(Ini, ConvertsIntegersAndBooleans) {
    open(
        "[S]\nhex=0x28\nchar='A\nneg=-7\nword=abc\nempty=\nblanks=  12  \nbig=4294967295\n"
        "b1=Yes\nb2=yes\nb3=true\nb4=1\nb5=On\nb6=No\nb7=0\nb8=Off\nb9=2\nb10=-1\n"
        "b11=10\nb12=Tomorrow\nb13=\nb14=  on\n");
    struct Case {
        const char *key;
        int32_t expected;
    };
    for (Case c : {Case{"hex", 40},
                   {"char", 65},
                   {"neg", -7},
                   {"word", 0},
                   {"empty", 0},
                   {"blanks", 12},
                   {"big", -1},
                   {"missing", 99}}) {
        EXPECT_EQ(c.expected, VXIniGetInt(&ini, "S", c.key, 99)) << c.key;
    }
    // Neither a test for nonzero nor one for whole words would pass here: "10" and "Tomorrow" are
    // true, "2" and "-1" are false. A missing key hands the default back as it is, 7 and not 1.
    for (Case c : {Case{"b1", 1},
                   {"b2", 1},
                   {"b3", 1},
                   {"b4", 1},
                   {"b5", 1},
                   {"b6", 0},
                   {"b7", 0},
                   {"b8", 0},
                   {"b9", 0},
                   {"b10", 0},
                   {"b11", 1},
                   {"b12", 1},
                   {"b13", 0},
                   {"b14", 1},
                   {"missing", 7}}) {
        EXPECT_EQ(c.expected, VXIniGetBool(&ini, "S", c.key, 7)) << c.key;
    }
}

TEST_F(Ini, CrLfAndLfAndNoFinalLineFeedReadAlike) {
    const std::string lf = "[A]\nx=1\ny=  two  \n+more\n[B]\nz=3\nlast=end";
    std::string crlf;
    // The s suffix gives both branches of the conditional the same type, std::string.
    for (char c : lf) crlf += c == '\n' ? "\r\n"s : std::string(1, c);
    // Both line ends, each with and without a last one. "last=end" is the final line, so two of
    // the four texts stop right behind its value.
    for (const std::string &text : {lf + "\n", lf, crlf + "\r\n", crlf}) {
        SCOPED_TRACE(text);
        open(text);
        EXPECT_EQ("1", get("A", "x"));
        EXPECT_EQ("  two", get("A", "y"));
        EXPECT_EQ("more", next());
        EXPECT_EQ("3", get("B", "z"));
        EXPECT_EQ("end", get("B", "last"));
        // B is the current section after the calls above, and z stands there; asking for A must
        // leave it.
        EXPECT_EQ(std::nullopt, get("A", "z"));
    }
}

TEST_F(Ini, CutsValuesAndDefaultsToTheBuffer) {
    open("[S]\nk=abcdef\nt=ab  cd\n");
    char out[8];
    // The filler shows any byte written beyond the size that was passed.
    memset(out, '#', sizeof out);
    // The size counts the terminating NUL, so 4 leaves room for three characters.
    EXPECT_EQ(1, VXIniGetString(&ini, "S", "k", "", out, 4));
    EXPECT_STREQ("abc", out);
    EXPECT_EQ(1, VXIniGetString(&ini, "S", "t", "", out, 5));
    EXPECT_STREQ("ab", out);  // cut to "ab  ", then the blanks go
    // Room for the NUL alone still reports the key as found.
    EXPECT_EQ(1, VXIniGetString(&ini, "S", "k", "", out, 1));
    EXPECT_STREQ("", out);
    EXPECT_EQ(0, VXIniGetString(&ini, "S", "none", "defgh", out, 4));
    EXPECT_STREQ("def", out);
    // This also covers the call with size 5: the blanks of "ab  " go before the NUL is set, so it
    // lands in out[2] and out[4] stays untouched.
    EXPECT_EQ('#', out[4]);  // nothing written behind the cut

    // When default and buffer are the same memory, the text stays whole and is not even cut to the
    // size of 3.
    strcpy(out, "keep");
    EXPECT_EQ(0, VXIniGetString(&ini, "S", "none", out, out, 3));
    EXPECT_STREQ("keep", out);
    EXPECT_EQ(0, VXIniGetString(&ini, "S", "none", nullptr, out, sizeof out));
    EXPECT_STREQ("", out);
}

// A line that begins with "+" belongs to the key above it and is returned without the "+". Leading
// blanks stay and trailing ones go, so "+  d  " gives "  d", and a bare "+" is a line with an
// empty text.
TEST_F(Ini, ReadsContinuationLinesOneAtATime) {
    open("[S]\nDataDir=a\n+b\n+c\nNext=1\n+  d  \n+\n+abcdef\n+g\n[T]\n+h\n");
    EXPECT_EQ("a", get("S", "DataDir"));
    EXPECT_EQ("b", next());
    EXPECT_EQ("c", next());
    EXPECT_EQ(std::nullopt, next());
    EXPECT_EQ(std::nullopt, next());  // stays on the line that ended the run
    EXPECT_EQ("1", get("S", "Next"));
    EXPECT_EQ("  d", next());
    EXPECT_EQ("", next());
    char small[3];
    EXPECT_EQ(1, VXIniNextLine(&ini, small, sizeof small));
    EXPECT_STREQ("ab", small);
    EXPECT_EQ("g", next());  // the cut line was passed whole
    // The header [T] ends the run, so the "+h" below it is not taken for a line of Next.
    EXPECT_EQ(std::nullopt, next());

    // A lookup that finds nothing must also leave no continuation lines to read.
    EXPECT_EQ(std::nullopt, get("S", "missing"));
    EXPECT_EQ(std::nullopt, next());
}

TEST_F(Ini, RemembersTheCurrentSectionUntilForgotten) {
    open("[S]\n+a\nk=1\n+b\n[T]\nk=2\n");
    ASSERT_EQ(1, VXIniFindSection(&ini, "S"));
    EXPECT_EQ("a", next());  // the cursor starts at the body
    ASSERT_NE(nullptr, VXIniFindKey(&ini, "k"));
    // The cursor stays behind "k=1", so next gives "b". A new search would put it back to the
    // start of the body and give "a".
    ASSERT_EQ(1, VXIniFindSection(&ini, "s"));  // the same name: no new search
    EXPECT_EQ("b", next());

    // Puts the cursor in front of "+b" again, so that the empty result below comes from forgetting
    // the section and not from a run already read to its end.
    ASSERT_NE(nullptr, VXIniFindKey(&ini, "k"));
    VXIniForgetSection(&ini);
    EXPECT_EQ(std::nullopt, next());
    EXPECT_STREQ("", ini.section_name);
    ASSERT_EQ(1, VXIniFindSection(&ini, "S"));  // searched again
    EXPECT_EQ("a", next());

    ASSERT_EQ(1, VXIniFindSection(&ini, "T"));
    EXPECT_STREQ("T", ini.section_name);
    // A search that fails also drops T, which was current until here.
    EXPECT_EQ(0, VXIniFindSection(&ini, "U"));
    EXPECT_EQ(nullptr, VXIniFindKey(&ini, "k"));  // nothing is current any more
}

// Null stands for the current section, and for the first one in the file when none is current. A
// section taken as the first leaves section_name empty, since no name was asked for.
TEST_F(Ini, NullSectionKeepsTheCurrentOneOrTakesTheFirst) {
    open("[A]\nk=1\n[B]\nk=2\n");
    EXPECT_EQ("1", get(nullptr, "k"));
    EXPECT_EQ("2", get("B", "k"));
    EXPECT_EQ("2", get(nullptr, "k"));
    EXPECT_STREQ("B", ini.section_name);
    VXIniForgetSection(&ini);
    EXPECT_EQ("1", get(nullptr, "k"));
    EXPECT_STREQ("", ini.section_name);
}

TEST_F(Ini, CutsKeysTo39AndFileSectionNamesTo79Characters) {
    const std::string key39 = "K" + std::string(38, 'e'), key45 = key39 + "ABCDEF";
    open("[S]\n" + key39 + "=short\n");
    // The 45 characters asked for are cut to 39 and so match the short key in the file.
    EXPECT_EQ("short", get("S", key45.c_str()));
    open("[S]\n" + key45 + "=long\n");
    // The key in the file is not cut, so one longer than 39 characters cannot be found even by its
    // full name.
    EXPECT_EQ(std::nullopt, get("S", key45.c_str()));

    // With sections it is the other way round: the file's name is cut to 79 characters and the one
    // asked for is compared whole, so 79 characters match and the full 85 do not.
    const std::string name85 = std::string(85, 'n'), name79 = name85.substr(0, 79);
    open("[" + name85 + "]\nk=1\n");
    EXPECT_EQ("1", get(name79.c_str(), "k"));
    EXPECT_EQ(std::nullopt, get(name85.c_str(), "k"));

    const std::string asked(200, 'a');
    open("[*]\nk=1\n");
    EXPECT_EQ("1", get(asked.c_str(), "k"));
    EXPECT_EQ(asked.substr(0, 79), ini.section_name);
    // The remembered name was cut to 79 characters and the one asked for still has 200; the
    // repeated lookup must find the section all the same.
    EXPECT_EQ("1", get(asked.c_str(), "k"));
}

// The file has 8 bytes. Both carriage returns are dropped and the NUL ends the text, which leaves
// the three characters "a\nb".
TEST_F(Ini, LoadsTheTextWithItsTail) {
    open("a\r\nb\r\0c\n"s);
    EXPECT_EQ(1, ini.open_count);
    EXPECT_EQ(3u, ini.length);
    // The capacity comes from the file size plus the tail, not from the shorter text that remains.
    EXPECT_EQ(8u + 3u, ini.capacity);
    // The tail is a line feed, a "[" and a NUL. It ends a last line that has no line feed, and it
    // looks like the start of a next section, which is where a body ends.
    EXPECT_EQ("a\nb\n[\0"s, stored());
    EXPECT_EQ(ini.text, ini.cursor);

    open("");
    EXPECT_EQ("\n[\0"s, stored());
    EXPECT_EQ(3u, ini.capacity);

    VXIniClose(&ini);
    EXPECT_EQ(0, ini.open_count);
    EXPECT_EQ(nullptr, ini.text);
}

// Every carriage return goes and every other byte stays in its order,
// whatever the spacing of the returns: runs of them, one in every byte or
// two, one in 15, 16 or 17 bytes, in 63, 64 or 65, none for a long stretch,
// at the start and the very end; each spacing alone and all of them in one
// text; with the processor's vector loop and without.
TEST_F(Ini, LosesEveryCarriageReturnWhereverItStands) {
    const struct {
        size_t gap;  // bytes between returns, 0: a run of them
        size_t count;
    } spacings[] = {{1, 300}, {2, 200}, {15, 100}, {16, 100}, {17, 100},
                    {63, 20}, {64, 20}, {65, 20},  {300, 5},  {0, 40}};
    std::vector<std::string> texts(1);
    for (const auto &spacing : spacings) {
        std::string text;
        for (size_t i = 0; i < spacing.count; ++i) {
            text += '\r';
            for (size_t j = 0; j < spacing.gap; ++j) text += static_cast<char>('a' + (i + j) % 26);
        }
        texts.push_back(text);
        texts[0] += text;
    }
    for (uint32_t features : {~0u, 0u}) {
        seam_limit_cpu(features);
        for (const std::string &text : texts) {
            for (const std::string &whole : {text + "\r\nx\r", "y" + text}) {
                open(whole);
                std::string kept = whole;
                kept.erase(std::remove(kept.begin(), kept.end(), '\r'), kept.end());
                EXPECT_EQ(kept + "\n[\0"s, stored())
                    << whole.size() << " bytes, features " << features;
            }
        }
    }
}

TEST_F(Ini, NullNameGivesAnEmptyText) {
    ASSERT_EQ(0, VXIniOpen(&ini, nullptr));
    EXPECT_EQ(1, ini.open_count);
    EXPECT_EQ(0u, ini.length);
    EXPECT_EQ(3u, ini.capacity);
    EXPECT_EQ("\n[\0"s, stored());
    EXPECT_EQ(0, VXIniFindSection(&ini, "S"));
    // The tail's own "[" must not pass for a first section; no "]" follows it.
    EXPECT_EQ(0, VXIniFindSection(&ini, nullptr));
    EXPECT_EQ(std::nullopt, get("S", "k"));
    EXPECT_EQ(5, VXIniGetInt(&ini, "S", "k", 5));
}

// A failed open still leaves the count at 1 but no text. Every getter must then give its default,
// and the handle is closed like any other.
TEST_F(Ini, MissingFileLeavesAnOpenHandleWithoutText) {
    EXPECT_EQ(-1010, VXIniOpen(&ini, "missing"));
    EXPECT_EQ(1, ini.open_count);
    EXPECT_EQ(nullptr, ini.text);
    EXPECT_EQ(std::nullopt, get("S", "k"));
    EXPECT_EQ(-3, VXIniGetInt(&ini, "S", "k", -3));
    EXPECT_EQ(2, VXIniGetBool(&ini, "S", "k", 2));
    EXPECT_EQ(0, VXIniFindSection(&ini, nullptr));
    EXPECT_EQ(std::nullopt, next());
    VXIniClose(&ini);
    EXPECT_EQ(0, ini.open_count);
}

TEST_F(Ini, RefusedMemoryGivesOutOfMemory) {
    seam_fail(SEAM_HEAP, 1);
    EXPECT_EQ(-1001, VXIniOpen(&ini, nullptr));
    EXPECT_EQ(1, ini.open_count);
    EXPECT_EQ(nullptr, ini.text);

    dir.write("t.ini", "[S]\nk=1\n");
    int free_fd = dup(0);  // the lowest free descriptor, to see that the file is closed
    close(free_fd);
    seam_fail(SEAM_HEAP, 1);
    EXPECT_EQ(-1001, VXIniOpen(&ini, "t"));
    EXPECT_EQ(nullptr, ini.text);
    EXPECT_EQ(std::nullopt, get("S", "k"));
    int after = dup(0);
    close(after);
    EXPECT_EQ(free_fd, after);
    EXPECT_EQ(0, VXIniOpen(&ini, "t"));
    EXPECT_EQ("1", get("S", "k"));
}

TEST_F(Ini, SizeWithoutRoomForTheTailIsRefused) {
    // A sparse file whose size plus the tail would wrap around 32 bits.
    dir.write("huge.ini", "");
    std::error_code error;
    // 0xFFFFFFFD + 3 is 0x100000000, which is 0 in 32 bits. The size by itself still fits, so the
    // result is out of memory and not the too-large error of the next test.
    std::filesystem::resize_file(dir.file("huge.ini"), 0xFFFFFFFDu, error);
    if (error) GTEST_SKIP() << "no sparse file of 4 GB here: " << error.message();
    EXPECT_EQ(-1001, VXIniOpen(&ini, "huge"));
    EXPECT_EQ(nullptr, ini.text);
}

TEST_F(Ini, FilesOf4GiBOrMoreAreTooLarge) {
    // Sparse files that begin with a key: cut to 32 bits, 4 GiB + 5 bytes
    // would read as the five bytes "[S]\nk".
    dir.write("huge.ini", "[S]\nk=1\n");
    for (uint64_t size : {uint64_t{1} << 32, (uint64_t{4} << 30) + 5}) {
        if (!dir.sparse("huge.ini", size)) GTEST_SKIP() << "no sparse files here";
        EXPECT_EQ(-1005, VXIniOpen(&ini, "huge")) << size;
        EXPECT_EQ(nullptr, ini.text);
        EXPECT_EQ(1, ini.open_count);
    }
}

#if defined(__unix__)
// Opening waits for nothing: a FIFO without a writer is an empty file, and
// one with a writer is read until the writer is done.  A regression would
// hang, so each case runs in a child with a watchdog.
TEST_F(Ini, APipeIsReadAsAStreamOnLinux) {
    // As process substitution hands it over: /proc/self/fd/N, the writer at
    // work, more text than the first buffer holds.  The final "." keeps the
    // name free of the default extension.
    const std::string text = "[S]\n" + std::string(10000, ';') + "\nk=1\n";
    EXPECT_IN_CHILD([&] {
        int ends[2];
        ASSERT_EQ(0, pipe(ends));
        std::thread writer([&] {
            EXPECT_EQ(static_cast<ssize_t>(text.size()), write(ends[1], text.data(), text.size()));
            close(ends[1]);
        });
        EXPECT_EQ(0, VXIniOpen(&ini, ("/proc/self/fd/" + std::to_string(ends[0]) + ".").c_str()));
        writer.join();
        close(ends[0]);
        EXPECT_EQ(text.size(), ini.length);
        EXPECT_EQ("1", get("S", "k"));
    });
}
#endif

#if defined(__unix__)
TEST_F(Ini, AFifoWithoutAWriterIsEmptyOnLinux) {
    ASSERT_EQ(0, mkfifo(dir.file("fifo.ini").c_str(), 0600));
    EXPECT_IN_CHILD([&] {
        EXPECT_EQ(0, VXIniOpen(&ini, "fifo"));
        EXPECT_EQ(0u, ini.length);
        EXPECT_EQ(std::nullopt, get("S", "k"));
    });
}

// A FIFO is read with a bound: at most 16 MiB, and no longer than the idle
// limit (shortened by the seam here) without data.  A regression would hang
// or fill the memory, so each case runs in a child with a watchdog.
TEST_F(Ini, AFifoIsReadWithABoundOnLinux) {
    const uint32_t limit = 16u << 20;
    const std::string head = "[S]\nk=1\n";
    enum Writer { SILENT, TEXT, ENDLESS };
    const struct {
        const char *what;
        Writer writer;
        std::string text;
        int32_t code;
    } cases[] = {
        {"a writer that sends nothing", SILENT, "", -1012},
        {"a short text", TEXT, head, 0},
        {"a text as long as the limit", TEXT, head + std::string(limit - head.size(), ';'), 0},
        {"one byte more", TEXT, head + std::string(limit - head.size() + 1, ';'), -1005},
        {"an endless writer", ENDLESS, "", -1005},
    };
    ASSERT_EQ(0, mkfifo(dir.file("fifo.ini").c_str(), 0600));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_IN_CHILD([&] {
            vxtest::FifoWriter writer(dir.file("fifo.ini"));
            ASSERT_TRUE(writer.ok());
            if (c.writer == SILENT) seam_whole_read_idle(100);
            if (c.writer == TEXT) writer.send(c.text);
            if (c.writer == ENDLESS) writer.send_forever();
            struct rusage before;
            getrusage(RUSAGE_SELF, &before);
            EXPECT_EQ(c.code, VXIniOpen(&ini, "fifo"));
            struct rusage after;
            getrusage(RUSAGE_SELF, &after);
            const uint64_t sent = writer.stop();
            if (c.code == 0) {
                EXPECT_EQ(c.text.size(), ini.length);
                EXPECT_EQ("1", get("S", "k"));
            } else {
                EXPECT_EQ(nullptr, ini.text);
            }
            if (c.writer == ENDLESS) {
                // The reader stopped one byte past the limit: what the writer got
                // rid of beyond it lay in the FIFO.
                EXPECT_GT(sent, limit);
                EXPECT_LT(sent, limit + (256u << 10));
                // A sanitizer's or valgrind's heap keeps freed blocks a while.
#if !defined(VXTEST_SANITIZED)
                if (!vxtest::under_valgrind()) {
                    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 24 << 10);  // KiB
                }
#endif
            }
        });
    }
}
#endif

TEST_F(Ini, DevicesAndDirectoriesAreRefused) {
    // Refused as Windows refuses a directory opened as a file.
    dir.mkdir("folder.ini");
    // "folder" gets the default extension and so names the directory made above, while the final
    // "." keeps the extension off the zero device. Reading that device would never come to an end,
    // hence the child process.
    for (const char *name : {"NUL:", "Z:\\dev\\zero.", "folder"}) {
        EXPECT_IN_CHILD([&] {
            EXPECT_EQ(-1016, VXIniOpen(&ini, name)) << name;
            EXPECT_EQ(nullptr, ini.text);
        });
    }
}

// The NUL may stand at a line start, inside a line or at the very first byte. In the second text
// it cuts the line of k, whose value "1" is still read.
TEST_F(Ini, TextEndsAtItsFirstNul) {
    open("[S]\nk=1\n\0[T]\nj=2\n"s);
    EXPECT_EQ("1", get("S", "k"));
    EXPECT_EQ(std::nullopt, get("T", "j"));
    open("[S]\nk=1\0rest\nj=2\n"s);
    EXPECT_EQ("1", get("S", "k"));
    EXPECT_EQ(std::nullopt, get("S", "j"));
    open("\0[S]\nk=1\n"s);
    EXPECT_EQ(0u, ini.length);
    EXPECT_EQ(std::nullopt, get("S", "k"));
}

TEST_F(Ini, MalformedTextGivesDefaults) {
    open("[S]k=1");  // no line end: the key is behind the header
    EXPECT_EQ(1, VXIniFindSection(&ini, "S"));
    EXPECT_EQ(std::nullopt, get("S", "k"));
    open("k=1");
    EXPECT_EQ(std::nullopt, get("S", "k"));
    EXPECT_EQ(std::nullopt, get(nullptr, "k"));
    // A long text without any "[" has no first section either.
    open(std::string(100000, 'x'));
    EXPECT_EQ(0, VXIniFindSection(&ini, nullptr));
    open("[S\nk=1\n");
    EXPECT_EQ(0, VXIniFindSection(&ini, "S"));
    EXPECT_EQ(0, VXIniFindSection(&ini, nullptr));
    open("[A]\na=1\n[B\n");
    // The search for C ends at "[B", which has no "]" behind it; A stands before that point and is
    // still found.
    EXPECT_EQ(std::nullopt, get("C", "a"));
    EXPECT_EQ("1", get("A", "a"));
}

TEST_F(Ini, SurvivesBinaryNoise) {
    // Bytes 1 to 255 but no wildcards, so no noise header can match "Known".
    std::string noise;
    // A fixed seed gives the same noise on every run.
    uint32_t seed = 12345;
    while (noise.size() < 65536) {
        seed = seed * 1103515245u + 12345u;
        // The remainder is 0 to 254, so the byte is 1 to 255 and no NUL ends the text early.
        char c = (char)(1 + (seed >> 16) % 255);
        if (c != '*' && c != '?') noise += c;
    }
    open(noise + "\n[Known]\nk=1\n");
    size_t carriage_returns = std::count(noise.begin(), noise.end(), '\r');
    // The 13 are the characters of "\n[Known]\nk=1\n", and each carriage return in the noise is
    // missing from the stored text.
    EXPECT_EQ(noise.size() + 13 - carriage_returns, ini.length);
    EXPECT_EQ("\n[\0"s, std::string(ini.text + ini.length, 3));
    EXPECT_EQ("1", get("Known", "k"));
    EXPECT_EQ(std::nullopt, get("Unknown", "k"));
}

TEST_F(Ini, ReadsLinesOf100KB) {
    const std::string big(100000, 'v');
    open("[S]\nlong=" + big + "\nafter=1\n+" + big + "\n+z\n" + std::string(100000, '=') +
         "\nk=2\n[" + std::string(100000, 'n') + "]\nk=3\n");
    EXPECT_EQ(big.substr(0, 255), get("S", "long"));
    EXPECT_EQ("1", get("S", "after"));
    // The buffer holds 255 characters, but the cursor passes the whole line, so the next call
    // gives "z" and not the rest of this one.
    EXPECT_EQ(big.substr(0, 255), next());
    EXPECT_EQ("z", next());
    EXPECT_EQ("2", get("S", "k"));
    // The name of 100000 characters is cut to 79 and matches a request of just that length.
    EXPECT_EQ("3", get(std::string(79, 'n').c_str(), "k"));
}

TEST_F(Ini, Reads10MBOfText) {
    std::string text;
    int last = 0;
    while (text.size() < 10 * 1024 * 1024) {
        std::string n = std::to_string(++last);
        text += "[Sec" + n + "]\nkey=" + n + "\nx=y\n";
    }
    open(text);
    EXPECT_EQ(text.size(), ini.length);
    // The last section is the farthest from the start, so the search has to pass all the others.
    EXPECT_EQ(last, VXIniGetInt(&ini, ("Sec" + std::to_string(last)).c_str(), "key", -1));
    EXPECT_EQ(-1, VXIniGetInt(&ini, "Missing", "key", -1));

    // Many unclosed headers before a single "]".
    text.clear();
    while (text.size() < 10 * 1024 * 1024) text += "[a\n";
    // About 3.5 million headers share the one "]" at the end. Looking for it anew from each "["
    // would read up to 10 MB every time, so the search must not repeat that work.
    open(text + "]\n[Z]\nk=1\n");
    EXPECT_EQ("1", get("Z", "k"));
}

// The kernel ini: one global handle.
class KernelIni : public testing::Test {
protected:
    // Only writes the file; each test opens it itself, so the state before the first open can be
    // tested too.
    void SetUp() override {
        dir.write("k.ini",
                  "[Prog]\nLogErrors=yes\nFiles=0x10\nDataDir=a\n+b\n[VXDefault]\nTitle=x  \n");
    }
    void TearDown() override {
        // A test may have cleared this flag and stopped before setting it again. The reset then
        // empties the handle whatever its open count is.
        vx_attached = 1;
        vx_config_reset();
    }
    Value get(const char *section, const char *key) {
        char out[64];
        if (VXConfigGetString(section, key, "(default)", out, sizeof out)) return out;
        EXPECT_STREQ("(default)", out);
        return std::nullopt;
    }
    vxtest::TempDir dir;
};

TEST_F(KernelIni, GettersReadTheKernelIniWithFallback) {
    ASSERT_EQ(0, VXConfigOpen("k"));
    EXPECT_EQ(1, VXConfigGetBool("Prog", "LogErrors", 0));
    EXPECT_EQ(16, VXConfigGetInt("Prog", "Files", 0));
    EXPECT_EQ("a", get("Prog", "DataDir"));
    char line[16];
    EXPECT_EQ(1, VXConfigNextLine(line, sizeof line));
    EXPECT_STREQ("b", line);
    EXPECT_EQ(0, VXConfigNextLine(line, sizeof line));
    // Title stands only in VXDefault, so this goes through the fallback.
    EXPECT_EQ("x", get("Prog", "Title"));
    EXPECT_EQ(std::nullopt, get("Prog", "Missing"));
    EXPECT_EQ(1, VXConfigSectionExists("prog"));
    // This check has no fallback: Other is missing although VXDefault is there.
    EXPECT_EQ(0, VXConfigSectionExists("Other"));

    VXIniHandle *handle = VXConfigHandle();
    ASSERT_NE(nullptr, handle->text);
    EXPECT_EQ(16, VXIniGetInt(handle, "Prog", "Files", 0));
}

TEST_F(KernelIni, HoldsNoTextBeforeOpenAndAfterTheLastClose) {
    char line[16];
    EXPECT_EQ(std::nullopt, get("Prog", "Files"));
    EXPECT_EQ(5, VXConfigGetInt("Prog", "Files", 5));
    EXPECT_EQ(3, VXConfigGetBool("Prog", "LogErrors", 3));
    EXPECT_EQ(0, VXConfigSectionExists("Prog"));
    EXPECT_EQ(0, VXConfigSectionExists(nullptr));
    EXPECT_EQ(0, VXConfigNextLine(line, sizeof line));
    VXConfigClose();  // at count 0: nothing
    EXPECT_EQ(0, VXConfigHandle()->open_count);

    ASSERT_EQ(0, VXConfigOpen("k"));
    // There is no file of this name, yet the call succeeds, because an open handle does not load
    // again.
    ASSERT_EQ(0, VXConfigOpen("another"));  // only counts; the text stays
    EXPECT_EQ(2, VXConfigHandle()->open_count);
    VXConfigClose();
    EXPECT_EQ(16, VXConfigGetInt("Prog", "Files", 0));
    VXConfigClose();
    EXPECT_EQ(nullptr, VXConfigHandle()->text);
    EXPECT_EQ(0, VXConfigGetInt("Prog", "Files", 0));
    EXPECT_EQ(0, VXConfigSectionExists("Prog"));
    EXPECT_EQ(0, VXConfigNextLine(line, sizeof line));
}

// Where the kernel ini's sections were found is kept between lookups, and
// each change of the text, each load of another text and each move of the
// text elsewhere finds them again: sections missing before and added later,
// moved behind an insertion, or of another file.
TEST_F(KernelIni, SectionsFoundFollowEachChangeOfTheText) {
    ASSERT_EQ(0, VXConfigOpen("k"));
    VXIniHandle *handle = VXConfigHandle();
    EXPECT_EQ(std::nullopt, get("Late", "k"));  // not found: falls back, not there either
    EXPECT_EQ("x", get("Late", "Title"));
    EXPECT_EQ(0, VXIniSetValue(handle, "Late", "k", "1"));
    EXPECT_EQ("1", get("Late", "k"));
    EXPECT_EQ("x", get("Prog", "Title"));
    // A longer value in the first section moves every header behind it; the
    // next change gives the text its old length back with another layout.
    EXPECT_EQ(0, VXIniSetValue(handle, "Prog", "DataDir", "a-much-longer-value"));
    EXPECT_EQ("1", get("Late", "k"));
    EXPECT_EQ("x", get("Prog", "Title"));
    const uint32_t length = handle->length;
    EXPECT_EQ(0, VXIniSetValue(handle, "Prog", "DataDir", "a"));
    EXPECT_EQ(0, VXIniSetValue(handle, "VXDefault", "Title", "x-a-much-longer-value"));
    EXPECT_EQ(length, handle->length);
    EXPECT_EQ("1", get("Late", "k"));
    EXPECT_EQ("x-a-much-longer-value", get("Prog", "Title"));
    EXPECT_EQ(0, VXIniSetValue(handle, "VXDefault", "Title", "x"));
    EXPECT_EQ("a", get("Prog", "DataDir"));
    EXPECT_EQ(1, VXConfigSectionExists("Late"));
    // A line goes from the first section and one of the same length comes
    // into the last: the old length, every header after the first moved.
    const uint32_t same = handle->length;
    EXPECT_EQ("x", get("Late", "Title"));
    EXPECT_EQ(0, VXIniSetValue(handle, "Prog", "Files", nullptr));
    EXPECT_EQ(0, VXIniSetValue(handle, "Late", "Files", "0x10"));
    EXPECT_EQ(same, handle->length);
    EXPECT_EQ("x", get("Late", "Title"));
    EXPECT_EQ(16, VXConfigGetInt("Late", "Files", 0));
    EXPECT_EQ(std::nullopt, get("Prog", "Files"));

    // Another text of the same length in the same handle.
    VXConfigClose();
    dir.write("k.ini",
              "[Late]\nLogErrors=yes\nFiles=0x10\nDataDir=a\n+b\n[VXDefault]\nTitle=y  \n");
    ASSERT_EQ(0, VXConfigOpen("k"));
    EXPECT_EQ(0, VXConfigSectionExists("Prog"));
    EXPECT_EQ(16, VXConfigGetInt("Late", "Files", 0));
    EXPECT_EQ(0, VXConfigGetInt("Prog", "Files", 0));
    EXPECT_EQ("y", get("Prog", "Title"));
    char line[16];
    EXPECT_EQ(1, VXConfigGetBool("Late", "LogErrors", 0));
    EXPECT_EQ("a", get("Late", "DataDir"));
    EXPECT_EQ(1, VXConfigNextLine(line, sizeof line));
    EXPECT_STREQ("b", line);
}

TEST_F(KernelIni, FailedOpenCountsUntilClosed) {
    EXPECT_EQ(-1010, VXConfigOpen("missing"));
    EXPECT_EQ(1, VXConfigHandle()->open_count);
    EXPECT_EQ(4, VXConfigGetInt("Prog", "Files", 4));
    // Without this close the next open would only raise the count, and the handle would stay
    // without text.
    VXConfigClose();
    EXPECT_EQ(0, VXConfigHandle()->open_count);
    ASSERT_EQ(0, VXConfigOpen("k"));
    EXPECT_EQ(16, VXConfigGetInt("Prog", "Files", 0));
}

// While vx_attached is 0, a close changes neither the count nor the text; the same call works
// again once the flag is back.
TEST_F(KernelIni, CloseDoesNothingWhileDetached) {
    ASSERT_EQ(0, VXConfigOpen("k"));
    vx_attached = 0;
    VXConfigClose();
    EXPECT_EQ(1, VXConfigHandle()->open_count);
    EXPECT_EQ(16, VXConfigGetInt("Prog", "Files", 0));
    vx_attached = 1;
    VXConfigClose();
    EXPECT_EQ(nullptr, VXConfigHandle()->text);
}

TEST_F(KernelIni, ResetEmptiesTheHandle) {
    ASSERT_EQ(0, VXConfigOpen("k"));
    // Opened twice, so that a reset which merely closed once would leave the text in place.
    ASSERT_EQ(0, VXConfigOpen("k"));
    // Makes a section current; otherwise the checks of section and section_name below would hold
    // without any reset.
    ASSERT_EQ(1, VXConfigSectionExists("Prog"));
    vx_config_reset();
    const VXIniHandle *h = VXConfigHandle();
    EXPECT_EQ(0, h->open_count);
    EXPECT_EQ(nullptr, h->text);
    EXPECT_EQ(0u, h->capacity);
    EXPECT_EQ(0u, h->length);
    EXPECT_EQ(nullptr, h->cursor);
    EXPECT_EQ(nullptr, h->section);
    EXPECT_STREQ("", h->section_name);
    ASSERT_EQ(0, VXConfigOpen("k"));  // count 0 again: loads anew
    EXPECT_EQ(1, VXConfigHandle()->open_count);
    EXPECT_EQ(16, VXConfigGetInt("Prog", "Files", 0));
}

}  // namespace
