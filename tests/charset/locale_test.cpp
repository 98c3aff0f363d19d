/*
 * Exercises the locale data from file to current locale: reading the index, matching tags, loading
 * collation blocks, and the set-up that start-up builds from these. VXLocaleFind reads the index
 * into vx_locale_tables when it is first needed; an entry found there carries the offset from
 * which VXLocaleLoadCollation reads its block. The tables, the list of locales and the current
 * locale are global, so tests that start the kernel repeatedly in a loop shut it down between
 * rounds. Failures come from damaged files, failed reads and a memory limit raised step by step,
 * and the checks cover the code returned, the report logged and what stays allocated.
 */
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "charset/charset.h"
#include "locale_fixture.h"
#include "memory/alloc.h"
#include "platform/seam.h"
#include "support/fifo_writer.h"

namespace {

using vxtest::example_locale_file;
using vxtest::newest_error;

// Offsets in the example file.
constexpr uint32_t latin_block = 394, german_block = 1992, nordic_block = 3568;
// A header of 24 bytes, four languages of 28 and six countries of 5 come first, which gives 166.
// Six locale records of 38 bytes follow and end at 394, where the latin block starts.
constexpr size_t first_locale_record = 24 + 4 * 28 + 6 * 5;

class Locale : public vxtest::LocaleTest {
protected:
    // A started kernel with the example file, its index not read yet.
    void start_example(const std::string &settings = "") {
        // An ASSERT in a helper leaves only the helper, so a failed start is recorded but the
        // calling test runs on.
        ASSERT_EQ(0, start_locale("MemAllocator=Plain\n" + settings, example_locale_file()));
    }
    const VXLocaleEntry *find(const char *tag) {
        // The pointer starts out as neither null nor valid, so a call that forgets to set it shows
        // up. A tag without a match is no error: the result is 0 and the entry null.
        VXLocaleEntry *entry = reinterpret_cast<VXLocaleEntry *>(1);
        EXPECT_EQ(0, VXLocaleFind(&entry, tag)) << tag;
        return entry;
    }
    int index_of(const char *tag) {
        // The lookup has to come before the subtraction, since it is what fills
        // vx_locale_tables.index; until then the base is null.
        const VXLocaleEntry *entry = find(tag);
        return entry ? static_cast<int>(entry - vx_locale_tables.index) : -1;
    }
};

TEST_F(Locale, ReadsTheIndexAsLaidOut) {
    start_example();
    ASSERT_EQ(nullptr, vx_locale_tables.index);  // "C": nothing read at start-up
    ASSERT_NE(nullptr, find("en"));

    const VXLocaleTables &t = vx_locale_tables;
    ASSERT_EQ(4, t.language_count);
    EXPECT_EQ("fr", std::string(t.languages[3].code2, 2));
    // The codes are compared by explicit length, so the check does not depend on a NUL after them.
    EXPECT_EQ("fra", std::string(t.languages[3].code3, 3));
    // The literal is split because a hex escape takes as many hex digits as follow: unsplit, the
    // 'a' of "ais" would become part of it.
    EXPECT_EQ(std::string("Fran\xE7"
                          "ais",
                          8),
              std::string(t.languages[3].unread, 8));
    ASSERT_EQ(6, t.country_count);
    // Five characters from code2 run on into the three-letter code, so this also checks that the
    // two fields are adjacent: "CH", then "CHE".
    EXPECT_EQ("CHCHE", std::string(t.countries[3].code2, 5));

    // Names are cut to 19 characters. Several locales may share one block, as both English ones
    // and French do here, so an offset does not identify a locale.
    const struct {
        uint16_t language, country;
        const char *name;
        uint32_t offset;
    } expected[] = {
        {0, 0, "English (United Sta", latin_block},
        {0, 1, "English (Great Brit", latin_block},
        {1, 2, "Deutsch (Deutschlan", german_block},
        {1, 3, "Schweizerdeutsch (S", german_block},  // 25 characters in the file
        {2, 4, "Dansk (Danmark)", nordic_block},
        {3, 5,
         "Fran\xE7"
         "ais (France)",
         latin_block},
        {0xFFFF, 0xFFFF, "", 0xFFFFFFFFu},  // the end marker
    };
    // Seven entries for six records: the end marker is checked as well, because walks over the
    // index stop at its language 0xFFFF.
    for (size_t i = 0; i < std::size(expected); ++i) {
        const VXLocaleEntry &e = t.index[i];
        EXPECT_EQ(expected[i].language, e.language) << i;
        EXPECT_EQ(expected[i].country, e.country) << i;
        EXPECT_STREQ(expected[i].name, e.name) << i;
        EXPECT_EQ(expected[i].offset, e.offset) << i;
    }
}

struct TagCase {
    const char *tag;
    int index;  // in the example file, -1 for none
};

// A language alone takes the first of its entries, so "en" gives 0 and not 1. Case and accents are
// folded, as \xC9 for E shows, and '-' or '_' may separate the parts. Three digits select an entry
// too, but "49" is too short. A country must be given as one of its whole codes, and both parts
// must belong to the same entry: "fr-de" fails although the file has both French and Germany.
const TagCase tag_cases[] = {
    {"en", 0},      {"eng", 0},      {"en-gb", 1},
    {"EN_GB", 1},   {"eng-GBR", 1},  {"en-gbr", 1},
    {"en_us", 0},   {"\xC9N-gb", 1}, {"De_Che", 3},
    {"fra", 5},     {"fr-FRA", 5},   {"049", 2},
    {"044", 1},     {"001", 0},      {"045", 4},
    {"033", 5},     {"da", 4},       {"en-g", -1},
    {"en.gb", -1},  {"en gb", -1},   {"en-", -1},
    {"en-gbx", -1}, {"en-gbrx", -1}, {"engb", -1},
    {"e", -1},      {"", -1},        {"c", -1},
    {"C", -1},      {"fr-de", -1},   {"nl", -1},
    {"031", -1},    {"49", -1},      {"de-deutschland", -1},
};

TEST_F(Locale, FindsTheFirstMatchingEntry) {
    start_example();
    for (const TagCase &c : tag_cases) EXPECT_EQ(c.index, index_of(c.tag)) << c.tag;
}

TEST_F(Locale, MatchTakesNoEntryItCannotHold) {
    start_example();
    ASSERT_NE(nullptr, find("en"));
    // Six records take places 0 to 5, so place 6 is the end marker, whose language 0xFFFF lies far
    // outside the language table.
    const VXLocaleEntry *end = &vx_locale_tables.index[6];
    EXPECT_FALSE(VXLocaleMatch(end, "en"));
    // Country 9 is beyond the six loaded. A tag without a country still matches, as the language
    // decides alone; with a country, the index must be refused and not looked up.
    VXLocaleEntry foreign = {0, 9, "", 0};  // a country the file does not hold
    EXPECT_TRUE(VXLocaleMatch(&foreign, "en"));
    EXPECT_FALSE(VXLocaleMatch(&foreign, "en-gb"));
    EXPECT_FALSE(VXLocaleMatch(nullptr, "en"));
}

// The latin block as the description gives it.
void expect_latin(const VXCollation *c) {
    EXPECT_EQ(1, c->header_first);
    EXPECT_EQ(3, c->header_second);
    EXPECT_EQ(3, c->row_length);
    EXPECT_EQ(1, c->fixed[0]);
    EXPECT_EQ(2, c->fixed[1]);
    // Three rows of three values, laid end to end: row r starts at values + 3 * r.
    const uint16_t values[] = {0, 0, 0, 0, 1, 0, 0, 1, 1};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(values[i], c->values[i]) << i;
    for (int b = 0; b < 256; ++b) {
        // Bytes not named below have zero weights and row 0. The accented letters take the weights
        // of their base letter and differ only by row: 0xE9 has 204, as 'e' does (200 + 4), but
        // row 1.
        uint16_t first = 0, second = 0, row = 0;
        if (b >= '0' && b <= '9') first = static_cast<uint16_t>(100 + b - '0');
        if (b >= 'A' && b <= 'Z') first = static_cast<uint16_t>(200 + b - 'A'), second = 1;
        if (b >= 'a' && b <= 'z') first = static_cast<uint16_t>(200 + b - 'a'), second = 2;
        if (b == 0xE9) first = 204, second = 2, row = 1;
        if (b == 0xC9) first = 204, second = 1, row = 1;
        if (b == 0xE7) first = 202, second = 2, row = 1;
        EXPECT_EQ(first, c->chars[b].first) << b;
        EXPECT_EQ(second, c->chars[b].second) << b;
        // The file stores a row's number; the loaded table holds a pointer into the values of the
        // same collation.
        EXPECT_EQ(c->values + 3 * row, c->chars[b].row) << b;
    }
    // "ch" carries the first weight of c (202) and "ll" that of l (211), both with row 2, hence
    // values + 6. The third entry is the all-zero one that ends the table, with a null row.
    const VXCollationSeq *s = c->sequences;
    EXPECT_EQ(1, s[0].key);
    EXPECT_EQ(2, s[0].length);
    EXPECT_STREQ("ch", s[0].text);
    EXPECT_EQ(202, s[0].first);
    EXPECT_EQ(5, s[0].second);
    EXPECT_EQ(c->values + 6, s[0].row);
    EXPECT_EQ(2, s[1].key);
    EXPECT_STREQ("ll", s[1].text);
    EXPECT_EQ(211, s[1].first);
    EXPECT_EQ(c->values + 6, s[1].row);
    EXPECT_EQ(0, s[2].key);
    EXPECT_EQ(0, s[2].length);
    EXPECT_STREQ("", s[2].text);
    EXPECT_EQ(0, s[2].first | s[2].second);
    EXPECT_EQ(nullptr, s[2].row);
}

TEST_F(Locale, LoadsCollationBlocks) {
    start_example();
    VXCollation *c = nullptr;
    // The caller owns the loaded collation. Its values and sequences go with it, so one VXMemFree
    // is enough.
    ASSERT_EQ(0, VXLocaleLoadCollation(&c, find("fr")));
    expect_latin(c);
    VXMemFree(c);

    ASSERT_EQ(0, VXLocaleLoadCollation(&c, find("de")));
    // Rows are two values long here, so row 1 of 0xDF is at values + 2, where the latin block
    // would have it at values + 3. Its first weight, 218, is 200 + 18, the one s has in the latin
    // block.
    EXPECT_EQ(2, c->row_length);
    EXPECT_EQ(218, c->chars[0xDF].first);
    EXPECT_EQ(c->values + 2, c->chars[0xDF].row);
    EXPECT_EQ(3, c->sequences[0].length);
    EXPECT_STREQ("sch", c->sequences[0].text);
    EXPECT_EQ(c->values, c->sequences[0].row);
    EXPECT_EQ(0, c->sequences[1].length);
    VXMemFree(c);

    // S = 0: only the end entry.
    ASSERT_EQ(0, VXLocaleLoadCollation(&c, find("da")));
    EXPECT_EQ(0x8000, c->header_second);
    EXPECT_EQ(1, c->row_length);
    EXPECT_EQ(7, c->values[0]);
    EXPECT_EQ(328, c->chars[0xC5].first);
    EXPECT_EQ(0, c->sequences[0].key);
    EXPECT_EQ(0, c->sequences[0].length);
    EXPECT_EQ(nullptr, c->sequences[0].row);
    VXMemFree(c);
}

struct SetupCase {
    const char *settings;
    int index;  // the current locale's entry, -1 for none
    bool read;  // whether the locale file was read
};

// LocaleCollation takes precedence over Locale, whichever of the two is "C". A tag that matches
// nothing does not fail start-up: the file has been read, but the locale stays without entry and
// collation.
const SetupCase setup_cases[] = {
    {"", -1, false},
    {"Locale=C\n", -1, false},
    {"Locale=049\n", 2, true},
    {"Locale=fr\n", 5, true},
    {"Locale=en-gb\nLocaleCollation=C\n", -1, false},
    {"Locale=C\nLocaleCollation=da-dk\n", 4, true},
    {"LocaleCollation=c\n", -1, true},  // a tag, not the C locale
    {"Locale=xx-yy\n", -1, true},
    {"Locale=en_gb_long_tag\n", -1, true},  // cut to 7 characters: en_gb_l
};

TEST_F(Locale, SetUpAtStartUp) {
    for (const SetupCase &c : setup_cases) {
        start_example(c.settings);
        const VXLocale *current = vx_locale_current;
        ASSERT_NE(nullptr, current) << c.settings;
        // Start-up adds a single record, which is both the head of the list and the current
        // locale. It exists even when no entry was chosen, with the same kind.
        EXPECT_EQ(vx_locales, current);
        EXPECT_EQ(nullptr, current->next);
        EXPECT_EQ(VXLOCALE_OWNS_COLLATION, current->kind);
        EXPECT_EQ(c.read, vx_locale_tables.index != nullptr) << c.settings;
        if (c.index < 0) {
            EXPECT_EQ(nullptr, current->entry) << c.settings;
            EXPECT_EQ(nullptr, current->collation) << c.settings;
        } else {
            EXPECT_EQ(vx_locale_tables.index + c.index, current->entry) << c.settings;
            ASSERT_NE(nullptr, current->collation) << c.settings;
        }
        // Shutdown must clear all three globals, or the next round would take the old index for a
        // file that has been read.
        VXShutdown(0);
        EXPECT_EQ(nullptr, vx_locales);
        EXPECT_EQ(nullptr, vx_locale_current);
        EXPECT_EQ(nullptr, vx_locale_tables.index);
    }
}

TEST_F(Locale, TheCurrentLocaleKeepsTheOemCharacterSet) {
    start_example("OemCharacterSet=Ebcdic\nLocale=fr\n");
    // The collation holds the same byte values under this character set as without it.
    expect_latin(vx_locale_current->collation);
    EXPECT_EQ(VXCHARSET_EBCDIC, vx_locale_charset);
}

TEST_F(Locale, WithoutItsFileTheDefaultLocaleNeedsNone) {
    EXPECT_EQ(0, start_locale("", ""));
    ASSERT_NE(nullptr, vx_locale_current);
    EXPECT_EQ(nullptr, vx_locale_current->entry);
}

// Two reports are expected: the failed open logs -1010 as the origin, then the locale code adds
// -1074 with the path and without the origin flag. The locale record remains, but empty.
TEST_F(Locale, MissingFileFailsStartUp) {
    EXPECT_EQ(-1074, start_locale("Locale=de\n", ""));
    EXPECT_EQ(-1074, newest_error().code);
    EXPECT_EQ(locale_path(), newest_error().detail);
    EXPECT_FALSE(newest_error().flags & VXERR_ORIGIN);
    EXPECT_EQ(-1010, newest_error(1).code);  // the open's own report
    EXPECT_TRUE(newest_error(1).flags & VXERR_ORIGIN);
    ASSERT_NE(nullptr, vx_locale_current);
    EXPECT_EQ(nullptr, vx_locale_current->entry);
    EXPECT_EQ(nullptr, vx_locale_tables.index);
}

TEST_F(Locale, FilesThatAreNoLocaleFileAreRefused) {
    // Its offsets are 32-bit: a longer file is too large, whatever it holds.
    dir.write("vxlcl.dat", example_locale_file());
    // Cut to 32 bits, this length would be 5, so a size check made after narrowing would miss it.
    // The shift is done in 64 bits for the same reason.
    if (!dir.sparse("vxlcl.dat", (uint64_t{4} << 30) + 5)) GTEST_SKIP() << "no sparse files here";
    EXPECT_EQ(-1008, start("[TEST]\nProgDir=" + dir.windows() + "\nLocale=de\n"));
    EXPECT_EQ(-1008, newest_error().code);
    EXPECT_EQ(locale_path(), newest_error().detail);
    EXPECT_EQ(nullptr, vx_locale_tables.index);
    VXShutdown(0);

    // A directory or a device is no file; a FIFO without a writer reads as
    // empty, too short for a header.  A regression would hang.
    for (const char *d : {"dir", "dev", "fifo"}) dir.mkdir(d);
    // A directory under the file's name gives the same code as a missing file, while the device
    // and the FIFO below get codes of their own.
    dir.mkdir("dir/vxlcl.dat");
    const struct {
        const char *prog_dir;
        int32_t result;
    } cases[] = {
        {"dir", -1074},
#if defined(__unix__)  // a device and a FIFO under the name, as Linux has them
        {"dev", -1016},
        {"fifo", -1012},
#endif
    };
#if defined(__unix__)
    ASSERT_EQ(0, symlink("/dev/null", dir.file("dev/vxlcl.dat").c_str()));
    ASSERT_EQ(0, mkfifo(dir.file("fifo/vxlcl.dat").c_str(), 0600));
#endif
    for (const auto &c : cases) {
        EXPECT_IN_CHILD([&] {
            EXPECT_EQ(c.result,
                      start("[TEST]\nProgDir=" + dir.windows(c.prog_dir) + "\nLocale=de\n"))
                << c.prog_dir;
            EXPECT_EQ(nullptr, vx_locale_tables.index);
        });
    }
}

#if defined(__unix__)
// The locale file as a FIFO is read with a bound: a writer that sends nothing
// for the idle limit (shortened here) is refused; an endless writer gives no
// header, and the reading ends there.
TEST_F(Locale, ALocaleFileThatIsAFifoIsReadWithABoundOnLinux) {
    dir.mkdir("fifo");
    ASSERT_EQ(0, mkfifo(dir.file("fifo/vxlcl.dat").c_str(), 0600));
    for (bool endless : {false, true}) {
        EXPECT_IN_CHILD([&] {
            // The writer is set up before the kernel starts, since the start itself reads the
            // FIFO. The two cases differ in code: silence counts as a failed read (-1012), endless
            // data as a bad header (-1075).
            vxtest::FifoWriter writer(dir.file("fifo/vxlcl.dat"));
            ASSERT_TRUE(writer.ok());
            if (endless)
                writer.send_forever();
            else
                seam_whole_read_idle(100);
            EXPECT_EQ(endless ? -1075 : -1012,
                      start("[TEST]\nProgDir=" + dir.windows("fifo") + "\nLocale=de\n"));
            writer.stop();
            EXPECT_EQ(endless ? -1075 : -1012, newest_error().code);
            EXPECT_EQ(dir.windows("fifo\\vxlcl.dat"), newest_error().detail);
            EXPECT_EQ(nullptr, vx_locale_tables.index);
        });
    }
}
#endif

TEST_F(Locale, LocaleSetUpRunsOnlyWhenNothingFailedBefore) {
    dir.write("vxlcl.dat", example_locale_file());
    // A missing TempDir that cannot be created fails start-up first.
    dir.write("file", "");
    // "file" is a plain file, so no directory can be made beneath it. Unlike a failure within the
    // locale set-up, this one leaves no locale record at all.
    EXPECT_EQ(-1038, start("[TEST]\nProgDir=" + dir.windows() +
                           "\nTempDir=" + dir.windows("file\\sub") + "\nLocale=de\n"));
    EXPECT_EQ(nullptr, vx_locale_current);
    EXPECT_EQ(nullptr, vx_locale_tables.index);
}

// Overwrites as many bytes as it is given, so the file keeps its length and later offsets stay
// valid; only the damage meant is done.
std::string with(std::string file, size_t at, const std::string &bytes) {
    file.replace(at, bytes.size(), bytes);
    return file;
}

// Low byte first, as in the file: 0x8000 gives 00 80. le32 likewise puts the low half first, so
// 0x10000 gives 00 00 01 00.
std::string le16(uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string le32(uint32_t v) { return le16(v & 0xFFFF) + le16(static_cast<uint16_t>(v >> 16)); }

struct DamageCase {
    const char *what;
    std::string file;
    int32_t code;
    bool index_loaded;  // after the failure
};

TEST_F(Locale, RefusesDamagedFiles) {
    const std::string good = example_locale_file();
    // 166 + 2 * 38 = 242. Within a record the language is at 0, the country at 2 and the block's
    // offset at 4.
    const size_t record = first_locale_record + 2 * 38;  // de-DE, found by "de"
    // Most values sit just past a limit: language 4 of four, a block head with 19 of its 20 bytes,
    // 0x8000 values in each of two rows for 65536. In the German block, 8 bytes of values follow
    // the head, then 256 characters of 6 bytes with the row at 4, then sequences with the row at
    // 10. Damage to header or records leaves no index; damage to a block is found later, with the
    // index already loaded.
    const DamageCase cases[] = {
        {"header in lower case", with(good, 0, "locale"), -1075, false},
        {"header without NUL", with(good, 8, "x"), -1075, false},
        {"shorter than its header", good.substr(0, 23), -1012, false},
        {"shorter than its records", good.substr(0, first_locale_record + 100), -1012, false},
        {"language index beyond the languages", with(good, record, le16(4)), -1075, false},
        {"country index beyond the countries", with(good, record + 2, le16(6)), -1075, false},
        {"block without its mark", with(good, german_block + 1, "O"), -1075, true},
        {"block offset beyond the file", with(good, record + 4, le32(0x10000)), -1075, true},
        {"block head past the end",
         with(good, record + 4, le32(static_cast<uint32_t>(good.size()) - 19)), -1075, true},
        {"no rows", with(good, german_block + 12, le16(0)), -1075, true},
        {"rows of no values", with(good, german_block + 10, le16(0)), -1075, true},
        {"more than 65535 values", with(good, german_block + 10, le16(0x8000)), -1075, true},
        {"sequences past the end", with(good, german_block + 18, le16(200)), -1075, true},
        {"character row at Q", with(good, german_block + 20 + 8 + 6 * 'a' + 4, le16(2)), -1075,
         true},
        {"sequence row at Q", with(good, german_block + 20 + 8 + 1536 + 10, le16(2)), -1075, true},
        {"block cut short", good.substr(0, nordic_block - 1), -1075, true},
    };
    for (const DamageCase &c : cases) {
        EXPECT_EQ(c.code, start_locale("Locale=de\n", c.file)) << c.what;
        // Bad content is reported by the loader itself, with the path. For files too short to read
        // only the code is checked here.
        if (c.code == -1075) {
            EXPECT_EQ(-1075, newest_error().code) << c.what;
            EXPECT_EQ(locale_path(), newest_error().detail) << c.what;
            EXPECT_TRUE(newest_error().flags & VXERR_ORIGIN) << c.what;
        }
        EXPECT_EQ(c.index_loaded, vx_locale_tables.index != nullptr) << c.what;
        ASSERT_NE(nullptr, vx_locale_current) << c.what;
        EXPECT_EQ(nullptr, vx_locale_current->entry) << c.what;
        EXPECT_EQ(nullptr, vx_locale_current->collation) << c.what;
        VXShutdown(0);
    }
}

TEST_F(Locale, AFailedReadIsAReadFailure) {
    start_example();
    // The failure is armed after start-up, so it hits the first read of the index load.
    seam_fail(SEAM_READ, 1);
    VXLocaleEntry *entry = nullptr;
    EXPECT_EQ(-1012, VXLocaleFind(&entry, "de"));
    EXPECT_EQ(nullptr, entry);
    EXPECT_EQ(nullptr, vx_locale_tables.index);
    EXPECT_EQ(-1012, newest_error().code);
    EXPECT_STREQ("", newest_error().detail);

    // The failed load left no index, so this call reads the file again and succeeds.
    const VXLocaleEntry *de = find("de");
    ASSERT_NE(nullptr, de);
    // A non-null start value shows that a failed load sets the caller's pointer to null.
    VXCollation *c = reinterpret_cast<VXCollation *>(1);
    seam_fail(SEAM_READ, 1);
    EXPECT_EQ(-1012, VXLocaleLoadCollation(&c, de));
    EXPECT_EQ(nullptr, c);
}

TEST_F(Locale, ReadExact) {
    start_example();
    dir.write("five", "12345");
    VXFile file;
    ASSERT_EQ(0, VXFileOpen(nullptr, nullptr, dir.windows("five").c_str(), nullptr, 0, &file));
    char buffer[8] = "";
    EXPECT_EQ(0, VXReadExact(file, buffer, 0));
    EXPECT_EQ(0, VXReadExact(file, buffer, 2));
    EXPECT_EQ(std::string("12"), std::string(buffer, 2));
    // Three bytes are left of five, so asking for four fails: a short read counts as an error, not
    // as a smaller result.
    EXPECT_EQ(-1012, VXReadExact(file, buffer, 4));
    EXPECT_EQ(-1012, newest_error().code);
    EXPECT_TRUE(newest_error().flags & VXERR_ORIGIN);
    VXFileClose(file);
    // A length of zero succeeds before the handle matters, even with an invalid one.
    EXPECT_EQ(0, VXReadExact(VXFILE_INVALID, buffer, 0));
}

// Every allocation of the index load may fail: each gives -1001 without a
// report and leaves nothing behind.
TEST_F(Locale, IndexLoadOutOfMemory) {
    start_example();
    const uint32_t before = bytes_outstanding();
    const uint16_t errors = vxtest::error_count();
    int failures = 0;
    // The room grows by 4 bytes a round until the load succeeds, so the failure moves through the
    // allocations in turn. The limit is lifted before the checks, which must not run under it.
    for (uint32_t room = 1;; room += 4) {
        vx_mem.limit = before + room;
        VXLocaleEntry *entry = nullptr;
        int32_t rc = VXLocaleFind(&entry, "de");
        vx_mem.limit = 0xFFFFFFFFu;
        if (rc == 0) {
            EXPECT_NE(nullptr, entry);
            break;
        }
        ASSERT_EQ(-1001, rc);
        EXPECT_EQ(nullptr, vx_locale_tables.index);
        EXPECT_EQ(before, bytes_outstanding());
        ++failures;
    }
    // Guards against a loop that passes at once because the limit had no effect.
    EXPECT_GT(failures, 4);
    EXPECT_EQ(errors, vxtest::error_count());
}

// Every allocation of a collation load may fail: each raises -1001.
TEST_F(Locale, CollationLoadOutOfMemory) {
    start_example();
    // The index is loaded before the baseline is taken; otherwise its memory would count as left
    // over from the collation load.
    const VXLocaleEntry *fr = find("fr");
    const uint32_t before = bytes_outstanding();
    int failures = 0;
    for (uint32_t room = 1;; room += 4) {
        vx_mem.limit = before + room;
        VXCollation *c = nullptr;
        int32_t rc = VXLocaleLoadCollation(&c, fr);
        vx_mem.limit = 0xFFFFFFFFu;
        if (rc == 0) {
            expect_latin(c);
            VXMemFree(c);
            break;
        }
        ASSERT_EQ(-1001, rc);
        EXPECT_EQ(nullptr, c);
        // Here running out of memory is logged, whereas the index load returns the same code
        // silently.
        EXPECT_EQ(-1001, newest_error().code);
        EXPECT_EQ(before, bytes_outstanding());
        ++failures;
    }
    EXPECT_GT(failures, 100);
    EXPECT_EQ(before, bytes_outstanding());
}

TEST_F(Locale, NoMemoryForTheRecord) {
    start_example();
    // Only the next heap request fails, so the second call succeeds. A new record goes to the
    // front of the list and does not become the current locale.
    seam_fail(SEAM_HEAP, 1);
    EXPECT_EQ(nullptr, VXLocaleAdd(0, nullptr, nullptr));
    VXLocale *added = VXLocaleAdd(0, nullptr, nullptr);
    ASSERT_NE(nullptr, added);
    EXPECT_EQ(added, vx_locales);
    EXPECT_EQ(vx_locale_current, added->next);
}

// Whatever allocation of the set-up fails, it ends in -1001 with nothing
// left behind once the locale data is released.
TEST_F(Locale, SetUpOutOfMemory) {
    // VXLocaleSetup is called again by hand below and must still find Locale=fr, which the last
    // round confirms by entry 5.
    ASSERT_EQ(0, start_locale("MemAllocator=Plain\nLocale=fr\n", example_locale_file(),
                              VXSTART_KEEP_INI));
    // Releases what start-up itself set up, so that the baseline holds no locale data.
    VXLocaleShutdown();
    const uint32_t base = bytes_outstanding();
    int failures = 0;
    for (uint32_t room = 1;; room += 8) {
        vx_mem.limit = base + room;
        int32_t rc = VXLocaleSetup();
        vx_mem.limit = 0xFFFFFFFFu;
        const VXLocale *current = vx_locale_current;
        if (rc == 0) {
            ASSERT_NE(nullptr, current);
            EXPECT_EQ(vx_locale_tables.index + 5, current->entry);
            expect_latin(current->collation);
            break;
        }
        ASSERT_EQ(-1001, rc);
        // No record exists if its own allocation was the one that failed. If there is one, it must
        // not keep a half-made entry or collation.
        if (current) {
            EXPECT_EQ(nullptr, current->entry);
            EXPECT_EQ(nullptr, current->collation);
        }
        ++failures;
        // A failed set-up may leave its record or index behind, so this release comes before the
        // comparison and before the next round.
        VXLocaleShutdown();
        ASSERT_EQ(base, bytes_outstanding());
    }
    EXPECT_GT(failures, 100);
}

// Each outermost start-up reads the locale file afresh.
TEST_F(Locale, RestartReadsTheFileAgain) {
    start_example("Locale=de\n");
    EXPECT_EQ(vx_locale_tables.index + 2, vx_locale_current->entry);
    VXShutdown(0);
    std::string file = example_locale_file();
    // Offset 52 is the second language record, after the header and one record of 28 bytes.
    // Overwriting both codes makes "de" match nothing, which an index kept from the first start
    // would hide.
    file.replace(24 + 28, 5, "xxxxx");  // German's codes
    ASSERT_EQ(0, start_locale("Locale=de\n", file));
    EXPECT_EQ(nullptr, vx_locale_current->entry);
    VXShutdown(0);
    start_example("Locale=de\n");
    EXPECT_EQ(vx_locale_tables.index + 2, vx_locale_current->entry);
}

}  // namespace
