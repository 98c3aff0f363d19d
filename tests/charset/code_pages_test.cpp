// The translation tables against glibc's own mappings of the code pages,
// with the kernel's listed choices on top.  The tables are data, the same in
// every build: the Linux builds check them.
#include "charset/code_pages.h"

#include <gtest/gtest.h>

#include <map>

#if defined(__unix__)
#include <iconv.h>
#endif

namespace {

#if defined(__unix__)

using Choices = std::map<int, int>;

// Each byte of `from` through glibc's iconv to `to`: its single byte there,
// or -1 when the character has none.
struct Iconv {
    iconv_t cd;
    Iconv(const char *to, const char *from) : cd(iconv_open(to, from)) {}
    ~Iconv() {
        // iconv_open reports failure as -1 rather than null, and such a descriptor must not reach
        // iconv_close.
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
    int operator()(int byte) {
        char in[1] = {static_cast<char>(byte)};
        char out[8];
        char *src = in, *dst = out;
        size_t in_left = 1, out_left = sizeof out;
        // Puts the descriptor back into its initial state, so that a byte that failed before
        // cannot affect this one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &src, &in_left, &dst, &out_left) == static_cast<size_t>(-1)) return -1;
        // A conversion may succeed and still write no byte or several; neither fits a table of
        // single bytes, so both count as no value.
        if (dst - out != 1) return -1;
        // Through unsigned char, since a signed char would turn 0xFF into -1, the mark for no
        // value.
        return static_cast<unsigned char>(out[0]);
    }
};

// Compares all 256 entries of `table` with an expected value taken from the first source that
// applies: `choices`, then, with `keep_c1`, the byte itself for 0x80 to 0x9F, then iconv. In
// AnsiToEbcdic37, for example, 0x0A expects its choice 0x15, 0x85 expects 0x85, and 0x41 asks
// iconv.
void expect_table(const unsigned char *table, const char *to, const char *from,
                  const Choices &choices, bool keep_c1 = false) {
    Iconv convert(to, from);
    ASSERT_NE(reinterpret_cast<iconv_t>(-1), convert.cd) << from << " to " << to;
    for (int b = 0; b < 256; ++b) {
        int expected;
        if (auto it = choices.find(b); it != choices.end())
            expected = it->second;
        else if (keep_c1 && b >= 0x80 && b <= 0x9F)
            expected = b;
        else
            expected = convert(b);
        // A byte without an iconv value needs a choice; stopping here reports the gap in the
        // test's list instead of a difference in the table.
        ASSERT_NE(-1, expected) << from << " byte " << std::hex << b << " has no value";
        EXPECT_EQ(expected, table[b]) << from << " to " << to << ", byte " << std::hex << b;
    }
}

TEST(CodePageTables, Dos850ToAnsi) {
    const Choices choices = {
        {0x0F, 0xA4}, {0x14, 0xB6}, {0x15, 0xA7}, {0xB0, 0x5F}, {0xB1, 0x5F}, {0xB2, 0x5F},
        {0xB3, 0xA6}, {0xB4, 0xA6}, {0xB9, 0xA6}, {0xBA, 0xA6}, {0xBB, 0x2B}, {0xBC, 0x2B},
        {0xBF, 0x2B}, {0xC0, 0x2B}, {0xC1, 0x2D}, {0xC2, 0x2D}, {0xC3, 0x2B}, {0xC4, 0x2D},
        {0xC5, 0x2B}, {0xC8, 0x2B}, {0xC9, 0x2B}, {0xCA, 0x2D}, {0xCB, 0x2D}, {0xCC, 0xA6},
        {0xCD, 0x2D}, {0xCE, 0x2B}, {0xD5, 0x69}, {0xD9, 0x2B}, {0xDA, 0x2B}, {0xDB, 0x5F},
        {0xDC, 0x5F}, {0xDF, 0x5F}, {0xF2, 0x5F}, {0xFE, 0x5F}, {0xFF, 0x20},
    };
    expect_table(vx_dos850_to_ansi, "CP1252", "IBM850", choices);
}

TEST(CodePageTables, AnsiToDos850) {
    // Bytes that keep their value are listed as well, such as 0x81, because `keep_c1` is off here.
    // Of 0x80 to 0x9F only 0x83 is left to iconv.
    const Choices choices = {
        {0x80, 0x80}, {0x81, 0x81}, {0x82, 0x2C}, {0x84, 0x2C}, {0x85, 0x5F}, {0x86, 0xFD},
        {0x87, 0xFC}, {0x88, 0x88}, {0x89, 0x25}, {0x8A, 0x53}, {0x8B, 0x3C}, {0x8C, 0x4F},
        {0x8D, 0x8D}, {0x8E, 0x8E}, {0x8F, 0x8F}, {0x90, 0x90}, {0x91, 0x60}, {0x92, 0x27},
        {0x93, 0x22}, {0x94, 0x22}, {0x95, 0x95}, {0x96, 0x2D}, {0x97, 0x5F}, {0x98, 0x98},
        {0x99, 0x99}, {0x9A, 0x73}, {0x9B, 0x3E}, {0x9C, 0x6F}, {0x9D, 0x9D}, {0x9E, 0x9E},
        {0x9F, 0x59}, {0xA0, 0x20},
    };
    expect_table(vx_ansi_to_dos850, "IBM850", "CP1252", choices);
}

TEST(CodePageTables, Ebcdic37ToAnsi) {
    Choices choices = {
        {0x15, 0x0A}, {0x22, 0x1C}, {0x35, 0x1E}, {0x41, 0x21}, {0x6A, 0x7C},
        {0xAD, 0x5B}, {0xBA, 0x21}, {0xBB, 0x21}, {0xBD, 0x5D},
    };
    // Controls that ISO 8859-1 would place at 80 to 9F keep their own value.
    for (int b :
         {0x04, 0x06, 0x08, 0x09, 0x0A, 0x14, 0x17, 0x1A, 0x1B, 0x20, 0x21, 0x23, 0x24, 0x28, 0x29,
          0x2A, 0x2B, 0x2C, 0x30, 0x31, 0x33, 0x34, 0x36, 0x38, 0x39, 0x3A, 0x3B, 0x3E, 0xFF})
        choices[b] = b;
    // `keep_c1` would not do here, as it looks at the source byte: in IBM037 0x81 is the letter a
    // and has to become 0x61.
    expect_table(vx_ebcdic37_to_ansi, "ISO-8859-1", "IBM037", choices);
}

TEST(CodePageTables, AnsiToEbcdic37) {
    // The first three reverse the choices of Ebcdic37ToAnsi, where 0x15, 0xAD and 0xBD give 0x0A,
    // 0x5B and 0x5D.
    const Choices choices = {{0x0A, 0x15}, {0x5B, 0xAD}, {0x5D, 0xBD}, {0xA0, 0xA0}};
    expect_table(vx_ansi_to_ebcdic37, "IBM037", "ISO-8859-1", choices, true);
}
#endif

TEST(CodePageTables, ListsTheCodePagesInOrder) {
    EXPECT_EQ(VXCHARSET_DOS, vx_code_pages[0].charset);
    EXPECT_EQ(vx_dos850_to_ansi, vx_code_pages[0].to_ansi);
    EXPECT_EQ(vx_ansi_to_dos850, vx_code_pages[0].from_ansi);
    EXPECT_EQ(VXCHARSET_EBCDIC, vx_code_pages[1].charset);
    EXPECT_EQ(vx_ebcdic37_to_ansi, vx_code_pages[1].to_ansi);
    EXPECT_EQ(vx_ansi_to_ebcdic37, vx_code_pages[1].from_ansi);
    EXPECT_EQ(VXCHARSET_ANSI, vx_code_pages[2].charset);
    EXPECT_EQ(nullptr, vx_code_pages[2].to_ansi);
    EXPECT_EQ(0xFFFFu, vx_code_pages[3].charset);

    // The extra flag does not hinder the match, and ASCII shares the Ansi entry.
    EXPECT_EQ(&vx_code_pages[0], vx_code_page_find(VXCHARSET_DOS | VXCHARSET_NODIACRITICS));
    EXPECT_EQ(&vx_code_pages[2], vx_code_page_find(VXCHARSET_ASCII));
    EXPECT_EQ(nullptr, vx_code_page_find(0x020001B5));  // Dos 437
    EXPECT_EQ(nullptr, vx_code_page_find(0x01000352));  // Ansi 850
    EXPECT_EQ(nullptr, vx_code_page_find(0xFFFF));      // the end marker is no entry
}

// The lower-case table undoes the upper-case table for every letter it changes.
TEST(CaseTables, LowerIsTheInverseOfUpper) {
    for (int c = 0; c < 256; ++c) {
        int upper = VXUpperTable[c];
        if (upper != c) {
            EXPECT_EQ(c, VXLowerTable[upper]) << std::hex << "byte " << c;
        } else if (VXLowerTable[c] != c) {
            EXPECT_EQ(c, VXUpperTable[VXLowerTable[c]]) << std::hex << "byte " << c;
        }
    }
    // Two tables that change nothing would pass the loop above; the total of 59 changed bytes
    // rules that out.
    int changed = 0;
    for (int c = 0; c < 256; ++c) changed += VXLowerTable[c] != c;
    EXPECT_EQ(26 + 3 + 23 + 7, changed);
    // Adding 0x20, as for the letters around it, would give 0xF7, the division sign.
    EXPECT_EQ(0xD7, VXLowerTable[0xD7]);  // multiplication sign
    EXPECT_EQ(0x8E, VXLowerTable[0x8E]);  // Z with caron has no upper-case pair in the table
}

}  // namespace
