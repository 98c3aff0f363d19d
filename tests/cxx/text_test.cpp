// The C++ layer's UTF-8: kernel text to UTF-8 and back, and the refusals.
#include <gtest/gtest.h>

#include <string>

#include "vxrt.hpp"

namespace {

// Checks the translation between kernel text, which is Windows-1252, and UTF-8. A table of pairs
// is translated in both directions, a long text tests the room for the result, and a table of bad
// inputs must each be refused with an error that says where the fault lies.
struct Pair {
    const char *kernel, *utf8;
};

// Both directions of every row; the rows cover each length of UTF-8
// sequence that Windows-1252 needs and the row 0x80 to 0x9F.
const Pair pairs[] = {
    {"", ""},
    {"plain ASCII", "plain ASCII"},
    {"Gr\374\337e", "Gr\303\274\303\237e"},
    {"\x80 5", "\xE2\x82\xAC 5"},
    {"\x9F\xFF\xA0", "\xC5\xB8\xC3\xBF\xC2\xA0"},
    {"\x85\x99", "\xE2\x80\xA6\xE2\x84\xA2"},
};

TEST(CxxText, TranslatesBothWays) {
    for (const Pair &p : pairs) {
        EXPECT_EQ(p.utf8, vx::to_utf8(p.kernel)) << p.utf8;
        EXPECT_EQ(p.kernel, vx::from_utf8(p.utf8)) << p.utf8;
    }
}

TEST(CxxText, ALongTextGetsRoomForItsLongestForm) {
    // Each euro sign is one byte here and three in UTF-8, so 5000 bytes grow to 15000, the largest
    // growth Windows-1252 can cause.
    std::string euros(5000, '\x80'), utf8;
    for (int i = 0; i < 5000; ++i) utf8 += "\xE2\x82\xAC";
    EXPECT_EQ(utf8, vx::to_utf8(euros));
    EXPECT_EQ(euros, vx::from_utf8(utf8));
}

struct Refusal {
    const char *name;
    // A std::string and not a char pointer, because two rows hold a NUL. They are built with an
    // explicit length, without which the text would end there.
    std::string text;
    // The direction: true runs from_utf8, false runs to_utf8.
    bool to_kernel;
    const char *detail;
};

TEST(CxxText, RefusesWhatHasNoTranslationAndSaysWhere) {
    // Positions count from 0 and name the byte where the bad sequence starts, not where it breaks
    // off: "ab" and a cut sequence give byte 2. After the two bytes of one good character, a NUL
    // is at byte 2 as well.
    const Refusal refusals[] = {
        {"undefined 1252 byte", "ab\x81", false, "byte 2"},
        {"NUL inside kernel text", std::string("a\0b", 3), false, "NUL at byte 1"},
        {"character outside 1252", "x\xE6\x97\xA5", true, "byte 1"},
        {"sequence cut short", "ab\xE2\x82", true, "byte 2"},
        {"overlong slash", "\xC0\xAF", true, "byte 0"},
        {"surrogate", "a\xED\xA0\x80", true, "byte 1"},
        {"C1 control", "\xC2\x81", true, "byte 0"},
        {"NUL inside UTF-8", std::string("\xC3\xA9\0", 3), true, "NUL at byte 2"},
    };
    for (const Refusal &r : refusals) {
        try {
            if (r.to_kernel)
                vx::from_utf8(r.text);
            else
                vx::to_utf8(r.text);
            ADD_FAILURE() << r.name << ": translated";
        } catch (const vx::Error &e) {
            EXPECT_EQ(e.code(), VXERR_INVALID_INPUT) << r.name;
            EXPECT_EQ(r.detail, e.detail()) << r.name;
        }
    }
}

}  // namespace
