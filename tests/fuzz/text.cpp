// The text helpers: bounded append, tokens, numbers, booleans, wildcards
// and CRC-32 on any text.
// Input: a size byte, a delimiter byte, then pieces: text NUL other text.
#include "fuzz.h"

using vxfuzz::Pieces;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Pieces in(data, size);
    const uint32_t width = 1 + in.byte() % 64;
    const char delimiter = static_cast<char>(in.byte());
    const std::string text = in.next();
    const std::string other = in.next();

    // The buffer already holds as much of `other` as it can take.
    char buffer[65];
    snprintf(buffer, width, "%s", other.c_str());
    VXStrAppend(buffer, text.c_str(), width);
    FUZZ_CHECK(strlen(buffer) < width);

    // Every token: each call moves on, or ends the text.
    char token[64];
    const char *rest = text.c_str();
    for (size_t n = 0; rest; ++n) {
        FUZZ_CHECK(n <= text.size() + 1);
        const char *next = VXStrToken(token, rest, width, delimiter);
        FUZZ_CHECK(strlen(token) < width);
        FUZZ_CHECK(!next || (next > rest && next <= text.c_str() + text.size()) ||
                   (next == rest && !*rest));
        if (next == rest) break;
        rest = next;
    }

    // Numbers one after the other, as a date or a list is read.
    const char *end = text.c_str();
    for (size_t n = 0; *end; ++n) {
        const char *from = end;
        VXParseNumber(from, &end);
        FUZZ_CHECK(end >= from && end <= text.c_str() + text.size());
        if (end == from) break;
    }

    VXIsTrue(text.c_str());
    VXMatchWild(text.c_str(), other.c_str());
    VXMatchWild(other.c_str(), text.c_str());

    // The register carries over: two pieces give what their join gives.
    const uint32_t whole = VXCrc32(0xFFFFFFFFu, data, static_cast<uint32_t>(size));
    const uint32_t half = static_cast<uint32_t>(size / 2);
    const uint32_t split =
        VXCrc32(VXCrc32(0xFFFFFFFFu, data, half), data + half, static_cast<uint32_t>(size) - half);
    FUZZ_CHECK(whole == split);
    return 0;
}
