// The lookups' index against the plain scans: on generated texts, with
// changes in between, every lookup must find what the scans find.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "config/ini.h"
#include "memory/alloc.h"
#include "platform/seam.h"
#include "support/support.h"
#include "vxrt.h"

namespace {

const std::string long_key(45, 'L');  // looked up as its first 39 characters

// Lines chosen to meet every rule of the grammar: patterns, unclosed and
// repeated headers, keys with blanks, two "=" on a line, empty keys,
// continuation lines, keys of 39 characters and longer, a "[" inside a line.
const char *const line_kinds[] = {
    "[A]",  "[a*]", "[?]",    "[*]",        "[VXDefault]", "[vxdefault]", "[B",   "[B]junk", "[A]",
    "]",    "k=1",  "K=2",    "k =3",       "a=b=c",       "+cont",       "+",    "=empty",  "",
    " k=4", "k=5",  "x[y]=z", "plain line", "j=6",         "a=7",         "+k=8",
};

std::string generated_text(std::mt19937 &random) {
    std::string text;
    const int lines = static_cast<int>(random() % 40);
    const size_t kinds = sizeof line_kinds / sizeof *line_kinds;
    for (int i = 0; i < lines; ++i) {
        const unsigned pick = random() % (kinds + 2);
        if (pick == kinds)
            text += long_key + "=long";
        else if (pick == kinds + 1)
            text += long_key.substr(0, 39) + "=cut";
        else
            text += line_kinds[pick];
        text += random() % 8 == 0 ? "\r\n" : "\n";
    }
    if (random() % 4 == 0 && !text.empty()) text.pop_back();  // no line feed at the end
    return text;
}

const char *const sections[] = {"A", "a", "Ab", "B", "VXDefault", "vxdefault", "Z", nullptr};
const std::string keys[] = {"k", "K", "k ", "a", "a=b", "", "j", " k", "x[y]", long_key, "none"};

// The lookup as written for the scans: the section asked for, then
// VXDefault, on a handle that never had an index.
char *scanned_lookup(VXIniHandle *ini, const char *section, const std::string &key) {
    const std::string cut = key.substr(0, VX_INI_KEY_MAX);
    if (VXIniFindSection(ini, section))
        if (char *value = VXIniFindKey(ini, cut.c_str())) return value;
    if (!section || strcasecmp(section, "VXDefault") == 0 || !VXIniFindSection(ini, "VXDefault"))
        return nullptr;
    return VXIniFindKey(ini, cut.c_str());
}

// Where a pointer of a handle points, as an offset in its text (-1: null).
long at(const VXIniHandle &ini, const char *p) { return p ? p - ini.text : -1; }

void expect_same_state(const VXIniHandle &indexed, const VXIniHandle &scanned) {
    EXPECT_EQ(at(scanned, scanned.section), at(indexed, indexed.section));
    EXPECT_EQ(at(scanned, scanned.header_end), at(indexed, indexed.header_end));
    EXPECT_EQ(at(scanned, scanned.body_start), at(indexed, indexed.body_start));
    EXPECT_EQ(at(scanned, scanned.body_end), at(indexed, indexed.body_end));
    EXPECT_EQ(at(scanned, scanned.cursor), at(indexed, indexed.cursor));
    EXPECT_STREQ(scanned.section_name, indexed.section_name);
}

class IniIndex : public testing::Test {
protected:
    void TearDown() override {
        VXIniClose(&indexed);
        VXIniClose(&scanned);
    }

    void open(const std::string &text) {
        VXIniClose(&indexed);
        VXIniClose(&scanned);
        dir.write("t.ini", text);
        ASSERT_EQ(0, VXIniOpen(&indexed, "t"));
        ASSERT_EQ(0, VXIniOpen(&scanned, "t"));
    }

    // One lookup on both handles, then the continuation lines behind it.
    void expect_same_lookup(const char *section, const std::string &key) {
        SCOPED_TRACE(testing::Message()
                     << "section " << (section ? section : "null") << ", key \"" << key << "\"");
        char *found = VXIniLookup(&indexed, section, key.c_str());
        char *expected = scanned_lookup(&scanned, section, key);
        EXPECT_EQ(at(scanned, expected), at(indexed, found));
        expect_same_state(indexed, scanned);
        char a[64], b[64];
        for (;;) {
            int32_t more = VXIniNextLine(&scanned, a, sizeof a);
            ASSERT_EQ(more, VXIniNextLine(&indexed, b, sizeof b));
            if (!more) break;
            EXPECT_STREQ(a, b);
        }
    }

    vxtest::TempDir dir;
    VXIniHandle indexed{}, scanned{};
};

TEST_F(IniIndex, FindsWhatTheScansFindOnGeneratedTexts) {
    std::mt19937 random(2026);
    for (int round = 0; round < 300; ++round) {
        const std::string text = generated_text(random);
        SCOPED_TRACE(testing::Message() << "round " << round << ", text:\n" << text);
        open(text);
        for (int step = 0; step < 30; ++step) {
            const char *section = sections[random() % (sizeof sections / sizeof *sections)];
            const std::string &key = keys[random() % (sizeof keys / sizeof *keys)];
            if (random() % 6 == 0) {
                // The same change on both: the index must go with the old text.
                const char *value = random() % 3 == 0 ? nullptr : "new";
                EXPECT_EQ(VXIniSetValue(&scanned, section, key.c_str(), value),
                          VXIniSetValue(&indexed, section, key.c_str(), value));
                ASSERT_EQ(std::string(scanned.text, scanned.length),
                          std::string(indexed.text, indexed.length));
                continue;
            }
            expect_same_lookup(section, key);
            if (testing::Test::HasFailure()) return;
        }
    }
}

// The section and key searches that a caller makes itself use an index
// that lookups built, and find the same.
TEST_F(IniIndex, SearchesOfTheCallerUseTheIndex) {
    open("[P]\nk=1\n[VXDefault]\nd=2\n[P*]\nk=3\n");
    char out[16];
    ASSERT_EQ(1, VXIniGetString(&indexed, "P", "d", "", out, sizeof out));
    EXPECT_STREQ("2", out);
    ASSERT_NE(nullptr, indexed.index);
    ASSERT_EQ(1, VXIniFindSection(&indexed, "Px"));
    ASSERT_EQ(1, VXIniFindSection(&scanned, "Px"));
    expect_same_state(indexed, scanned);
    EXPECT_EQ(at(scanned, VXIniFindKey(&scanned, "k")), at(indexed, VXIniFindKey(&indexed, "k")));
    expect_same_state(indexed, scanned);
}

// Refused memory leaves the lookups to the scans, with the same results,
// and the index's memory is counted and goes with the handle.
TEST_F(IniIndex, RefusedMemoryFallsBackToTheScans) {
    vx_mem_reset();
    vx_mem.stats = 1;
    open("[P]\nk=1\n+c\n[VXDefault]\nd=2\n");
    const uint32_t text_bytes = vx_mem.bytes;

    seam_fail(SEAM_HEAP, 1);  // the section table
    expect_same_lookup("P", "k");
    EXPECT_EQ(0, seam_take(SEAM_HEAP));
    EXPECT_EQ(nullptr, indexed.index);

    vx_mem.limit = vx_mem.bytes + 1;  // no room for anything
    for (const char *key : {"k", "d", "x"}) expect_same_lookup("P", key);
    EXPECT_EQ(nullptr, indexed.index);
    vx_mem.limit = 0xFFFFFFFFu;

    expect_same_lookup("P", "k");  // builds the section table and the key table of P
    ASSERT_NE(nullptr, indexed.index);
    const uint32_t indexed_bytes = vx_mem.bytes;
    EXPECT_GT(indexed_bytes, text_bytes);
    seam_fail(SEAM_HEAP, 1);  // the key table of VXDefault
    expect_same_lookup("P", "d");
    EXPECT_EQ(0, seam_take(SEAM_HEAP));
    EXPECT_EQ(indexed_bytes, vx_mem.bytes);
    // The next lookup that needs it builds it.
    for (const char *key : {"x", "d", "k"}) expect_same_lookup("P", key);
    EXPECT_GT(vx_mem.bytes, indexed_bytes);

    VXIniClose(&indexed);
    EXPECT_EQ(text_bytes / 2, vx_mem.bytes);  // the other handle's text alone
    VXIniClose(&scanned);
    EXPECT_EQ(0u, vx_mem.bytes);
    vx_mem.stats = 0;
}

// A key table takes room by the keys of its section, not by the "=" in it,
// and the whole index at most the text's size and a page (beyond it the
// scans answer): with the text, any of these texts needs at most about twice
// the size of the file, and the lookups find what the scans find.
TEST_F(IniIndex, RoomStaysWithinTheTextsSize) {
    auto repeated = [](const std::string &line, size_t times) {
        std::string text = "[S]\n";
        for (size_t i = 0; i < times; ++i) text += line;
        return text + "k=1\n";
    };
    std::string many_keys = "[S]\n";
    for (int i = 0; i < 200000; ++i) many_keys += std::to_string(i) + "=\n";
    many_keys += "k=1\n";
    const std::string texts[] = {
        repeated(std::string(16 << 20, '=') + "\n", 1),  // one line of 16 MB
        repeated("=\n", 4 << 20),                        // one key on every line
        repeated(std::string(40, '=') + "\n", 200000),   // lines of many candidates
        repeated("a=b=c=d=e=f=g=h=i=j=k=l=m=n=o=p=q=r=s=t=u\n", 200000),
        many_keys,  // short keys of their own, more than the text in slots
        repeated("[]\n", 1 << 20) + "[S]\nk=1\n",  // headers that cost more than their text
    };
    vx_mem_reset();
    vx_mem.stats = 1;
    for (const std::string &text : texts) {
        SCOPED_TRACE(testing::Message()
                     << text.size() << " bytes, a line of " << text.find('\n', 4) - 4);
        open(text);
        const uint32_t text_bytes = vx_mem.bytes / 2;  // each handle holds the text
        for (const char *key : {"", "=", "==", "a", "a=b", "k", "x"}) expect_same_lookup("S", key);
        for (const char *key : {"0", "199999", "200000"}) expect_same_lookup("S", key);
        EXPECT_LE(vx_mem.bytes - text_bytes, 2 * text.size() + 4096);
        VXIniClose(&indexed);
        VXIniClose(&scanned);
        EXPECT_EQ(0u, vx_mem.bytes);
    }
    vx_mem.stats = 0;
}

// The kernel ini keeps to the scans: start-up's allocations stay its own.
TEST_F(IniIndex, KernelIniHasNoIndex) {
    dir.write("k.ini", "[P]\nk=1\n[VXDefault]\nd=2\n");
    ASSERT_EQ(0, VXConfigOpen("k"));
    char out[16];
    EXPECT_EQ(1, VXConfigGetString("P", "d", "", out, sizeof out));
    EXPECT_STREQ("2", out);
    EXPECT_EQ(nullptr, VXConfigHandle()->index);
    VXConfigClose();
}

// In builds without NDEBUG each answer of the index is compared with the
// scans' and its room with the text's size: an index that no longer fits
// its text stops the process at its next use instead of answering wrongly.
TEST_F(IniIndex, DamagedIndexStopsAtItsNextUse) {
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are compiled out";
#else
    struct Case {
        const char *damage;
        const char *text;
        const char *section, *key;  // the lookup that builds the index
        void (*run)(VXIniHandle *ini);
    };
    const Case cases[] = {
        {"a header renamed under it", "[A]\nk=1\n[B]\nk=2\n", "B", "k",
         [](VXIniHandle *ini) {
             ini->text[1] = 'B';
             VXIniForgetSection(ini);
             VXIniFindSection(ini, "B");
         }},
        {"a key renamed under its table", "[S]\nj=1\nk=2\n", "S", "k",
         [](VXIniHandle *ini) {
             ini->text[4] = 'k';
             VXIniLookup(ini, "S", "k");
         }},
        {"the text's length changed under it", "[S]\nk=1\n", "S", "k",
         [](VXIniHandle *ini) {
             ini->length -= 1;
             VXIniClose(ini);
         }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.damage);
        open(k.text);
        ASSERT_NE(nullptr, VXIniLookup(&indexed, k.section, k.key));
        ASSERT_NE(nullptr, indexed.index);
        EXPECT_DEATH(k.run(&indexed), "Assertion");
    }
#endif
}

}  // namespace
