/*
 * Checks how a text or the ini settings become the value of the OEM character set. One test calls
 * VXCharsetParse directly; the fixture tests start the runtime with an ini and read vx_oem_charset
 * afterwards. The table test shuts the runtime down after each case, because the next case starts
 * it again.
 */
#include <gtest/gtest.h>

#include <string>

#include "charset/charset.h"
#include "support/kernel.h"

namespace {

struct ParseCase {
    const char *text;
    uint32_t charset;
};

// A text holds a kind, then optionally NoDiacritics and a code page in decimal or hex. An unknown
// kind gives Windows-1252, while NoDiacritics alone gives ASCII.
const ParseCase parse_cases[] = {
    {"Ansi", VXCHARSET_ANSI},
    {"Ascii", VXCHARSET_ASCII},
    {"Dos", VXCHARSET_DOS},
    {"Ebcdic", VXCHARSET_EBCDIC},
    {"Dos 850", VXCHARSET_DOS},
    {"ebcdic 37", VXCHARSET_EBCDIC},
    {"EBCDIC 0x25", VXCHARSET_EBCDIC},
    {"Dos NoDiacritics", VXCHARSET_DOS | VXCHARSET_NODIACRITICS},
    {"dosnodiacritics 850", VXCHARSET_DOS | VXCHARSET_NODIACRITICS},
    {"Ebcdic NODIACRITICS 37", VXCHARSET_EBCDIC | VXCHARSET_NODIACRITICS},
    {"NoDiacritics", VXCHARSET_ASCII},
    {"Dos 437", VXCHARSET_DOS},  // no entry: the number is dropped
    {"Dos NoDiacritics 37", VXCHARSET_DOS | VXCHARSET_NODIACRITICS},
    {"Ansi 850", VXCHARSET_ANSI},  // kind Ansi has no code page 850
    {"Dos 66386", VXCHARSET_DOS},  // 0x10352: the low 16 bits are 850
    {"Unicode", VXCHARSET_ANSI},
    {" Dos", VXCHARSET_ANSI},  // the keyword must open the text
    {"", VXCHARSET_ANSI},
    {nullptr, VXCHARSET_ANSI},
};

TEST(CharsetParse, Cases) {
    for (const ParseCase &c : parse_cases)
        EXPECT_EQ(c.charset, VXCharsetParse(c.text)) << (c.text ? c.text : "(null)");
}

class CharsetSetup : public vxtest::KernelTest {};

struct SetupCase {
    const char *settings;
    uint32_t charset;
};

// OemCodePage=850 alone leaves Windows-1252, since the kind is still Ansi.
const SetupCase setup_cases[] = {
    {"", VXCHARSET_ANSI},
    {"OemCharacterSet=Ascii\n", VXCHARSET_ASCII},
    {"OemCharacterSet=Dos\n", VXCHARSET_DOS},
    {"OemCharacterSet=Ebcdic\nOemCodePage=500\n", VXCHARSET_EBCDIC},
    {"OemCharacterSet=Ebcdic\nOemCodePage=37\n", VXCHARSET_EBCDIC},
    {"OemCodePage=850\n", VXCHARSET_ANSI},
    {"OemCharacterSet=Dos 437\nOemCodePage=850\n", VXCHARSET_DOS},
    {"OemCharacterSet=Dos NoDiacritics\nOemCodePage=37\n", VXCHARSET_DOS | VXCHARSET_NODIACRITICS},
    {"OemCharacterSet=Ebcdic NoDiacritics\n", VXCHARSET_EBCDIC | VXCHARSET_NODIACRITICS},
    // An empty value is present: it parses as Windows-1252.
    {"OemCharacterSet=\nOemCodePage=0\n", VXCHARSET_ANSI},
};

TEST_F(CharsetSetup, ReadsTheSettings) {
    for (const SetupCase &c : setup_cases) {
        // The settings follow the [TEST] header, so each line lands in the section that the
        // start-up reads.
        ASSERT_EQ(0, start("[TEST]\n" + std::string(c.settings))) << c.settings;
        EXPECT_EQ(c.charset, vx_oem_charset.load()) << c.settings;
        VXShutdown(0);
    }
}

TEST_F(CharsetSetup, SettingsComeFromTheDefaultSectionToo) {
    ASSERT_EQ(0, start("[VXDefault]\nOemCharacterSet=Ebcdic\n"));
    EXPECT_EQ(VXCHARSET_EBCDIC, vx_oem_charset.load());
}

TEST_F(CharsetSetup, AStartUpWithoutItsIniIsBackToWindows1252) {
    ASSERT_EQ(0, start("[TEST]\nOemCharacterSet=Dos\n"));
    // The value must differ from the default here, or the last check would pass without any reset.
    ASSERT_EQ(VXCHARSET_DOS, vx_oem_charset.load());
    VXShutdown(0);
    EXPECT_EQ(-1031, VXStartup("TEST", "1.0", "", 0, "missing.ini", nullptr));
    EXPECT_EQ(VXCHARSET_ANSI, vx_oem_charset.load());
}

}  // namespace
