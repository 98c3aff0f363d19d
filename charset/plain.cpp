// VXPlainText: Windows-1252 text in plain letters.  Letters that a language
// spells with two (Ä as Ae in German, Å as Aa in Danish and Norwegian) are
// written so; every other byte goes through VXPlainTable.
#include <string.h>

#include "lifecycle/vxrt.h"

namespace {

// The spelling of c in the language: one or two characters into out.
int spell(unsigned char c, uint16_t language, unsigned char out[2]) {
    const bool german = language == 49;
    const bool nordic = language == 45 || language == 47;
    const char *two = nullptr;
    switch (c) {
        case 0x8C:
            two = "Oe";
            break;
        case 0x9C:
            two = "oe";
            break;
        case 0xC4:
            two = german ? "Ae" : nullptr;
            break;
        case 0xC5:
            two = nordic ? "Aa" : nullptr;
            break;
        case 0xC6:
            two = "Ae";
            break;
        case 0xD6:
            two = german ? "Oe" : nullptr;
            break;
        case 0xD8:
            two = nordic ? "Oe" : nullptr;
            break;
        case 0xDC:
            two = german ? "Ue" : nullptr;
            break;
        case 0xDE:
            two = "Th";
            break;
        case 0xDF:
            two = "ss";
            break;
        case 0xE4:
            two = german ? "ae" : nullptr;
            break;
        case 0xE5:
            two = nordic ? "aa" : nullptr;
            break;
        case 0xE6:
            two = "ae";
            break;
        case 0xF6:
            two = german ? "oe" : nullptr;
            break;
        case 0xF8:
            two = nordic ? "oe" : nullptr;
            break;
        case 0xFC:
            two = german ? "ue" : nullptr;
            break;
        case 0xFE:
            two = "th";
            break;
    }
    if (!two) {
        out[0] = VXPlainTable[c];
        return 1;
    }
    out[0] = static_cast<unsigned char>(two[0]);
    out[1] = static_cast<unsigned char>(two[1]);
    return 2;
}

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

}  // namespace

uint16_t VXPlainText(uint32_t mode, uint16_t language, char *out, uint16_t size, const char *in,
                     uint16_t length) {
    if (!out || size == 0) return 0;
    if (!in) in = "";
    const size_t count = length == 0xFFFF ? strlen(in) : length;
    const size_t room = size - 1u;
    auto *dst = reinterpret_cast<unsigned char *>(out);
    size_t written = 0;
    for (size_t i = 0; i < count && written < room; ++i) {
        unsigned char spelled[2];
        int n = spell(static_cast<unsigned char>(in[i]), language, spelled);
        for (int k = 0; k < n && written < room; ++k) {
            dst[written] = set_case(mode, spelled[k], written ? dst[written - 1] : -1);
            ++written;
        }
    }
    dst[written] = 0;
    return static_cast<uint16_t>(written);
}
