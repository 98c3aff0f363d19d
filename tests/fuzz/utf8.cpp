// Kernel text to and from UTF-8: each direction with a buffer of any size,
// against the same translation with room to spare, and back again.
// Input: the buffer size (two bytes, low one first), then the text, which
// ends at its first NUL.
#include <vector>

#include "fuzz.h"

using vxfuzz::Pieces;

using Translation = int32_t (*)(char *, uint32_t, const char *, uint32_t *);

namespace {

// One direction: the whole translation into a buffer of room bytes, the
// same into one of size bytes, and what a short buffer must hold.
void check(Translation translate, Translation back, const std::string &text, uint32_t room,
           uint32_t size) {
    std::vector<char> whole(room, '\x5A');
    uint32_t offset = 0xFFFFFFFF;
    const int32_t rc = translate(whole.data(), room, text.c_str(), &offset);
    FUZZ_CHECK(rc >= 0 || rc == VXERR_INVALID_INPUT);
    FUZZ_CHECK(offset <= text.size());
    if (rc >= 0) {
        FUZZ_CHECK(offset == text.size());
        FUZZ_CHECK(strlen(whole.data()) == static_cast<size_t>(rc));
        // Back again: the text itself.
        std::vector<char> again(3 * static_cast<size_t>(rc) + 1);
        FUZZ_CHECK(back(again.data(), static_cast<uint32_t>(again.size()), whole.data(), nullptr) ==
                   static_cast<int32_t>(text.size()));
        FUZZ_CHECK(text == again.data());
    }

    std::vector<char> part(size + 1, '\x5A');
    uint32_t part_offset = 0xFFFFFFFF;
    const int32_t part_rc =
        translate(size ? part.data() : nullptr, size, text.c_str(), &part_offset);
    FUZZ_CHECK(part[size] == '\x5A');  // nothing beyond size
    if (part_rc != VXERR_SHORT_BUFFER) {
        FUZZ_CHECK(part_rc == rc && part_offset == offset);
        FUZZ_CHECK(size == 0 || strcmp(part.data(), whole.data()) == 0);
        return;
    }
    // Short: the first fault in the text, so before an invalid byte; out
    // holds what fits of the whole translation, ending at a character.
    FUZZ_CHECK(part_offset <= offset);
    FUZZ_CHECK(rc >= 0 || part_offset < offset);
    if (size == 0) return;
    const size_t length = strlen(part.data());
    FUZZ_CHECK(length < size);
    FUZZ_CHECK(memcmp(part.data(), whole.data(), length) == 0);
    std::vector<char> front(room, '\x5A');
    const std::string head = text.substr(0, part_offset);
    FUZZ_CHECK(translate(front.data(), room, head.c_str(), nullptr) ==
               static_cast<int32_t>(length));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Pieces in(data, size);
    const uint32_t out_size = in.word() % 700;
    const std::string text = in.next();
    const uint32_t room = 3 * static_cast<uint32_t>(text.size()) + 1;
    check(VXTextToUtf8, VXTextFromUtf8, text, room, out_size);
    check(VXTextFromUtf8, VXTextToUtf8, text, room, out_size);
    return 0;
}
