// The line readers: a kernel ini of any bytes kept open after start-up, a
// key's continuation lines through VXConfigNextLine, and the same file
// read line by line through VXFileReadLine, into buffers of any size.
// Input: section NUL key NUL, a buffer size byte, then the ini text.
#include <vector>

#include "fuzz.h"

using vxfuzz::Pieces;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Pieces in(data, size);
    const std::string section = in.next();
    const std::string key = in.next();
    const uint16_t buffer_size = static_cast<uint16_t>(1 + in.byte());
    const std::string_view text = in.rest();

    vxfuzz::Kernel kernel(text, VXSTART_KEEP_INI | VXSTART_INI_OPTIONAL);
    std::vector<char> line(buffer_size);
    for (const char *s : {section.c_str(), "FUZZ", static_cast<const char *>(nullptr)}) {
        VXConfigGetString(s, key.c_str(), "", line.data(), buffer_size);
        FUZZ_CHECK(strlen(line.data()) < buffer_size);
        for (size_t n = 0; VXConfigNextLine(line.data(), buffer_size); ++n) {
            FUZZ_CHECK(strlen(line.data()) < buffer_size);
            FUZZ_CHECK(n <= text.size());
        }
    }

    VXFile file;
    if (VXFileOpen(nullptr, nullptr, "Z:\\fuzz.ini", nullptr, VXFILE_SEQUENTIAL, &file) != 0)
        return 0;
    size_t total = 0;
    for (uint32_t got; (got = VXFileReadLine(file, line.data(), buffer_size)) != 0;) {
        FUZZ_CHECK(got < buffer_size);
        total += got;
        FUZZ_CHECK(total <= text.size());
    }
    VXFileClose(file);
    return 0;
}
