// Ini reading: an ini file of any bytes, searched for a section and a key
// given by the input, through every getter and the continuation lines.
// Input: section NUL key NUL file text.
#include "fuzz.h"

using vxfuzz::Pieces;

static void read_value(VXIniHandle *ini, const char *section, const char *key, uint16_t size) {
    char out[300];
    if (VXIniGetString(ini, section, key, "default", out, size)) FUZZ_CHECK(strlen(out) < size);
    VXIniGetInt(ini, section, key, -1);
    VXIniGetBool(ini, section, key, 0);
    if (VXIniLookup(ini, section, key)) {
        // The lookup leaves the cursor behind the key's line.
        for (int lines = 0; VXIniNextLine(ini, out, size); ++lines) {
            FUZZ_CHECK(strlen(out) < size);
            FUZZ_CHECK(lines < 1 << 20);
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Pieces in(data, size);
    const std::string section = in.next();
    const std::string key = in.next();
    const uint16_t buffer_size = static_cast<uint16_t>(1 + in.byte() % 299);
    const std::string_view text = in.rest();

    vxfuzz::Kernel kernel;
    vxfuzz::Sandbox::get().write("read.ini", text);
    VXIniHandle ini;
    if (VXIniOpen(&ini, "Z:\\read.ini") != 0) return 0;
    read_value(&ini, section.c_str(), key.c_str(), buffer_size);
    read_value(&ini, nullptr, key.c_str(), buffer_size);
    read_value(&ini, "VXDefault", key.c_str(), buffer_size);
    // The first section, whatever its name, and the one asked for; the
    // file's section names are the patterns.
    for (const char *name : {static_cast<const char *>(nullptr), section.c_str()}) {
        VXIniForgetSection(&ini);
        if (VXIniFindSection(&ini, name)) VXIniFindKey(&ini, key.c_str());
    }
    VXIniClose(&ini);
    return 0;
}
