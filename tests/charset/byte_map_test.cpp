// Every look-up loop against the scalar one: each byte value, lengths 0 to
// 300 at every alignment, in place and not, through VXCharsetTranslate in
// every direction with the processor's other loops hidden.
#include "charset/byte_map.h"

#include <gtest/gtest.h>
#include <string.h>
#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <string>
#include <vector>

#include "charset/code_pages.h"
#include "charset/fold_compare.h"
#include "charset/text_copy.h"
#include "platform/cpu.h"
#include "platform/seam.h"
#include "vxrt.h"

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
                ASSERT_EQ(expected, out[i])
                    << "length " << n << ", alignment " << align << ", byte " << at;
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
                        VXCharsetTranslate(out + alignments - 1 - align, size, target, in + align,
                                           source);
                    }
                    seam_limit_cpu(~0u);
                    ASSERT_EQ(0, memcmp(scalar, vector, sizeof scalar))
                        << std::hex << source << " to " << target << std::dec << ", length " << n
                        << ", alignment " << align;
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

// The identity copy with only this path's loop left to it, against what the
// scalar loop's strnlen and memmove give: the text of every length from every
// place into every place near it (before, on and after it, so that the copy
// overlaps its text), cut by the room or ended by its NUL; every byte around
// the copy is compared.
TEST_P(ByteMapPath, TextCopyGivesWhatMemmoveGives) {
    seam_limit_cpu(GetParam().feature);
    constexpr size_t margin = 80, span = longest + 2 * margin + alignments;
    const int shifts[] = {-80, -64, -63, -33, -17, -1, 0, 1, 8, 16, 17, 31, 32, 63, 64, 65, 80};
    std::vector<unsigned char> memory(span), expected(span);
    for (size_t align = 0; align < alignments; align += 13) {
        for (size_t length = 0; length <= longest; ++length) {
            for (size_t room :
                 {length + 1, length, length / 2, size_t{0}, size_t{128}, size_t{65534}}) {
                for (int shift : shifts) {
                    const size_t from = margin + align, to = from + static_cast<size_t>(shift);
                    fill(memory.data(), span, static_cast<unsigned>(length + room));
                    memory[from + length] = 0;
                    expected = memory;
                    const size_t n = length < room ? length : room;
                    memmove(expected.data() + to, memory.data() + from, n);
                    expected[to + n] = 0;
                    ASSERT_EQ(n, vx_text_copy(memory.data() + to, memory.data() + from, room));
                    ASSERT_EQ(expected, memory) << "length " << length << ", room " << room
                                                << ", from " << from << " to " << to;
                }
            }
        }
    }
}

// `readable` pages of memory, each followed by a page that cannot be read;
// memory is null when the system gave none.
struct GuardedPages {
    unsigned char *memory = nullptr;
    size_t page = 0, size = 0;
    explicit GuardedPages(size_t readable) {
#if defined(_WIN32)
        SYSTEM_INFO system;
        GetSystemInfo(&system);
        page = system.dwPageSize;
        size = 2 * readable * page;
        memory = static_cast<unsigned char *>(
            VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD was;
        for (size_t i = 1; memory && i < 2 * readable; i += 2)
            if (!VirtualProtect(memory + i * page, page, PAGE_NOACCESS, &was)) release();
#else
        page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        size = 2 * readable * page;
        void *mapped =
            mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        memory = mapped == MAP_FAILED ? nullptr : static_cast<unsigned char *>(mapped);
        for (size_t i = 1; memory && i < 2 * readable; i += 2)
            if (mprotect(memory + i * page, page, PROT_NONE) != 0) release();
#endif
    }
    ~GuardedPages() { release(); }
    void release() {
        if (!memory) return;
#if defined(_WIN32)
        VirtualFree(memory, 0, MEM_RELEASE);
#else
        munmap(memory, size);
#endif
        memory = nullptr;
    }
};

// A text that ends at the last byte before memory that cannot be read, copied
// with room to spare: the copy stops at its NUL whatever the room says.
TEST_P(ByteMapPath, TextCopyReadsNoPageBeyondTheText) {
    seam_limit_cpu(GetParam().feature);
    GuardedPages pages(1);
    ASSERT_TRUE(pages.memory);
    unsigned char *const memory = pages.memory;
    const size_t page = pages.page;
    unsigned char out[longest + 2];
    for (size_t length = 0; length <= longest; ++length) {
        unsigned char *text = memory + page - length - 1;
        for (size_t i = 0; i < length; ++i) text[i] = static_cast<unsigned char>('a' + i % 26);
        text[length] = 0;
        memset(out, 0x55, sizeof out);
        ASSERT_EQ(length, vx_text_copy(out, text, 65534)) << "length " << length;
        ASSERT_EQ(0, memcmp(out, text, length + 1)) << "length " << length;
        if (length + 1 < sizeof out) {
            ASSERT_EQ(0x55, out[length + 1]) << "length " << length;
        }
    }
}

// The same texts cut by rooms around the ends of the first four blocks: the
// blocks read ahead of the room stay in the text's page.
TEST_P(ByteMapPath, TextCopyCutByTheRoomReadsNoPageBeyondTheText) {
    seam_limit_cpu(GetParam().feature);
    GuardedPages pages(1);
    ASSERT_TRUE(pages.memory);
    unsigned char *const end = pages.memory + pages.page;
    const size_t rooms[] = {1, 63, 64, 65, 127, 128, 129, 191, 192, 200, 255, 256, 300};
    unsigned char out[longest + 2];
    for (size_t length = 0; length <= longest; ++length) {
        unsigned char *text = end - length - 1;
        fill(text, length, static_cast<unsigned>(length));
        text[length] = 0;
        for (size_t room : rooms) {
            memset(out, 0x55, sizeof out);
            const size_t n = length < room ? length : room;
            ASSERT_EQ(n, vx_text_copy(out, text, room)) << "length " << length << ", room " << room;
            ASSERT_EQ(0, memcmp(out, text, n)) << "length " << length << ", room " << room;
            ASSERT_EQ(0, out[n]) << "length " << length << ", room " << room;
            ASSERT_EQ(0x55, out[n + 1]) << "length " << length << ", room " << room;
        }
    }
}

// Texts that start in the last 300 bytes of a page and run on into the next
// one (the first four blocks end before, at or after the page's end; the
// whole blocks of the first page end there, the rest goes by pages),
// cut by the room before, at or after the page's end or ended by their NUL,
// copied to a place far from them: the bytes are those of memmove, and
// nothing around the copy changes.
TEST_P(ByteMapPath, TextCopyAcrossAPageGivesWhatMemmoveGives) {
    seam_limit_cpu(GetParam().feature);
    constexpr size_t page = 4096, before = 300;
    std::vector<unsigned char> memory(3 * page), out(longest + 2 * 64), expected;
    unsigned char *const page_end =
        memory.data() + page - reinterpret_cast<uintptr_t>(memory.data()) % page + page;
    for (size_t start = 1; start <= before; start += 3) {
        unsigned char *text = page_end - start;
        for (size_t length = 0; length <= longest; length += 7) {
            for (size_t room : {length + 1, length, start - 1, start, start + 1, start + 63,
                                length / 2, size_t{128}, size_t{255}, size_t{65534}}) {
                fill(text - 64, length + 128, static_cast<unsigned>(start + length));
                text[length] = 0;
                std::fill(out.begin(), out.end(), 0x55);
                expected = out;
                const size_t n = length < room ? length : room;
                memcpy(expected.data() + 64, text, n);
                expected[64 + n] = 0;
                ASSERT_EQ(n, vx_text_copy(out.data() + 64, text, room));
                ASSERT_EQ(expected, out) << "start " << start << " before the page's end, length "
                                         << length << ", room " << room;
            }
        }
    }
}

// The tables of a whole-text translation: one before the other, or either
// alone.
struct TextTables {
    const char *name;
    const unsigned char *first, *second;
};

std::vector<TextTables> text_tables(const std::vector<unsigned char> &shuffled) {
    return {{"first only", shuffled.data(), nullptr},
            {"second only", nullptr, vx_ansi_to_ebcdic37},
            {"both", vx_dos850_to_ansi, shuffled.data()}};
}

// A whole-text translation with only this path's loops left to it, against
// what the length first and a forward loop through the tables give, as
// VXCharsetTranslate gave before its one-pass loop: texts of every length
// from every place into every place near it (before, on and after it, so
// that the output overlaps its text), cut by the room or ended by the NUL;
// every byte around the output is compared.
TEST_P(ByteMapPath, TextMapGivesWhatTheLengthAndAForwardLoopGive) {
    seam_limit_cpu(GetParam().feature);
    const std::vector<unsigned char> shuffled = shuffled_table();
    constexpr size_t margin = 80, span = longest + 2 * margin + alignments;
    const int shifts[] = {-80, -64, -63, -33, -17, -1, 0, 1, 8, 16, 17, 31, 32, 63, 64, 65, 80};
    std::vector<unsigned char> memory(span), expected(span);
    for (const TextTables &tables : text_tables(shuffled)) {
        for (size_t align = 0; align < alignments; align += 13) {
            for (size_t length = 0; length <= longest; ++length) {
                for (size_t room : {length + 1, length, length / 2, size_t{0}, size_t{65534}}) {
                    for (int shift : shifts) {
                        const size_t from = margin + align, to = from + static_cast<size_t>(shift);
                        fill(memory.data(), span, static_cast<unsigned>(length + room));
                        memory[from + length] = 0;
                        expected = memory;
                        const size_t n =
                            strnlen(reinterpret_cast<const char *>(&memory[from]), room);
                        for (size_t i = 0; i < n; ++i) {
                            unsigned char b = expected[from + i];
                            if (tables.first) b = tables.first[b];
                            if (tables.second) b = tables.second[b];
                            expected[to + i] = b;
                        }
                        expected[to + n] = 0;
                        ASSERT_EQ(n, vx_text_map(memory.data() + to, memory.data() + from, room,
                                                 tables.first, tables.second));
                        ASSERT_EQ(expected, memory)
                            << tables.name << ", length " << length << ", room " << room
                            << ", from " << from << " to " << to;
                    }
                }
            }
        }
    }
}

// A text that ends at the last byte before memory that cannot be read:
// ended by its NUL with room to spare, or by the room with no NUL at all.
TEST_P(ByteMapPath, TextMapReadsNoPageBeyondTheText) {
    seam_limit_cpu(GetParam().feature);
    const std::vector<unsigned char> shuffled = shuffled_table();
    GuardedPages pages(1);
    ASSERT_TRUE(pages.memory);
    unsigned char *const end = pages.memory + pages.page;
    unsigned char out[longest + 2];
    for (const TextTables &tables : text_tables(shuffled)) {
        for (size_t length = 0; length <= longest; ++length) {
            for (bool ended : {true, false}) {
                unsigned char *text = end - length - (ended ? 1 : 0);
                fill(text, length, static_cast<unsigned>(length));
                if (ended) text[length] = 0;
                memset(out, 0x55, sizeof out);
                ASSERT_EQ(length, vx_text_map(out, text, ended ? 65534 : length, tables.first,
                                              tables.second))
                    << tables.name << ", length " << length;
                for (size_t i = 0; i < length; ++i) {
                    unsigned char b = text[i];
                    if (tables.first) b = tables.first[b];
                    if (tables.second) b = tables.second[b];
                    ASSERT_EQ(b, out[i]) << tables.name << ", length " << length << ", byte " << i;
                }
                ASSERT_EQ(0, out[length]) << tables.name << ", length " << length;
                ASSERT_EQ(0x55, out[length + 1]) << tables.name << ", length " << length;
            }
        }
    }
}

// VXPlainText as its rules say, a byte at a time.
std::string plain_model(uint32_t mode, uint16_t language, const unsigned char *in, size_t count,
                        size_t room) {
    const bool german = language == 49, nordic = language == 45 || language == 47;
    std::string out;
    for (size_t i = 0; i < count && out.size() < room; ++i) {
        std::string letters(1, static_cast<char>(VXPlainTable[in[i]]));
        switch (in[i]) {
            case 0x8C:
                letters = "Oe";
                break;
            case 0x9C:
                letters = "oe";
                break;
            case 0xC6:
                letters = "Ae";
                break;
            case 0xDE:
                letters = "Th";
                break;
            case 0xDF:
                letters = "ss";
                break;
            case 0xE6:
                letters = "ae";
                break;
            case 0xFE:
                letters = "th";
                break;
            case 0xC4:
                if (german) letters = "Ae";
                break;
            case 0xD6:
                if (german) letters = "Oe";
                break;
            case 0xDC:
                if (german) letters = "Ue";
                break;
            case 0xE4:
                if (german) letters = "ae";
                break;
            case 0xF6:
                if (german) letters = "oe";
                break;
            case 0xFC:
                if (german) letters = "ue";
                break;
            case 0xC5:
                if (nordic) letters = "Aa";
                break;
            case 0xD8:
                if (nordic) letters = "Oe";
                break;
            case 0xE5:
                if (nordic) letters = "aa";
                break;
            case 0xF8:
                if (nordic) letters = "oe";
                break;
        }
        for (char letter : letters) {
            if (out.size() == room) break;
            const auto c = static_cast<unsigned char>(letter);
            const bool after_letter =
                !out.empty() && (VXCharClass[static_cast<unsigned char>(out.back())] & VXCC_ALPHA);
            const unsigned char *table = mode == 1   ? VXLowerTable
                                         : mode == 2 ? VXUpperTable
                                         : mode == 3 ? (after_letter ? VXLowerTable : VXUpperTable)
                                                     : nullptr;
            out += static_cast<char>(table ? table[c] : c);
        }
    }
    return out;
}

// Every byte value (NUL among them, the length being given), every case
// mode and spelling language, lengths 0 to 300 at every alignment, with room
// for all and cut short.
TEST_P(ByteMapPath, PlainTextFollowsItsRules) {
    seam_limit_cpu(GetParam().feature);
    unsigned char in[longest + alignments];
    char out[2 * longest + 2];
    for (uint32_t mode = 0; mode < 4; ++mode) {
        for (uint16_t language : {44, 49, 45}) {
            for (size_t align = 0; align < alignments; ++align) {
                for (size_t n = 0; n <= longest; ++n) {
                    for (size_t i = 0; i < n; ++i)
                        in[align + i] = static_cast<unsigned char>(align * 7 + n + i);
                    const size_t room = n % 3 == 0 ? 2 * n : n - n / 3;
                    const std::string expected = plain_model(mode, language, in + align, n, room);
                    memset(out, 0x55, sizeof out);
                    const uint16_t written = VXPlainText(
                        mode, language, out, static_cast<uint16_t>(room + 1),
                        reinterpret_cast<const char *>(in + align), static_cast<uint16_t>(n));
                    ASSERT_EQ(expected.size(), written)
                        << "mode " << mode << ", language " << language << ", length " << n
                        << ", alignment " << align;
                    ASSERT_EQ(0, memcmp(expected.data(), out, written));
                    ASSERT_EQ('\0', out[written]);
                    ASSERT_EQ(0x55, out[written + 1]);
                }
            }
        }
    }
}

// VXFoldCompare with only this path's loop left to it, against the scalar
// loop: every pair of bytes, every length and alignment with the first
// difference anywhere (or none), and n before, at and after the end.
TEST_P(ByteMapPath, FoldCompareAgreesWithTheScalarLoop) {
    seam_limit_cpu(GetParam().feature);
    for (int x = 0; x < 256; ++x) {
        for (int y = 0; y < 256; ++y) {
            const unsigned char a[] = {'a', 'B', static_cast<unsigned char>(x), 'c', 0};
            const unsigned char b[] = {'A', 'b', static_cast<unsigned char>(y), 'C', 0};
            ASSERT_EQ(vx_fold_compare_scalar(a, b, 5),
                      VXFoldCompare(reinterpret_cast<const char *>(a),
                                    reinterpret_cast<const char *>(b), 5))
                << std::hex << x << " against " << y;
        }
    }
    unsigned char a[longest + alignments + 1], b[longest + alignments + 1];
    for (size_t align = 0; align < alignments; ++align) {
        for (size_t length = 0; length <= longest; ++length) {
            for (size_t i = 0; i < length; ++i) {
                a[align + i] = static_cast<unsigned char>(0x40 + (i + length) % 0xC0);
                b[63 - align + i] = static_cast<unsigned char>(VXLowerTable[a[align + i]]);
            }
            a[align + length] = b[63 - align + length] = 0;
            const size_t differ = (length * 7 + align) % (length + 1);
            b[63 - align + differ] = static_cast<unsigned char>(b[63 - align + differ] + 1);
            for (uint32_t n : {length / 2, length, length + 1, size_t{0xFFFFFFFF}}) {
                ASSERT_EQ(vx_fold_compare_scalar(a + align, b + 63 - align, n),
                          VXFoldCompare(reinterpret_cast<const char *>(a + align),
                                        reinterpret_cast<const char *>(b + 63 - align), n))
                    << "length " << length << ", alignment " << align << ", difference at "
                    << differ << ", n " << n;
            }
        }
    }
}

// A text that ends at the last byte before memory that cannot be read: the
// comparison stops there whatever n says.
TEST_P(ByteMapPath, FoldCompareReadsNoPageBeyondTheTexts) {
    seam_limit_cpu(GetParam().feature);
    // Two readable pages, each followed by one that is not.
    GuardedPages pages(2);
    ASSERT_TRUE(pages.memory);
    unsigned char *const memory = pages.memory;
    const size_t page = pages.page;
    // a lies well inside its page, b ends at the end of its own; each is
    // compared as the first text and as the second.
    unsigned char *const a = memory + 100, *const b_end = memory + 3 * page;
    auto compare = [](const unsigned char *x, const unsigned char *y) {
        return VXFoldCompare(reinterpret_cast<const char *>(x), reinterpret_cast<const char *>(y),
                             0xFFFFFFFF);
    };
    for (size_t length = 0; length <= longest; ++length) {
        unsigned char *b = b_end - length - 1;
        for (size_t i = 0; i < length; ++i) a[i] = b[i] = static_cast<unsigned char>('a' + i % 26);
        a[length] = b[length] = 0;
        EXPECT_EQ(0, compare(a, b)) << "length " << length;
        EXPECT_EQ(0, compare(b, a)) << "length " << length;
        // a one longer: b ends first.
        a[length] = 'x';
        a[length + 1] = 0;
        EXPECT_LT(0, compare(a, b)) << "length " << length;
        EXPECT_GT(0, compare(b, a)) << "length " << length;
    }
}

INSTANTIATE_TEST_SUITE_P(Loops, ByteMapPath, testing::ValuesIn(paths),
                         [](const testing::TestParamInfo<Path> &info) { return info.param.name; });

}  // namespace
