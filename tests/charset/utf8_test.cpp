// VXTextToUtf8 and VXTextFromUtf8: every byte and code point, every kind of
// ill-formed UTF-8, and buffers cut at every character.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#if defined(__unix__)
#include <iconv.h>
#endif

#include "vxrt.h"

namespace {

using Translation = int32_t (*)(char *, uint32_t, const char *, uint32_t *);

struct Outcome {
    int32_t rc;
    std::string out;
    uint32_t offset;
};

// A translation into a buffer of size bytes with a guard byte behind it.
Outcome run(Translation translate, const std::string &in, uint32_t size = 1024) {
    std::vector<char> out(size + 1, '\x5A');
    uint32_t offset = 0xDEAD;
    int32_t rc = translate(out.data(), size, in.c_str(), &offset);
    EXPECT_EQ('\x5A', out[size]) << "written beyond the buffer";
    return {rc, size ? std::string(out.data()) : std::string(), offset};
}

// The five bytes Windows-1252 leaves undefined.
bool undefined(int b) { return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D; }

TEST(Utf8, EveryDefinedByteTravelsThereAndBack) {
    // NUL, the 251st, ends the text: "" gives "".
    EXPECT_EQ(0, run(VXTextToUtf8, "").rc);
    EXPECT_EQ(0, run(VXTextFromUtf8, "").rc);
    std::string all;
    for (int b = 1; b < 256; ++b) {
        if (undefined(b)) continue;
        const std::string one(1, static_cast<char>(b));
        all += one;
        Outcome there = run(VXTextToUtf8, one);
        ASSERT_GT(there.rc, 0) << std::hex << b;
        EXPECT_EQ(there.out.size(), static_cast<size_t>(there.rc));
        EXPECT_EQ(1u, there.offset);
        Outcome back = run(VXTextFromUtf8, there.out);
        EXPECT_EQ(1, back.rc) << std::hex << b;
        EXPECT_EQ(one, back.out) << std::hex << b;
        EXPECT_EQ(there.out.size(), back.offset);
    }
    Outcome there = run(VXTextToUtf8, all);
    ASSERT_GT(there.rc, 0);
    EXPECT_EQ(all.size(), there.offset);
    Outcome back = run(VXTextFromUtf8, there.out);
    EXPECT_EQ(static_cast<int32_t>(all.size()), back.rc);
    EXPECT_EQ(all, back.out);
}

TEST(Utf8, KnownCharacters) {
    const struct {
        const char *ansi, *utf8;
    } cases[] = {
        {"A~\x7F", "A~\x7F"},
        {"\x80", "\xE2\x82\xAC"},  // euro sign
        {"\x83", "\xC6\x92"},      // f with hook
        {"\x8A\x9A", "\xC5\xA0\xC5\xA1"},
        {"\x99", "\xE2\x84\xA2"},  // trade mark
        {"\x9F", "\xC5\xB8"},      // Y diaeresis
        {"\xA0\xFF", "\xC2\xA0\xC3\xBF"},
        {"Gr\xFC\xDF Gott", "Gr\xC3\xBC\xC3\x9F Gott"},
    };
    for (const auto &c : cases) {
        Outcome there = run(VXTextToUtf8, c.ansi);
        EXPECT_EQ(static_cast<int32_t>(strlen(c.utf8)), there.rc) << c.ansi;
        EXPECT_EQ(c.utf8, there.out);
        Outcome back = run(VXTextFromUtf8, c.utf8);
        EXPECT_EQ(static_cast<int32_t>(strlen(c.ansi)), back.rc) << c.ansi;
        EXPECT_EQ(c.ansi, back.out);
    }
}

TEST(Utf8, UndefinedBytesAreRefusedWhereTheyStand) {
    for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
        Outcome r = run(VXTextToUtf8, std::string("a\xE9") + static_cast<char>(b) + "z");
        EXPECT_EQ(VXERR_INVALID_INPUT, r.rc) << std::hex << b;
        EXPECT_EQ(2u, r.offset);
        EXPECT_EQ("a\xC3\xA9", r.out);  // the text in front of it
    }
}

// Each kind of ill-formed UTF-8, and characters Windows-1252 lacks, behind
// "ab" and before "z": refused at offset 2, with "ab" written.
TEST(Utf8, IllFormedOrForeignTextIsRefusedAtItsFirstByte) {
    const struct {
        const char *why, *bytes;
    } cases[] = {
        {"overlong NUL", "\xC0\x80"},
        {"overlong two bytes", "\xC1\xBF"},
        {"overlong three bytes", "\xE0\x80\xAF"},
        {"overlong three bytes, highest", "\xE0\x9F\xBF"},
        {"overlong four bytes", "\xF0\x80\x80\xAF"},
        {"overlong four bytes, highest", "\xF0\x8F\xBF\xBF"},
        {"first surrogate", "\xED\xA0\x80"},
        {"last surrogate", "\xED\xBF\xBF"},
        {"above U+10FFFF", "\xF4\x90\x80\x80"},
        {"lead byte F5", "\xF5\x80\x80\x80"},
        {"byte FE", "\xFE"},
        {"byte FF", "\xFF"},
        {"lone continuation", "\x80"},
        {"lone last continuation", "\xBF"},
        {"two bytes cut", "\xC3"},
        {"three bytes cut after two", "\xE2\x82"},
        {"four bytes cut after three", "\xF0\x9F\x98"},
        {"a lead byte where a continuation belongs", "\xC3\xC3\xA9"},
        {"C1 control U+0080", "\xC2\x80"},
        {"C1 control U+0081", "\xC2\x81"},
        {"C1 control U+009F", "\xC2\x9F"},
        {"U+0100", "\xC4\x80"},
        {"U+20AD, beside the euro", "\xE2\x82\xAD"},
        {"byte-order mark", "\xEF\xBB\xBF"},
        {"U+1F600", "\xF0\x9F\x98\x80"},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF"},
    };
    for (const auto &c : cases) {
        Outcome r = run(VXTextFromUtf8, std::string("ab") + c.bytes + "z");
        EXPECT_EQ(VXERR_INVALID_INPUT, r.rc) << c.why;
        EXPECT_EQ(2u, r.offset) << c.why;
        EXPECT_EQ("ab", r.out) << c.why;
        // At the very end, where the NUL cuts a sequence short.
        Outcome end = run(VXTextFromUtf8, std::string("ab") + c.bytes);
        EXPECT_EQ(VXERR_INVALID_INPUT, end.rc) << c.why;
        EXPECT_EQ(2u, end.offset) << c.why;
    }
}

// A text of one-, two- and three-byte characters into every buffer size
// from 0 to one more than it needs: the characters that fit with the NUL,
// never a part of one, and the offset of the first that did not.
struct Piece {
    std::string ansi, utf8;
};
const std::vector<Piece> mixed = {
    {"a", "a"}, {"\xE9", "\xC3\xA9"}, {"\x80", "\xE2\x82\xAC"}, {"\x80", "\xE2\x82\xAC"},
    {"b", "b"}, {"\xFF", "\xC3\xBF"}, {"\x99", "\xE2\x84\xA2"}};

void check_every_size(Translation translate, bool to_utf8) {
    std::string in, full;
    for (const Piece &p : mixed) {
        in += to_utf8 ? p.ansi : p.utf8;
        full += to_utf8 ? p.utf8 : p.ansi;
    }
    for (uint32_t size = 0; size <= full.size() + 1; ++size) {
        std::string fits, read;
        for (const Piece &p : mixed) {
            const std::string &out = to_utf8 ? p.utf8 : p.ansi;
            if (fits.size() + out.size() + 1 > size) break;
            fits += out;
            read += to_utf8 ? p.ansi : p.utf8;
        }
        Outcome r = run(translate, in, size);
        if (size > full.size()) {
            EXPECT_EQ(static_cast<int32_t>(full.size()), r.rc) << size;
            EXPECT_EQ(full, r.out);
            EXPECT_EQ(in.size(), r.offset);
        } else {
            EXPECT_EQ(VXERR_SHORT_BUFFER, r.rc) << size;
            EXPECT_EQ(fits, r.out) << size;
            EXPECT_EQ(read.size(), r.offset) << size;
        }
    }
}

TEST(Utf8, BuffersCutAtEveryCharacterToUtf8) { check_every_size(VXTextToUtf8, true); }
TEST(Utf8, BuffersCutAtEveryCharacterFromUtf8) { check_every_size(VXTextFromUtf8, false); }

TEST(Utf8, TheFirstFaultInTheTextIsTheResult) {
    // A character that does not fit before a byte without a translation ...
    Outcome short_first = run(VXTextToUtf8, "a\x80\x81", 3);
    EXPECT_EQ(VXERR_SHORT_BUFFER, short_first.rc);
    EXPECT_EQ(1u, short_first.offset);
    EXPECT_EQ("a", short_first.out);
    // ... and the other way round, also with no room at all.
    for (uint32_t size : {0u, 1u, 2u}) {
        Outcome invalid_first = run(VXTextFromUtf8, "\xC2\x80\xC3\xA9", size);
        EXPECT_EQ(VXERR_INVALID_INPUT, invalid_first.rc) << size;
        EXPECT_EQ(0u, invalid_first.offset);
    }
}

TEST(Utf8, NullTextsBuffersAndOffsets) {
    for (Translation translate : {VXTextToUtf8, VXTextFromUtf8}) {
        char out[4] = "xyz";
        uint32_t offset = 7;
        EXPECT_EQ(0, translate(out, sizeof out, nullptr, &offset));
        EXPECT_STREQ("", out);
        EXPECT_EQ(0u, offset);
        // Size 0 writes nothing: even "" does not fit.
        memcpy(out, "xyz", 4);
        EXPECT_EQ(VXERR_SHORT_BUFFER, translate(out, 0, "a", &offset));
        EXPECT_STREQ("xyz", out);
        EXPECT_EQ(0u, offset);
        EXPECT_EQ(VXERR_SHORT_BUFFER, translate(nullptr, 0, "", nullptr));
        EXPECT_EQ(1, translate(out, sizeof out, "a", nullptr));
        // A size larger than the text needs, as for any buffer the caller
        // knows to be large enough.
        EXPECT_EQ(2, translate(out, 0xFFFFFFFFu, "ab", &offset));
        EXPECT_STREQ("ab", out);
        EXPECT_EQ(2u, offset);
    }
}

#if defined(__unix__)
// UTF-8 of a code point, for making inputs.
std::string encode(uint32_t u) {
    std::string s;
    if (u < 0x80) {
        s += static_cast<char>(u);
    } else if (u < 0x800) {
        s += static_cast<char>(0xC0 | (u >> 6));
        s += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        s += static_cast<char>(0xE0 | (u >> 12));
        s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (u >> 18));
        s += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (u & 0x3F));
    }
    return s;
}

// glibc's iconv as a second opinion on every code point and every byte.
class Iconv {
public:
    Iconv(const char *to, const char *from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok()) iconv_close(cd_);
    }
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    // The translation, or false where iconv has none.
    bool convert(const std::string &in, std::string *out) {
        char buffer[16];
        char *src = const_cast<char *>(in.data()), *dst = buffer;
        size_t left = in.size(), room = sizeof buffer;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd_, &src, &left, &dst, &room) == static_cast<size_t>(-1)) return false;
        out->assign(buffer, dst);
        return true;
    }

private:
    iconv_t cd_;
};

TEST(Utf8, AgreesWithIconvOnEveryByte) {
    Iconv iconv("UTF-8", "CP1252");
    if (!iconv.ok()) GTEST_SKIP() << "no CP1252 in this iconv";
    for (int b = 1; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        std::string expected;
        bool translates = iconv.convert(one, &expected);
        Outcome r = run(VXTextToUtf8, one);
        EXPECT_EQ(translates, r.rc >= 0) << std::hex << b;
        if (translates) {
            EXPECT_EQ(expected, r.out) << std::hex << b;
        }
    }
}

TEST(Utf8, AgreesWithIconvOnEveryCodePoint) {
    Iconv iconv("CP1252", "UTF-8");
    if (!iconv.ok()) GTEST_SKIP() << "no CP1252 in this iconv";
    std::string mismatches;
    int translated = 0;
    for (uint32_t u = 1; u <= 0x10FFFF; ++u) {
        if (u >= 0xD800 && u <= 0xDFFF) continue;
        const std::string in = encode(u);
        std::string expected;
        // glibc drops the variation selectors U+E0100 to U+E01EF without a
        // word; here they are refused like any other missing character.
        bool translates = iconv.convert(in, &expected) && !expected.empty();
        char out[4];
        uint32_t offset;
        int32_t rc = VXTextFromUtf8(out, sizeof out, in.c_str(), &offset);
        translated += rc >= 0;
        if (translates != (rc == 1) || (translates && expected != out) ||
            offset != (rc == 1 ? in.size() : 0))
            mismatches += " U+" + std::to_string(u);
    }
    EXPECT_EQ("", mismatches);
    EXPECT_EQ(250, translated);  // every defined byte but NUL
}
#endif

}  // namespace
