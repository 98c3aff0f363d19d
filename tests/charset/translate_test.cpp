#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "vxrt.h"

namespace {

std::string translate(const std::string &in, uint32_t target, uint32_t source,
                      uint16_t size = 256) {
    char out[256];
    VXCharsetTranslate(out, size, target, in.c_str(), source);
    return out;
}

struct TranslateCase {
    const char *in;
    uint32_t source, target;
    const char *out;
};

const TranslateCase cases[] = {
    {"[a]", VXCHARSET_ANSI, VXCHARSET_EBCDIC, "\xAD\x81\xBD"},
    {"\xAD\x81\xBD", VXCHARSET_EBCDIC, VXCHARSET_ANSI, "[a]"},
    {"\n", VXCHARSET_ANSI, VXCHARSET_EBCDIC, "\x15"},
    {"\x15", VXCHARSET_EBCDIC, VXCHARSET_ANSI, "\n"},
    {"\x25", VXCHARSET_EBCDIC, VXCHARSET_ANSI, "\n"},  // the other line feed
    {"M\xFCller \x80", VXCHARSET_ANSI, VXCHARSET_DOS, "M\x81ller \x80"},
    {"M\x81ller \xC9\xCD\xBB", VXCHARSET_DOS, VXCHARSET_ANSI, "M\xFCller +-+"},
    // From one OEM set to the other, through Windows-1252.
    {"M\x81ller [\xC4]", VXCHARSET_DOS, VXCHARSET_EBCDIC,
     "\xD4\xDC\x93\x93\x85\x99\x40\xAD\x60\xBD"},
    {"\xD4\xDC\x93\x93\x85\x99", VXCHARSET_EBCDIC, VXCHARSET_DOS, "M\x81ller"},
    // The flag plays no part; the same set is a copy.
    {"caf\xE9", VXCHARSET_ASCII, VXCHARSET_ANSI, "caf\xE9"},
    {"\x81\xFF", VXCHARSET_DOS | VXCHARSET_NODIACRITICS, VXCHARSET_DOS, "\x81\xFF"},
    {"caf\xE9", VXCHARSET_ANSI, VXCHARSET_DOS | VXCHARSET_NODIACRITICS, "caf\x82"},
    // A descriptor without an entry reads and writes Windows-1252.
    {"caf\xE9", 0x020001B5, VXCHARSET_DOS, "caf\x82"},
};

TEST(CharsetTranslate, Cases) {
    for (const TranslateCase &c : cases)
        EXPECT_EQ(c.out, translate(c.in, c.target, c.source))
            << c.in << " " << std::hex << c.source << " to " << c.target;
}

TEST(CharsetTranslate, RoundTripsThroughEbcdicExceptWhereTheChoicesMeet) {
    // Bytes 80 to 9F go to EBCDIC unchanged and come back as the letters
    // there; the no-break space, the broken bar, the diaeresis and Y acute
    // share their EBCDIC byte with another character on the way back.
    std::string changed;
    for (int b = 1; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        if (translate(translate(one, VXCHARSET_EBCDIC, VXCHARSET_ANSI), VXCHARSET_ANSI,
                      VXCHARSET_EBCDIC) != one)
            changed += one;
    }
    std::string expected;
    for (int b = 0x80; b <= 0x9F; ++b) expected += static_cast<char>(b);
    expected += "\xA0\xA6\xA8\xDD";
    EXPECT_EQ(expected, changed);
}

TEST(CharsetTranslate, CutsToTheBufferAndAlwaysEnds) {
    for (uint32_t source : {VXCHARSET_ANSI, VXCHARSET_DOS, VXCHARSET_EBCDIC}) {
        for (uint32_t target : {VXCHARSET_ANSI, VXCHARSET_DOS, VXCHARSET_EBCDIC}) {
            char out[8];
            memset(out, 'x', sizeof out);
            VXCharsetTranslate(out, 4, target, "abcdef", source);
            EXPECT_EQ(3u, strlen(out)) << std::hex << source << " to " << target;
            EXPECT_EQ('x', out[4]);
            VXCharsetTranslate(out, 1, target, "abcdef", source);
            EXPECT_EQ('\0', out[0]);
        }
    }
}

TEST(CharsetTranslate, InPlace) {
    char text[] = "[M\xFCller]";
    VXCharsetTranslate(text, sizeof text, VXCHARSET_EBCDIC, text, VXCHARSET_ANSI);
    VXCharsetTranslate(text, sizeof text, VXCHARSET_DOS, text, VXCHARSET_EBCDIC);
    EXPECT_STREQ("[M\x81ller]", text);
    VXCharsetTranslate(text, 4, VXCHARSET_DOS, text, VXCHARSET_DOS);
    EXPECT_STREQ("[M\x81", text);
}

}  // namespace
