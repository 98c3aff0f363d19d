/*
 * Checks the small text helpers and the CRC-32, each test walking a table of cases or a whole
 * character range. The character tables are compared with range lists through value_in, and the
 * CRC with the slow crc_bitwise, so a wrong table entry shows up against a separate computation.
 * Buffers are filled with '#' first, which makes a write behind the result visible. The tests
 * share no state and can run in any order.
 */
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/crc32_table.h"
#include "vxrt.h"

namespace {

// Both bounds are inclusive. What value means is up to the list: an offset to subtract in one
// test, class bits in the other.
struct Range {
    unsigned first, last, value;
};

// The class of c from a list of ranges; the list's last entry wins.
unsigned value_in(const std::vector<Range> &ranges, unsigned c, unsigned otherwise) {
    unsigned value = otherwise;
    // No early exit, so a narrow range can follow a wide one and override it: 0x09 first gets 0x01
    // from 0x00-0x1F, then 0x05 from 0x09-0x0D.
    for (const Range &r : ranges)
        if (c >= r.first && c <= r.last) value = r.value;
    return value;
}

TEST(TextTables, UpperTableFoldsLettersOfWindows1252) {
    // {first, last, offset subtracted}; everything else maps to itself.
    const std::vector<Range> folded = {
        {0x61, 0x7A, 0x20}, {0x9A, 0x9A, 0x10}, {0x9C, 0x9C, 0x10},
        {0xE0, 0xF6, 0x20}, {0xF8, 0xFE, 0x20}, {0xFF, 0xFF, 0x60},
    };
    // Characters outside the ranges subtract 0. For example, 0x61 - 0x20 gives 0x41 and 0xFF -
    // 0x60 gives 0x9F.
    for (unsigned c = 0; c < 256; c++)
        EXPECT_EQ(c - value_in(folded, c, 0), VXUpperTable[c]) << "character " << c;
    // Stated apart from the list, so that stretching a range over these two codes in both the list
    // and the table still fails.
    EXPECT_EQ(0x9E, VXUpperTable[0x9E]);
    EXPECT_EQ(0xF7, VXUpperTable[0xF7]);
}

// Each value is the complete class, not bits to be added: 'A' matches 0x21-0x7E first, and then
// 0x52 replaces the 0x0A. Codes from 0x80 up have no class.
TEST(TextTables, CharClassGivesTheClassBitsOfEachRange) {
    const std::vector<Range> classes = {
        {0x00, 0x1F, 0x01}, {0x09, 0x0D, 0x05}, {0x20, 0x20, 0x06}, {0x21, 0x7E, 0x0A},
        {0x30, 0x39, 0x22}, {0x41, 0x5A, 0x52}, {0x61, 0x7A, 0x92}, {0x7F, 0x7F, 0x01},
    };
    for (unsigned c = 0; c < 256; c++)
        EXPECT_EQ(value_in(classes, c, 0), VXCharClass[c]) << "character " << c;
}

TEST(StrAppend, TakesWhatFitsAndNeverWritesPastTheBuffer) {
    struct Case {
        const char *start, *src;
        // The whole buffer with its NUL: "ab" and "cdef" at size 5 give "abcd", four characters
        // and the terminator.
        uint32_t size;
        const char *expected;
    } cases[] = {
        {"ab", "cd", 10, "abcd"}, {"ab", "cdef", 5, "abcd"}, {"abcd", "x", 5, "abcd"},
        {"", "xyz", 1, ""},       {"", "xyz", 3, "xy"},      {"ab", "", 3, "ab"},
        {"ab", nullptr, 8, "ab"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.start) + " + " + (c.src ? c.src : "null"));
        char buffer[16];
        // strcpy lays the start text over the fill, so the check below begins behind the longer of
        // start and result.
        memset(buffer, '#', sizeof buffer);
        strcpy(buffer, c.start);
        VXStrAppend(buffer, c.src, c.size);
        EXPECT_STREQ(c.expected, buffer);
        // Nothing is written behind the result's terminator.
        for (size_t i = std::max(strlen(c.start), strlen(c.expected)) + 1; i < sizeof buffer; i++)
            EXPECT_EQ('#', buffer[i]) << "byte " << i;
    }
}

// width counts the NUL, so 4 keeps "abc" of "abcdef,g", and the rest of the token is skipped, not
// returned. With a blank as delimiter, leading white space is dropped, a run of it separates once,
// and at the end it leaves nothing to follow. With a comma, blanks belong to the token and empty
// fields count: "a," still has an empty rest.
TEST(StrToken, SplitsAtTheDelimiterOrAtWhiteSpace) {
    struct Case {
        const char *src;
        uint32_t width;
        char delimiter;
        const char *token, *rest;  // rest null: nothing follows
    } cases[] = {
        {"a,b", 10, ',', "a", "b"},
        {"a,", 10, ',', "a", ""},
        {"a", 10, ',', "a", nullptr},
        {"", 10, ',', "", nullptr},
        {",b", 10, ',', "", "b"},
        {"abcdef,g", 4, ',', "abc", "g"},
        {"abcdef", 4, ',', "abc", nullptr},
        {"a b,c", 10, ',', "a b", "c"},
        {"  Plain\tNoStats", 10, ' ', "Plain", "NoStats"},
        {"Plain \r\n NoStats more", 10, ' ', "Plain", "NoStats more"},
        {"LongToken rest", 5, ' ', "Long", "rest"},
        {"Plain  ", 10, ' ', "Plain", nullptr},
        {"Plain", 10, ' ', "Plain", nullptr},
        {" \t ", 10, ' ', "", nullptr},
        {"abc", 1, ' ', "", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("\"") + c.src + "\" at '" + c.delimiter + "'");
        char token[16];
        memset(token, '#', sizeof token);
        const char *rest = VXStrToken(token, c.src, c.width, c.delimiter);
        EXPECT_STREQ(c.token, token);
        // The byte just behind the allowed width must be untouched. It lies inside the 16-byte
        // array because no width here exceeds 10.
        EXPECT_EQ('#', token[c.width]);
        if (c.rest) {
            ASSERT_NE(nullptr, rest);
            EXPECT_STREQ(c.rest, rest);
            // rest must point into src itself, not at a copy: it is found by counting back from
            // the end of src.
            EXPECT_EQ(c.src + strlen(c.src) - strlen(c.rest), rest);
        } else {
            EXPECT_EQ(nullptr, rest);
        }
    }
    char untouched[2] = "#";
    // Width 0 writes nothing but still finds the rest, so a caller can skip a token this way.
    EXPECT_STREQ("b", VXStrToken(untouched, "a,b", 0, ','));  // no room, not even for the NUL
    EXPECT_STREQ("#", untouched);
}

// Blanks and one comma, colon or slash after the number are consumed with it, so "42 ,  7" stops
// at offset 6, on the 7. A missing number before a separator reads as 0. Text without a number
// leaves the end pointer at the start, leading blanks included. A quote gives the code of the next
// character, and values wrap at 32 bits: 4294967295 becomes -1 and 4294967296 becomes 0.
TEST(ParseNumber, ReadsOneNumberAndReportsWhereItStopped) {
    struct Case {
        const char *text;
        int32_t value;
        size_t stop;  // offset of the end pointer
    } cases[] = {
        {"  42", 42, 4},
        {"0x1F", 31, 4},
        {"0X1f", 31, 4},
        {"-12", -12, 3},
        {"+7", 7, 2},
        {"x", 0, 0},
        {"", 0, 0},
        {"   ", 0, 0},
        {"-x", 0, 0},
        {"+-5", 0, 0},
        {"'A", 65, 2},
        {"'A7", 65, 2},
        {"'\xE9", 233, 2},
        {"'", 0, 0},
        {"4294967295", -1, 10},
        {"4294967296", 0, 10},
        {"0xFFFFFFFF", -1, 10},
        {"-2147483648", INT32_MIN, 11},
        {"12abc", 12, 2},
        {"7 8", 7, 2},
        {"42 ,  7", 42, 6},
        {",3", 0, 1},
        {": 3", 0, 2},
        {"12/05/2018", 12, 3},
        {"0x", 0, 2},
        {"0xg", 0, 2},
        {"-0x10", -16, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        const char *end = nullptr;
        EXPECT_EQ(c.value, VXParseNumber(c.text, &end));
        EXPECT_EQ(c.text + c.stop, end);
        // The end pointer is optional, and leaving it out does not change the value.
        EXPECT_EQ(c.value, VXParseNumber(c.text, nullptr));
    }
}

TEST(ParseNumber, ReadsListsOneNumberAtATime) {
    struct Case {
        const char *text;
        std::vector<int32_t> values;
    } cases[] = {
        {"12/05/2018", {12, 5, 2018}},
        {",3", {0, 3}},
        {"10 20", {10, 20}},
        {"1:2, 3", {1, 2, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const char *p = c.text;
        std::vector<int32_t> got;
        while (*p) {
            // Starts at p, so a call that consumes nothing trips the check below instead of
            // looping forever.
            const char *next = p;
            got.push_back(VXParseNumber(p, &next));
            ASSERT_NE(p, next) << "no progress";
            p = next;
        }
        EXPECT_EQ(c.values, got);
    }
}

// The first character decides for y, t and 1 in either case, so "Tomorrow" and "10" are true. An o
// needs an n behind it. Leading blanks are skipped but a tab is not, and null is false.
TEST(IsTrue, LooksAtTheFirstCharacterOrTheOnPair) {
    struct Case {
        const char *text;
        int32_t expected;
    } cases[] = {
        {"Yes", 1}, {"no", 0},    {"ON", 1},     {"Off", 0},      {"1", 1},
        {"0", 0},   {" true", 1}, {"", 0},       {"on", 1},       {"oN", 1},
        {"O", 0},   {"t", 1},     {"y", 1},      {"Tomorrow", 1}, {"10", 1},
        {"2", 0},   {"-1", 0},    {"\ttrue", 0}, {"false", 0},    {nullptr, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text ? c.text : "null");
        EXPECT_EQ(c.expected, VXIsTrue(c.text));
    }
}

// A star settles on the first occurrence of what follows it and does not try a later one: "*ab"
// takes the first ab of "abxab", is left with "xab" and fails. Wildcards count in the pattern
// only, so "ProgramA" does not match "Prog*". Case is ignored beyond ASCII too: 0xFF matches 0x9F.
TEST(MatchWild, TakesTheLeftmostOccurrenceWithoutBacktracking) {
    struct Case {
        const char *pattern, *text;
        int32_t expected;
    } cases[] = {
        {"A?C", "abc", 1},
        {"*", "", 1},
        {"a*", "a", 1},
        {"*c", "cbc", 0},
        {"*c", "abc", 1},
        {"*ab", "xab", 1},
        {"*ab", "abxab", 0},
        {"Prog?", "Prog1", 1},
        {"Prog?", "Prog", 0},
        {"Prog?", "Prog12", 0},
        {"Prog*", "ProgramA", 1},
        {"ProgramA", "Prog*", 0},
        {"abc", "ab", 0},
        {"ab", "abc", 0},
        {"?", "", 0},
        {"", "", 1},
        {"", "a", 0},
        {"a*c*e", "abcde", 1},
        {"*b*", "abc", 1},
        {"**", "x", 1},
        {"*", "any text", 1},
        {"My Sect", "my sect", 1},
        {"\xE9t\xE9", "\xC9T\xC9", 1},
        {"\xFF", "\x9F", 1},
        {"a", "b", 0},
        {"*?", "abc", 0},
        {"x*y", "xay", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.text);
        EXPECT_EQ(c.expected, VXMatchWild(c.pattern, c.text));
    }
}

// The plain definition, one bit at a time with the reflected polynomial. It inverts neither the
// start value nor the result; that is left to the caller.
uint32_t crc_bitwise(uint32_t crc, const unsigned char *data, size_t length) {
    for (size_t i = 0; i < length; i++) {
        crc ^= data[i];
        // The bit shifted out decides whether the polynomial is applied: a register of 1 becomes
        // 0xEDB88320 after one step.
        for (int bit = 0; bit < 8; bit++) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc;
}

TEST(Crc32, TableMatchesTheBitwiseDefinition) {
    for (unsigned b = 0; b < 256; b++) {
        // The byte is 0 and b goes in as the register. The two are xored first, so it makes no
        // difference which of them holds b.
        unsigned char byte = 0;
        // Feeding byte b into register 0 leaves exactly table[b].
        EXPECT_EQ(crc_bitwise(b, &byte, 1), vx_crc32_table[b]) << "entry " << b;
    }
}

TEST(Crc32, GivesTheStandardCheckValueAndFeedsInPieces) {
    const char *check = "123456789";
    // The caller supplies the usual inversion at both ends. VXCrc32 does none itself, and so its
    // result can be fed straight into the next call.
    EXPECT_EQ(0xCBF43926u, VXCrc32(0xFFFFFFFFu, check, 9) ^ 0xFFFFFFFFu);
    // No data leaves the register as it was.
    EXPECT_EQ(0x12345678u, VXCrc32(0x12345678u, check, 0));

    unsigned char data[1000];
    // The i / 13 part keeps the pattern from simply repeating every 256 bytes.
    for (size_t i = 0; i < sizeof data; i++) data[i] = (unsigned char)(i * 7 + i / 13);
    uint32_t whole = VXCrc32(0xFFFFFFFFu, data, sizeof data);
    EXPECT_EQ(crc_bitwise(0xFFFFFFFFu, data, sizeof data), whole);
    // 333 + 667 covers the same 1000 bytes, with the first result as the second start value.
    EXPECT_EQ(whole, VXCrc32(VXCrc32(0xFFFFFFFFu, data, 333), data + 333, 667));
}

}  // namespace
