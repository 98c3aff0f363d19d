/*
 * Checks each of the 256 entries of VXPlainTable against a table rebuilt here in three layers:
 * identity, then the single listed bytes, then the run from 0xC0 to 0xFF.
 */
#include <gtest/gtest.h>

#include "vxrt.h"

namespace {

// The table as published: ASCII and every byte not listed map to themselves.
TEST(FoldTable, MatchesThePublishedListing) {
    unsigned char expected[256];
    for (int b = 0; b < 256; ++b) expected[b] = static_cast<unsigned char>(b);
    const struct {
        unsigned char from, to;
    } listed[] = {
        {0x82, 0x2C}, {0x84, 0x2C}, {0x85, 0x5F}, {0x88, 0x5E}, {0x89, 0x25}, {0x8A, 0x53},
        {0x8B, 0x3C}, {0x8C, 0x4F}, {0x91, 0x60}, {0x92, 0x27}, {0x93, 0x22}, {0x94, 0x22},
        {0x96, 0x2D}, {0x97, 0x5F}, {0x98, 0x7E}, {0x9A, 0x73}, {0x9B, 0x3E}, {0x9C, 0x6F},
        {0x9F, 0x59}, {0xA0, 0x20}, {0xA2, 0x63}, {0xA4, 0x6F}, {0xA5, 0x59}, {0xA6, 0x7C},
        {0xB4, 0x27}, {0xB5, 0x75},
    };
    for (const auto &e : listed) expected[e.from] = e.to;
    // A letter's place gives its byte: 0xE9 is 0xC0 + 41, and letters[41] is 'e'. The assertion
    // discounts the closing NUL, so a dropped letter cannot shift the rest unnoticed.
    const char letters[] = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTSaaaaaaaceeeeiiiidnooooo/ouuuuyty";
    static_assert(sizeof letters - 1 == 64);
    for (int i = 0; i < 64; ++i) expected[0xC0 + i] = static_cast<unsigned char>(letters[i]);

    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(expected[b], VXPlainTable[b]) << std::hex << "byte " << b;
    }
}

}  // namespace
