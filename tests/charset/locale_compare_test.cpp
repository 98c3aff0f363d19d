// VXLocaleCompare and VXListCompareLocale on collation blocks of the tests'
// own: one made here with every kind of weight, and the example file's,
// whose headers compare fewer levels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "locale_fixture.h"

namespace {

using vxtest::example_locale_file;

void put16(std::string *out, uint32_t v) {
    *out += static_cast<char>(v & 0xFF);
    *out += static_cast<char>(v >> 8 & 0xFF);
}

// A collation block of four levels whose rows hold two elements, in a
// locale file of one locale, "tt-TT".
struct Block {
    struct Char {
        uint16_t first = 0, second = 0, row = 0;
    } chars[256];
    std::vector<std::vector<uint16_t>> rows{{0, 0, 0, 0, 0, 0}};
    struct Sequence {
        std::string text;
        uint16_t first, second, row;
    };
    std::vector<Sequence> sequences;

    uint16_t row(std::vector<uint16_t> values) {
        values.resize(6);
        rows.push_back(values);
        return static_cast<uint16_t>(rows.size() - 1);
    }

    std::string file() const {
        std::string f("Locale\r\n\0\0\0\0\0\0", 14);
        put16(&f, 1);
        put16(&f, 1);
        put16(&f, 1);
        f += std::string(4, '\0');
        f += "tttt" + std::string(24, '\0');
        f += "TTTTT";
        put16(&f, 0);
        put16(&f, 0);
        put16(&f, static_cast<uint32_t>(f.size() + 4 + 30));
        put16(&f, 0);
        f += "Test" + std::string(26, '\0');
        f += std::string("Locale\r\n\0\0", 10);
        for (size_t v : {size_t{6}, rows.size(), size_t{4}, size_t{0}, sequences.size()})
            put16(&f, static_cast<uint32_t>(v));
        for (const auto &r : rows)
            for (uint16_t v : r) put16(&f, v);
        for (const Char &c : chars)
            for (uint16_t v : {c.first, c.second, c.row}) put16(&f, v);
        for (const Sequence &s : sequences) {
            put16(&f, static_cast<unsigned char>(s.text[0]) << 8 |
                          static_cast<unsigned char>(s.text[1]));
            f += s.text + std::string(4 - s.text.size(), '\0');
            for (uint16_t v : {s.first, s.second, s.row}) put16(&f, v);
        }
        return f;
    }
};

// Letters of primary weights 10, 12, ... 60, lower case before upper at the
// third level; ä an a with an accent; ß two s; "-" ignored but at the fourth
// level; "ch" a letter of its own after h, and "chh" one after that.
std::string test_block() {
    Block b;
    for (int i = 0; i < 26; ++i) {
        uint16_t primary = static_cast<uint16_t>(10 + 2 * i);
        b.chars['a' + i] = {primary, 1, b.row({1, static_cast<uint16_t>('a' + i)})};
        b.chars['A' + i] = {primary, 1, b.row({2, static_cast<uint16_t>('A' + i)})};
    }
    b.chars[0xE4] = {10, 2, b.row({1, 0xE4})};
    b.chars[0xDF] = {46, 1, b.row({3, 0xDF, 46, 1, 3, 0})};
    b.chars[static_cast<unsigned char>('-')] = {0, 0, b.row({0, '-'})};
    b.sequences.push_back({"ch", 25, 1, b.row({1, 'c'})});
    b.sequences.push_back({"chh", 27, 1, b.row({1, 'c'})});
    return b.file();
}

class LocaleCompare : public vxtest::LocaleTest {};

TEST_F(LocaleCompare, ComparesLevelByLevel) {
    ASSERT_EQ(0, start_locale("Locale=tt\n", test_block()));
    ASSERT_NE(nullptr, VXLocaleCurrent()->collation);
    const struct {
        const char *a, *b;
        int32_t expected;
    } cases[] = {
        {"a", "b", -1},
        {"b", "a", 1},
        {"abc", "abc", 0},
        {"a", "A", -1},      // case: the third level
        {"A", "ab", -1},     // the letters first, then the case
        {"\xE4", "a", 1},    // the accent: the second level
        {"\xE4", "Ab", -1},  // ... after the letters
        {"a\xE4",
         "\xE4"
         "a",
         -1},                   // accents compare in text order
        {"\xDF", "ss", 1},      // an expansion: as "ss" but its third level
        {"\xDF", "st", -1},     // ... two primary weights
        {"co-op", "coop", -1},  // punctuation: the fourth level only
        {"coop", "co-op", 1},
        {"co-op", "coo-p", -1},
        {"-", "", 1},
        {"", "", 0},
        {"ch", "h", 1},
        {"ch", "i", -1},  // a contraction, after h
        {"c", "ch", -1},
        {"cz", "ch", -1},
        {"chh", "chi", 1},  // the longest sequence: chh, not ch and h
        {"Ch", "ch", -1},   // no sequence for Ch: C and h, before ch
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.expected, VXLocaleCompare(c.a, c.b)) << c.a << " : " << c.b;
        EXPECT_EQ(-c.expected, VXLocaleCompare(c.b, c.a)) << c.b << " : " << c.a;
    }
    EXPECT_EQ(0, VXLocaleCompare(nullptr, ""));
    EXPECT_EQ(-1, VXLocaleCompare(nullptr, "a"));
}

TEST_F(LocaleCompare, SortsARecordList) {
    ASSERT_EQ(0, start_locale("Locale=tt-TT\n", test_block()));
    VXList *list = VXListCreate(0, VXListCompareLocale, -1, 0);
    ASSERT_NE(nullptr, list);
    for (const char *word : {"coop", "b", "\xE4", "A", "co-op", "a", "ch", "cz"})
        ASSERT_EQ(0, VXListAdd(list, word, nullptr));
    std::vector<std::string> order;
    for (uint32_t i = 0; i < list->count; ++i) order.push_back(static_cast<char *>(list->items[i]));
    EXPECT_EQ((std::vector<std::string>{"a", "A", "\xE4", "b", "co-op", "coop", "cz", "ch"}),
              order);
    uint32_t position;
    int32_t found;
    ASSERT_EQ(0, VXListSearch(list, "B", -1, &position, &found));
    EXPECT_EQ(4u, position);  // after b: upper case follows
    EXPECT_EQ(0, found);
    VXListDestroy(list);
}

// The example file's blocks: "latin" compares one level, "german" two,
// "nordic" three with rows of one value, the third-level weight.
TEST_F(LocaleCompare, ComparesTheLevelsTheHeaderNames) {
    const struct {
        const char *tag, *a, *b;
        int32_t expected;
    } cases[] = {
        {"fr", "abc", "ABC", 0}, {"fr", "ch", "c", 0},  // a sequence of c's weight
        {"fr", "a", "b", -1},    {"fr", "\xE9", "e", 0}, {"de", "a", "A", 1},
        {"de", "\xE4", "a", 0},  {"de", "\xDF", "s", 1}, {"da", "A", "B", -1},
        {"da", "a", "", 1},      {"da", "ab", "ba", 0},  {"da", "\xC5", "Z", 1},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(0, start_locale("Locale=" + std::string(c.tag) + "\n", example_locale_file()));
        EXPECT_EQ(c.expected, VXLocaleCompare(c.a, c.b)) << c.tag << " " << c.a << " : " << c.b;
        VXShutdown(0);
    }
}

// No collation: the bytes, unsigned.
TEST_F(LocaleCompare, WithoutACollationComparesBytes) {
    ASSERT_EQ(0, start_locale("", ""));
    EXPECT_EQ(-1, VXLocaleCompare("B", "a"));
    EXPECT_EQ(1, VXLocaleCompare("\xE4", "b"));
    EXPECT_EQ(0, VXLocaleCompare("abc", "abc"));
    EXPECT_EQ(-1, VXLocaleCompare("ab", "abc"));
    VXShutdown(0);
    EXPECT_EQ(1, VXLocaleCompare("b", "a"));  // before start-up too
}

}  // namespace
