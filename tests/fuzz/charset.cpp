// Character sets: descriptors parsed from any text or taken as they come,
// translation between them (also in place), plain letters in every case
// mode and language, and the compare that ignores accents and case.
// Input: source set NUL target set NUL, then bytes: mode, language (two
// bytes), buffer size (two bytes), length (two bytes), then the text.
#include <vector>

#include "fuzz.h"

using vxfuzz::Pieces;

// A descriptor named by its text, or given as "#" and eight hexadecimal digits.
static uint32_t descriptor(const std::string &name) {
    if (name.size() == 9 && name[0] == '#')
        return static_cast<uint32_t>(strtoul(&name[1], nullptr, 16));
    return VXCharsetParse(name.c_str());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Pieces in(data, size);
    const uint32_t source = descriptor(in.next());
    const uint32_t target = descriptor(in.next());
    const uint32_t mode = in.byte();
    const uint16_t language = in.word();
    const uint16_t out_size = static_cast<uint16_t>(1 + in.word() % 600);
    const uint16_t length = in.word();
    const std::string_view bytes = in.rest();
    const std::string text(bytes);  // NUL-terminated, possibly holding NULs
    const uint16_t count =
        length == 0xFFFF || length <= text.size() ? length : static_cast<uint16_t>(text.size());

    std::vector<char> out(out_size);
    VXCharsetTranslate(out.data(), out_size, target, text.c_str(), source);
    FUZZ_CHECK(strlen(out.data()) < out_size);
    // In place: the same result as into a buffer of its own.
    std::vector<char> again(text.begin(), text.end());
    again.resize(std::max<size_t>(again.size(), out_size) + 1);
    VXCharsetTranslate(again.data(), out_size, target, again.data(), source);
    FUZZ_CHECK(strcmp(again.data(), out.data()) == 0);

    const uint16_t written = VXPlainText(mode, language, out.data(), out_size, text.c_str(), count);
    FUZZ_CHECK(written == strlen(out.data()) || memchr(out.data(), 0, written));
    FUZZ_CHECK(written < out_size);

    const uint32_t n = mode * 7;
    FUZZ_CHECK(VXFoldCompare(text.c_str(), text.c_str(), n) == 0);
    const int32_t order = VXFoldCompare(text.c_str(), out.data(), n);
    const int32_t reverse = VXFoldCompare(out.data(), text.c_str(), n);
    FUZZ_CHECK((order < 0) == (reverse > 0) && (order == 0) == (reverse == 0));
    return 0;
}
