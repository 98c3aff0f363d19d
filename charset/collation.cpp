// VXLocaleLoadCollation: a locale's collation block from the locale file,
// checked against the file so that every row reference lies in the value
// table.
#include <string.h>

#include "charset/locale.h"
#include "core/kernel.h"
#include "platform/fs.h"

namespace {

// A block of the allocator that lives for one read.
struct Scratch {
    void *block = nullptr;
    // Frees the block on each way out of read_block, the early error returns included.
    ~Scratch() {
        if (block) VXMemFree(block);
    }
    const unsigned char *bytes() const { return static_cast<const unsigned char *>(block); }
};

// Reads count bytes through a scratch block.
int32_t read_scratch(VXFile file, uint32_t count, Scratch &scratch) {
    // With no bytes asked for, the block stays null; a collation without sequences passes this
    // way, as the loop over its records then runs zero times.
    if (count == 0) return 0;
    scratch.block = VXMemAlloc(0, count);
    if (!scratch.block) return VXErrorRaise(VXERR_OUT_OF_MEMORY, nullptr, VXERR_ORIGIN);
    return VXReadExact(file, scratch.block, count);
}

// Rounds up to a multiple of 8, which keeps the sequence array behind the values aligned for its
// pointers: 5 values take 10 bytes, and (10 + 7) & ~7 gives 16.
constexpr uint32_t round8(uint32_t n) { return (n + 7) & ~7u; }

// The fields of a block's head after its mark, in file order.
struct Head {
    uint16_t row_length, rows, header_first, header_second, sequences;
};

// Checks the sizes in the head before allocating, then fills one block. *out is set as soon as the
// block exists, so after a later failure the caller must free it.
int32_t read_block(VXFile file, const char *path, uint32_t offset, VXCollation **out) {
    uint64_t length = 0;
    if (plat_file_seek(file, 0, PLAT_SEEK_END, &length) != PLAT_FS_OK)
        return VXErrorRaise(VXERR_FILE_READ, nullptr, VXERR_ORIGIN);
    // The first test keeps the subtraction in the second from wrapping below zero.
    if (offset > length || length - offset < VX_COLLATION_HEAD_SIZE)
        return VXErrorRaise(VXERR_INVALID_LOCALE, path, VXERR_ORIGIN);
    if (int32_t rc = VXFileSeek(file, offset)) return rc;
    unsigned char raw[VX_COLLATION_HEAD_SIZE];
    if (int32_t rc = VXReadExact(file, raw, sizeof raw)) return rc;
    if (!vx_locale_mark(raw)) return VXErrorRaise(VXERR_INVALID_LOCALE, path, VXERR_ORIGIN);
    const Head head = {vx_le16(raw + 10), vx_le16(raw + 12), vx_le16(raw + 14), vx_le16(raw + 16),
                       vx_le16(raw + 18)};

    // Every character record references a row, so a block needs at least
    // one row of at least one value, and all of it must lie in the file.
    const uint32_t values = static_cast<uint32_t>(head.rows) * head.row_length;
    // Summed in 64 bits, then compared with what the file holds from offset on. For 2 rows of 4
    // values and 1 sequence: 20 + 16 + 1536 + 12 = 1584 bytes.
    const uint64_t block_size = VX_COLLATION_HEAD_SIZE + values * 2ull +
                                256ull * VX_COLLATION_CHAR_SIZE +
                                head.sequences * uint64_t{VX_COLLATION_SEQ_SIZE};
    if (values == 0 || values > 0xFFFF || block_size > length - offset)
        return VXErrorRaise(VXERR_INVALID_LOCALE, path, VXERR_ORIGIN);

    const uint32_t value_bytes = round8(values * 2);
    // One allocation holds the struct, the values and the sequences, so a single VXMemFree
    // releases them together. The extra sequence is the end marker.
    const uint32_t size = static_cast<uint32_t>(sizeof(VXCollation)) + value_bytes +
                          (head.sequences + 1u) * static_cast<uint32_t>(sizeof(VXCollationSeq));
    auto *c = static_cast<VXCollation *>(VXMemAlloc(VXMEM_ZERO, size));
    if (!c) return VXErrorRaise(VXERR_OUT_OF_MEMORY, nullptr, VXERR_ORIGIN);
    *out = c;
    c->header_first = head.header_first;
    c->header_second = head.header_second;
    c->row_length = head.row_length;
    c->fixed[0] = 1;
    c->fixed[1] = 2;
    c->values = reinterpret_cast<uint16_t *>(c + 1);
    c->sequences =
        reinterpret_cast<VXCollationSeq *>(reinterpret_cast<char *>(c->values) + value_bytes);

    Scratch table;
    if (int32_t rc = read_scratch(file, values * 2, table)) return rc;
    for (uint32_t i = 0; i < values; ++i) c->values[i] = vx_le16(table.bytes() + 2 * i);

    // Turns a row index into a pointer. With the index below head.rows the whole row lies in the
    // values: with 3 rows of 4, index 2 gives values 8 to 11.
    auto row = [&](const unsigned char *p, const uint16_t **ref) {
        uint16_t index = vx_le16(p);
        if (index >= head.rows) return false;
        *ref = c->values + index * head.row_length;
        return true;
    };
    Scratch chars;
    if (int32_t rc = read_scratch(file, 256 * VX_COLLATION_CHAR_SIZE, chars)) return rc;
    for (uint32_t i = 0; i < 256; ++i) {
        const unsigned char *r = chars.bytes() + i * VX_COLLATION_CHAR_SIZE;
        c->chars[i].first = vx_le16(r);
        c->chars[i].second = vx_le16(r + 2);
        if (!row(r + 4, &c->chars[i].row))
            return VXErrorRaise(VXERR_INVALID_LOCALE, path, VXERR_ORIGIN);
    }

    Scratch sequences;
    if (int32_t rc = read_scratch(file, head.sequences * VX_COLLATION_SEQ_SIZE, sequences))
        return rc;
    for (uint32_t i = 0; i < head.sequences; ++i) {
        const unsigned char *r = sequences.bytes() + i * VX_COLLATION_SEQ_SIZE;
        VXCollationSeq &s = c->sequences[i];
        s.key = vx_le16(r);
        // The text may fill its 3 bytes without a NUL, so the length is capped at 3 and kept
        // beside it.
        s.length = static_cast<uint16_t>(strnlen(reinterpret_cast<const char *>(r + 2), 3));
        memcpy(s.text, r + 2, s.length);
        s.first = vx_le16(r + 6);
        s.second = vx_le16(r + 8);
        if (!row(r + 10, &s.row)) return VXErrorRaise(VXERR_INVALID_LOCALE, path, VXERR_ORIGIN);
    }
    // VXLocaleCompare walks the sequences until a length of 0, so this entry has to follow the
    // last one.
    c->sequences[head.sequences] = VXCollationSeq{};
    return 0;
}

}  // namespace

int32_t VXLocaleLoadCollation(VXCollation **collation, const VXLocaleEntry *entry) {
    *collation = nullptr;
    char path[VX_PATH_SIZE];
    VXFile file;
    if (int32_t rc = vx_locale_open(path, &file)) return rc;
    VXCollation *c = nullptr;
    int32_t rc = read_block(file, path, entry->offset, &c);
    VXFileClose(file);
    if (rc) {
        // read_block may fail with its block already allocated; *collation stays null then, so the
        // caller is not handed a half-filled one.
        if (c) VXMemFree(c);
        return rc;
    }
    *collation = c;
    return 0;
}
