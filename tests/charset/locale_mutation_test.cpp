// Thousands of damaged copies of the example locale file: the loader
// refuses each or reads it into tables whose references stay inside them,
// and leaves nothing allocated once the locale data is released.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "locale_fixture.h"

namespace {

// Offsets of 16-bit fields worth damaging: the header's counts, the fields
// of every locale record, and the head, row indexes and sequence records
// of every collation block.
std::vector<size_t> fields_of(const std::string &file) {
    auto le16 = [&](size_t at) {
        return static_cast<uint16_t>(static_cast<unsigned char>(file[at]) |
                                     static_cast<unsigned char>(file[at + 1]) << 8);
    };
    std::vector<size_t> fields = {14, 16, 18};
    const size_t records = 24 + 28 * le16(14) + 5 * le16(16);
    for (size_t r = records; r < records + 38 * le16(18); r += 38) {
        fields.insert(fields.end(), {r, r + 2, r + 4, r + 6});
        size_t block = le16(r + 4) | static_cast<size_t>(le16(r + 6)) << 16;
        fields.insert(fields.end(), {block + 10, block + 12, block + 18});
        size_t chars = block + 20 + 2 * le16(block + 10) * le16(block + 12);
        for (size_t c = chars; c < chars + 1536; c += 6 * 17) fields.push_back(c + 4);
        for (size_t s = chars + 1536; s < chars + 1536 + 12 * le16(block + 18); s += 12)
            fields.insert(fields.end(), {s + 2, s + 10});
    }
    return fields;
}

std::string mutate(const std::string &good, const std::vector<size_t> &fields,
                   std::mt19937 &random) {
    std::string file = good;
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    switch (pick(4)) {
        case 0:  // a few bytes anywhere
            for (size_t n = 1 + pick(4); n > 0; --n)
                file[pick(file.size())] = static_cast<char>(random());
            break;
        case 1: {  // a field set to an edge or any value
            const uint16_t values[] = {0, 1, 2, 3, 6, 0x7FFF, 0x8000, 0xFFFE, 0xFFFF};
            size_t at = fields[pick(fields.size())];
            uint16_t v =
                pick(2) ? values[pick(std::size(values))] : static_cast<uint16_t>(random());
            if (at + 1 < file.size()) {
                file[at] = static_cast<char>(v);
                file[at + 1] = static_cast<char>(v >> 8);
            }
            break;
        }
        case 2:  // cut short
            file.resize(pick(file.size()));
            break;
        case 3:  // a field damaged and the file cut or lengthened
            file[fields[pick(fields.size())]] ^= static_cast<char>(1 << pick(8));
            file.resize(pick(2) ? pick(file.size()) : file.size() + pick(64));
            break;
    }
    return file;
}

uint16_t le16(const std::string &file, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(file[at]) |
                                 static_cast<unsigned char>(file[at + 1]) << 8);
}

// A loaded block's references lie in its tables, and its sequence table
// ends with the all-zero entry.
void expect_sound(const VXCollation *c, const std::string &file, uint32_t offset) {
    const uint16_t row_length = le16(file, offset + 10);
    const uint32_t values = static_cast<uint32_t>(row_length) * le16(file, offset + 12);
    const uint16_t sequences = le16(file, offset + 18);
    ASSERT_EQ(row_length, c->row_length);
    ASSERT_GT(row_length, 0);
    ASSERT_LE(values, 0xFFFFu);
    auto inside = [&](const uint16_t *row) {
        return row >= c->values && row + row_length <= c->values + values;
    };
    for (const VXCollationChar &ch : c->chars) ASSERT_TRUE(inside(ch.row));
    for (uint16_t i = 0; i < sequences; ++i) {
        ASSERT_TRUE(inside(c->sequences[i].row));
        ASSERT_LE(c->sequences[i].length, 3);
        ASSERT_EQ(c->sequences[i].length, strlen(c->sequences[i].text));
    }
    const VXCollationSeq &end = c->sequences[sequences];
    ASSERT_EQ(0, end.key | end.length | end.first | end.second);
    ASSERT_EQ(nullptr, end.row);
}

bool expected_code(int32_t rc) { return rc == 0 || rc == -1012 || rc == -1075; }

class LocaleMutation : public vxtest::LocaleTest {};

TEST_F(LocaleMutation, DamagedFilesAreRefusedOrReadSoundly) {
    const std::string good = vxtest::example_locale_file();
    ASSERT_EQ(0, start_locale("MemAllocator=Plain\n", good));
    VXLocaleShutdown();  // the start-up's own record
    const uint32_t base = bytes_outstanding();
    const std::vector<size_t> fields = fields_of(good);
    const char *const tags[] = {"en", "en-gb", "de-ch", "da", "fra", "049"};
    std::mt19937 random(6021);
    int refused = 0, read = 0;
    for (int round = 0; round < 5000; ++round) {
        const std::string file = mutate(good, fields, random);
        dir.write("vxlcl.dat", file);
        int32_t rc = 0;
        for (const char *tag : tags) {
            VXLocaleEntry *entry = nullptr;
            rc = VXLocaleFind(&entry, tag);
            ASSERT_TRUE(expected_code(rc)) << "round " << round << ": " << rc;
            if (rc) break;
        }
        if (rc == 0) {
            const VXLocaleTables &t = vx_locale_tables;
            ASSERT_NE(nullptr, t.index);
            for (const VXLocaleEntry *e = t.index; e->language != 0xFFFF; ++e) {
                ASSERT_LT(e->language, t.language_count);
                ASSERT_LT(e->country, t.country_count);
                ASSERT_LT(strlen(e->name), sizeof e->name);
                VXCollation *c = nullptr;
                int32_t loaded = VXLocaleLoadCollation(&c, e);
                ASSERT_TRUE(expected_code(loaded)) << "round " << round << ": " << loaded;
                if (loaded == 0) {
                    expect_sound(c, file, e->offset);
                    VXMemFree(c);
                    ++read;
                } else {
                    ASSERT_EQ(nullptr, c);
                    ++refused;
                }
            }
        } else {
            ASSERT_EQ(nullptr, vx_locale_tables.index);
            ++refused;
        }
        VXLocaleShutdown();
        ASSERT_EQ(base, bytes_outstanding()) << "round " << round;
    }
    // The mutations reach both outcomes often.
    EXPECT_GT(refused, 1000);
    EXPECT_GT(read, 1000);
}

}  // namespace
