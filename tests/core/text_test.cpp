#include "core/text.h"

#include <gtest/gtest.h>

namespace {

TEST(AsciiCompare, OnlyAsciiLettersFold) {
    EXPECT_EQ(vx_ascii_casecmp("VXDefault", "vxdefault"), 0);
    EXPECT_EQ(vx_ascii_casecmp("", ""), 0);
    // Windows-1252 "Ä" and "ä" are different texts, whatever the C locale says.
    EXPECT_NE(vx_ascii_casecmp("\xC4", "\xE4"), 0);
    EXPECT_NE(vx_ascii_casecmp("[", "{"), 0);  // 0x5B and 0x7B are no letters
    EXPECT_TRUE(vx_ascii_same("ApiFile=x", "APIFILE", 7));
    EXPECT_FALSE(vx_ascii_same("\xC4pi", "\xE4PI", 3));
}

TEST(AsciiCompare, OrdersAsStrcasecmp) {
    struct Case {
        const char *a, *b;
        int sign;
    } cases[] = {
        {"abc", "ABD", -1}, {"ABD", "abc", 1}, {"ab", "AB", 0},  {"ab", "abc", -1},
        {"abc", "ab", 1},   {"_", "a", -1},    {"\xE4", "z", 1},  // bytes compare unsigned
    };
    for (const Case &c : cases) {
        int r = vx_ascii_casecmp(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
    }
}

TEST(BoundedCopy, CutsAndTerminates) {
    char out[4];
    EXPECT_STREQ(vx_copy(out, "abcdef"), "abc");
    EXPECT_STREQ(vx_copy(out, nullptr), "");
    EXPECT_STREQ(vx_copy(out, "ab"), "ab");
    EXPECT_STREQ(vx_copy(out, "xyz", 0), "ab");  // no room: nothing written
}

}  // namespace
