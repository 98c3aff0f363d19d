// Every look-up loop against the scalar one: each byte value, lengths 0 to
// 300 at every alignment, in place and not, through VXCharsetTranslate in
// every direction with the processor's other loops hidden.
#include "charset/byte_map.h"

#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "charset/code_pages.h"
#include "lifecycle/vxrt.h"
#include "platform/cpu.h"
#include "platform/seam.h"

namespace {

struct Path {
    const char *name;
    uint32_t feature;  // 0: the scalar loop
    void (*map)(unsigned char *, const unsigned char *, size_t, const unsigned char *);
};

const Path paths[] = {
    {"scalar", 0, vx_byte_map_scalar},
#if defined(__x86_64__) || defined(__i386__)
    {"ssse3", PLAT_CPU_SSSE3, vx_byte_map_ssse3},
    {"avx2", PLAT_CPU_AVX2, vx_byte_map_avx2},
    {"avx512vbmi", PLAT_CPU_AVX512VBMI, vx_byte_map_vbmi},
#endif
};

void PrintTo(const Path &path, std::ostream *out) { *out << path.name; }

class ByteMapPath : public testing::TestWithParam<Path> {
  protected:
    void SetUp() override {
        const Path &path = GetParam();
        if (path.feature && !(plat_cpu_features() & path.feature))
            GTEST_SKIP() << "this processor has no " << path.name;
    }
};

constexpr size_t longest = 300, alignments = 64;

// Bytes 1 to 255 over and over, starting at `first`.
void fill(unsigned char *text, size_t n, unsigned first) {
    for (size_t i = 0; i < n; ++i) text[i] = static_cast<unsigned char>(1 + (first + i) % 255);
}

// A table that sends no two bytes to one place and moves every byte.
std::vector<unsigned char> shuffled_table() {
    std::vector<unsigned char> table(256);
    for (unsigned b = 0; b < 256; ++b) table[b] = static_cast<unsigned char>(b * 167 + 91);
    return table;
}

TEST_P(ByteMapPath, EveryByteEveryLengthEveryAlignment) {
    const std::vector<unsigned char> table = shuffled_table();
    std::vector<unsigned char> in(longest + 2 * alignments), out(longest + 2 * alignments);
    for (size_t align = 0; align < alignments; ++align) {
        for (size_t n = 0; n <= longest; ++n) {
            fill(in.data(), in.size(), static_cast<unsigned>(align + n));
            memset(out.data(), 0xEE, out.size());
            GetParam().map(out.data() + alignments - 1 - align, in.data() + align, n, table.data());
            for (size_t i = 0; i < out.size(); ++i) {
                const size_t at = i - (alignments - 1 - align);
                const unsigned char expected =
                    i >= alignments - 1 - align && at < n ? table[in[align + at]] : 0xEE;
                ASSERT_EQ(expected, out[i]) << "length " << n << ", alignment " << align
                                            << ", byte " << at;
            }
        }
    }
}

TEST_P(ByteMapPath, InPlaceAndIntoAnEarlierPlace) {
    const std::vector<unsigned char> table = shuffled_table();
    std::vector<unsigned char> text(longest + alignments), expected(longest + alignments);
    for (size_t back : {0, 1, 17, 63}) {
        for (size_t n = 0; n <= longest; ++n) {
            fill(text.data(), text.size(), static_cast<unsigned>(n));
            expected = text;
            for (size_t i = 0; i < n; ++i) expected[i] = table[text[back + i]];
            GetParam().map(text.data(), text.data() + back, n, table.data());
            ASSERT_EQ(expected, text) << "length " << n << ", " << back << " bytes back";
        }
    }
}

// VXCharsetTranslate with only this path's loop left to it, against the
// scalar loop, in every direction; the output buffer is compared whole.
TEST_P(ByteMapPath, TranslateAgreesWithTheScalarLoop) {
    const uint32_t sets[] = {VXCHARSET_ANSI, VXCHARSET_DOS, VXCHARSET_EBCDIC};
    char in[longest + 2 * alignments], scalar[longest + 2 * alignments],
        vector[longest + 2 * alignments];
    for (uint32_t source : sets) {
        for (uint32_t target : sets) {
            for (size_t align = 0; align < alignments; ++align) {
                for (size_t n = 0; n <= longest; ++n) {
                    // Even lengths end at a NUL, odd ones at the buffer's size.
                    const bool cut = n % 2;
                    fill(reinterpret_cast<unsigned char *>(in + align), longest + 1,
                         static_cast<unsigned>(n));
                    if (!cut) in[align + n] = 0;
                    const auto size = static_cast<uint16_t>(cut ? n + 1 : longest + 2);
                    for (char *out : {scalar, vector}) {
                        memset(out, 0x55, sizeof scalar);
                        seam_limit_cpu(out == scalar ? 0 : GetParam().feature);
                        VXCharsetTranslate(out + alignments - 1 - align, size, target,
                                           in + align, source);
                    }
                    seam_limit_cpu(~0u);
                    ASSERT_EQ(0, memcmp(scalar, vector, sizeof scalar))
                        << std::hex << source << " to " << target << std::dec << ", length "
                        << n << ", alignment " << align;
                }
            }
        }
    }
}

TEST_P(ByteMapPath, TranslateInPlaceAgreesWithTheScalarLoop) {
    const uint32_t sets[] = {VXCHARSET_ANSI, VXCHARSET_DOS, VXCHARSET_EBCDIC};
    char scalar[longest + 1], vector[longest + 1];
    for (uint32_t source : sets) {
        for (uint32_t target : sets) {
            for (size_t n = 0; n <= longest; ++n) {
                for (char *text : {scalar, vector}) {
                    fill(reinterpret_cast<unsigned char *>(text), n, static_cast<unsigned>(n));
                    text[n] = 0;
                    seam_limit_cpu(text == scalar ? 0 : GetParam().feature);
                    VXCharsetTranslate(text, sizeof scalar, target, text, source);
                }
                seam_limit_cpu(~0u);
                ASSERT_EQ(0, memcmp(scalar, vector, n + 1))
                    << std::hex << source << " to " << target << std::dec << ", length " << n;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Loops, ByteMapPath, testing::ValuesIn(paths),
                         [](const testing::TestParamInfo<Path> &info) { return info.param.name; });

}  // namespace
