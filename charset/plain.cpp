// VXPlainText: Windows-1252 text in plain letters.  Letters that a language
// spells with two (Ä as Ae in German, Å as Aa in Danish and Norwegian) are
// written so; every other byte goes through VXPlainTable.
#include "charset/plain.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>

#include "charset/byte_map.h"
#include "platform/cpu.h"
#include "vxrt.h"

namespace {

// The two letters that the language spells c with, or null.
constexpr const char *two_letters(unsigned char c, uint16_t language) {
    const bool german = language == 49;
    const bool nordic = language == 45 || language == 47;
    switch (c) {
        case 0x8C:
            return "Oe";
        case 0x9C:
            return "oe";
        case 0xC4:
            return german ? "Ae" : nullptr;
        case 0xC5:
            return nordic ? "Aa" : nullptr;
        case 0xC6:
            return "Ae";
        case 0xD6:
            return german ? "Oe" : nullptr;
        case 0xD8:
            return nordic ? "Oe" : nullptr;
        case 0xDC:
            return german ? "Ue" : nullptr;
        case 0xDE:
            return "Th";
        case 0xDF:
            return "ss";
        case 0xE4:
            return german ? "ae" : nullptr;
        case 0xE5:
            return nordic ? "aa" : nullptr;
        case 0xE6:
            return "ae";
        case 0xF6:
            return german ? "oe" : nullptr;
        case 0xF8:
            return nordic ? "oe" : nullptr;
        case 0xFC:
            return german ? "ue" : nullptr;
        case 0xFE:
            return "th";
    }
    return nullptr;
}

// The spelling of c in the language: one or two characters into out.
int spell(unsigned char c, uint16_t language, unsigned char out[2]) {
    const char *two = two_letters(c, language);
    if (!two) {
        out[0] = VXPlainTable[c];
        return 1;
    }
    out[0] = static_cast<unsigned char>(two[0]);
    out[1] = static_cast<unsigned char>(two[1]);
    return 2;
}

// 0 for each byte that a language spells with two letters, else 1, so that
// memchr for 0 in a run looked up here finds the next one.
struct OneLetterMarks {
    unsigned char mark[256];
};

constexpr OneLetterMarks one_letter_marks(uint16_t language) {
    OneLetterMarks marks{};
    for (unsigned c = 0; c < 256; ++c)
        marks.mark[c] = two_letters(static_cast<unsigned char>(c), language) ? 0 : 1;
    return marks;
}

constexpr OneLetterMarks marks_german = one_letter_marks(49), marks_nordic = one_letter_marks(45),
                         marks_other = one_letter_marks(44);

bool is_letter(unsigned char c) { return VXCharClass[c] & VXCC_ALPHA; }

// Case mode 3 looks at the character written before (none at the start).
unsigned char set_case(uint32_t mode, unsigned char c, int before) {
    switch (mode & 3) {
        case 1:
            return VXLowerTable[c];
        case 2:
            return VXUpperTable[c];
        case 3:
            return before >= 0 && is_letter(static_cast<unsigned char>(before)) ? VXLowerTable[c]
                                                                                : VXUpperTable[c];
    }
    return c;
}

// The longest run of bytes spelled with one letter at the start of src, at
// most n (256 or fewer) of them, written to dst; returns its length.
size_t one_letter_run(unsigned char *dst, const unsigned char *src, size_t n,
                      const unsigned char *marks, const unsigned char *case_table) {
#if defined(__x86_64__) || defined(__i386__)
    if (plat_cpu_features() & PLAT_CPU_AVX512VBMI)
        return vx_plain_run_vbmi(dst, src, n, marks, case_table);
#endif
    size_t run = 0;
    if (n < 32) {
        // Too short to pay for the vector loops' set-up.
        for (; run < n && marks[src[run]]; ++run) {
            const unsigned char c = VXPlainTable[src[run]];
            dst[run] = case_table ? case_table[c] : c;
        }
        return run;
    }
    unsigned char seen[256];
    vx_byte_map(seen, src, n, marks);
    const auto *two = static_cast<const unsigned char *>(memchr(seen, 0, n));
    run = two ? static_cast<size_t>(two - seen) : n;
    vx_byte_map(dst, src, run, VXPlainTable);
    if (case_table) vx_byte_map(dst, dst, run, case_table);
    return run;
}

// Case modes 0 to 2 on a text that does not overlap out: runs of bytes with
// one-letter spellings go through the tables with the vector look-ups, the
// bytes between them one at a time.
size_t plain_runs(uint32_t mode, uint16_t language, unsigned char *dst, size_t room,
                  const unsigned char *src, size_t count) {
    const unsigned char *marks = language == 49                     ? marks_german.mark
                                 : language == 45 || language == 47 ? marks_nordic.mark
                                                                    : marks_other.mark;
    const unsigned char *case_table = (mode & 3) == 1   ? VXLowerTable
                                      : (mode & 3) == 2 ? VXUpperTable
                                                        : nullptr;
    size_t i = 0, written = 0;
    while (i < count && written < room) {
        const size_t chunk = std::min({count - i, room - written, size_t{256}});
        const size_t run = one_letter_run(dst + written, src + i, chunk, marks, case_table);
        i += run;
        written += run;
        if (run == chunk) continue;
        const char *letters = two_letters(src[i++], language);
        for (int k = 0; k < 2 && written < room; ++k) {
            const auto c = static_cast<unsigned char>(letters[k]);
            dst[written++] = case_table ? case_table[c] : c;
        }
    }
    return written;
}

}  // namespace

uint16_t VXPlainText(uint32_t mode, uint16_t language, char *out, uint16_t size, const char *in,
                     uint16_t length) {
    if (!out || size == 0) return 0;
    if (!in) in = "";
    const size_t count = length == 0xFFFF ? strlen(in) : length;
    const size_t room = size - 1u;
    auto *dst = reinterpret_cast<unsigned char *>(out);
    const auto *src = reinterpret_cast<const unsigned char *>(in);
    size_t written = 0;
    const auto to = reinterpret_cast<uintptr_t>(dst), from = reinterpret_cast<uintptr_t>(src);
    if ((mode & 3) != 3 && (to + room <= from || from + count <= to)) {
        written = plain_runs(mode, language, dst, room, src, count);
    } else {
        // Capitalised words depend on the character before; an out that
        // overlaps in reads what was written, a byte at a time.
        for (size_t i = 0; i < count && written < room; ++i) {
            unsigned char spelled[2];
            int n = spell(src[i], language, spelled);
            for (int k = 0; k < n && written < room; ++k) {
                dst[written] = set_case(mode, spelled[k], written ? dst[written - 1] : -1);
                ++written;
            }
        }
    }
    dst[written] = 0;
    return static_cast<uint16_t>(written);
}
