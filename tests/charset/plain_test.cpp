/*
 * Holds VXPlainText and VXFoldCompare to tables of Windows-1252 strings: a loop passes the fields
 * of a row to the function and compares the result with the row's last field. VXPlainText turns
 * accented letters into plain ones as the language spells them, and two further tests pin its
 * limits, the room in the output buffer and the length given for the input. VXFoldCompare is
 * judged by the sign of its result alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "vxrt.h"

namespace {

struct PlainCase {
    // 0 keeps the case, 1 lowers, 2 raises and 3 capitalises words; 0x106 acts as 2, since 0x106 &
    // 3 is 2.
    uint32_t mode;
    uint16_t language;
    const char *in;
    const char *out;
};

const PlainCase cases[] = {
    {0, 49, "M\xFCller", "Mueller"},
    {0, 44, "M\xFCller", "Muller"},
    {2, 49, "M\xFCller", "MUELLER"},
    {1, 49, "M\xDCLLER", "mueller"},
    {3, 49,
     "\xDC"
     "BER",
     "Ueber"},
    {0, 45,
     "Sm\xF8rrebr\xF8"
     "d",
     "Smoerrebroed"},
    {0, 47, "\xC5lesund", "Aalesund"},
    {0, 49, "\xC5lesund", "Alesund"},
    {0, 44,
     "stra\xDF"
     "e",
     "strasse"},
    {0, 49,
     "stra\xDF"
     "e",
     "strasse"},
    {0, 45,
     "stra\xDF"
     "e",
     "strasse"},
    {3, 44, "jean-luc o'neil", "Jean-Luc O'Neil"},
    {3, 44,
     "\xDF"
     "x",
     "Ssx"},
    {3, 44, "MAC\xC9 2ND", "Mace 2Nd"},
    {0, 33,
     "\x8C"
     "uvre \xC6on \xDEor \xE9t\xE9 \x93"
     "x\x94",
     "Oeuvre Aeon Thor ete \"x\""},
    {0, 44, "\x80 \xB0", "\x80 \xB0"},  // bytes without a plain form stay
    // Case modes work on the folded characters; bits above 1 play no part.
    {1, 44, "\xC0\x8A\x9F", "asy"},
    {0x106, 44, "\xE0\x9A\xFF", "ASY"},
};

TEST(PlainText, Cases) {
    for (const PlainCase &c : cases) {
        char out[64];
        // The length 0xFFFF lies beyond these inputs, so their NUL ends them.
        uint16_t n = VXPlainText(c.mode, c.language, out, sizeof out, c.in, 0xFFFF);
        EXPECT_EQ(c.out, std::string(out)) << c.in << " mode " << c.mode;
        EXPECT_EQ(strlen(c.out), n) << c.in;
    }
}

TEST(PlainText, CutsToTheRoomLeft) {
    char out[8];
    // Sharp s gives two letters, but size 2 leaves one place before the NUL, so an expansion may
    // be cut in half.
    EXPECT_EQ(1, VXPlainText(0, 44, out, 2, "\xDF", 0xFFFF));
    EXPECT_STREQ("s", out);
    EXPECT_EQ(3, VXPlainText(0, 49, out, 4, "M\xFC\xFC", 0xFFFF));
    EXPECT_STREQ("Mue", out);
    EXPECT_EQ(0, VXPlainText(0, 44, out, 1, "abc", 0xFFFF));
    EXPECT_STREQ("", out);
}

TEST(PlainText, TakesTheGivenLength) {
    char out[16];
    // The length counts input bytes: E4 and b make AE and B, three characters.
    EXPECT_EQ(3, VXPlainText(2, 49, out, sizeof out,
                             "\xE4"
                             "bcdef",
                             2));
    EXPECT_STREQ("AEB", out);
    EXPECT_EQ(0, VXPlainText(0, 44, out, sizeof out, "abc", 0));
    EXPECT_STREQ("", out);
}

struct CompareCase {
    const char *a, *b;
    uint32_t n;
    int sign;
};

const CompareCase compare_cases[] = {
    {"Caf\xE9", "CAFE", 4, 0}, {"\xC9lan", "elan", 9, 0},
    {"ab", "abc", 3, -1},      {"abc", "ab", 3, 1},
    {"abc", "abd", 2, 0},      {"abc", "abd", 3, -1},
    {"x", "x", 0, 0},          {"\x80", "a", 1, -1},  // the euro sign sorts before ASCII
    {"\xDF", "s", 1, 0},       {"\x9A", "S", 1, 0},
    {"\x9E", "z", 1, -1},  // z with caron keeps its byte, so it too sorts before ASCII
};

TEST(FoldCompare, Cases) {
    for (const CompareCase &c : compare_cases) {
        int32_t r = VXFoldCompare(c.a, c.b, c.n);
        EXPECT_EQ(c.sign, (r > 0) - (r < 0)) << c.a << " " << c.b << " " << c.n;
    }
}

}  // namespace
