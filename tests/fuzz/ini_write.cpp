// Ini writing: changes to an ini text, then a save and a read back.  The
// saved file must hold the text exactly, with CR LF line ends, and read
// back as the same text.
// Input: file text NUL, then changes, each an operation byte followed by
// section NUL key NUL value NUL.
#include "fuzz.h"

using vxfuzz::Pieces;

// The text as a save writes it: every line end, "\r\n", "\r" or "\n", as CR LF.
static std::string as_saved(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

// The same text as reading it back keeps it: without carriage returns.
static std::string as_read(std::string_view saved) {
    std::string out;
    for (char c : saved)
        if (c != '\r') out += c;
    return out;
}

static void change(VXIniHandle *ini, unsigned op, const std::string &section,
                   const std::string &key, const std::string &value) {
    const char *name = op & 4 ? nullptr : section.c_str();
    switch (op & 3) {
        case 0:
            VXIniSetValue(ini, name, key.c_str(), value.c_str());
            break;
        case 1:
            VXIniSetValue(ini, name, key.c_str(), nullptr);
            break;
        case 2:
            VXIniSetInt(ini, name, key.c_str(), VXParseNumber(value.c_str(), nullptr));
            break;
        default: {
            // Reading between changes moves the handle's section and cursor.
            char out[80];
            VXIniGetString(ini, name, key.c_str(), "", out, sizeof out);
            VXIniNextLine(ini, out, sizeof out);
            break;
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Pieces in(data, size);
    const std::string initial = in.next();
    vxfuzz::Kernel kernel;
    vxfuzz::Sandbox &box = vxfuzz::Sandbox::get();

    VXIniHandle ini;
    if (initial.empty()) {
        if (VXIniOpen(&ini, nullptr) != 0) return 0;
    } else {
        box.write("write.ini", initial);
        if (VXIniOpen(&ini, "Z:\\write.ini") != 0) return 0;
    }
    for (int n = 0; !in.empty() && n < 64; ++n) {
        unsigned op = in.byte();
        std::string section = in.next(), key = in.next(), value = in.next();
        change(&ini, op, section, key, value);
    }

    const std::string text(ini.text, ini.length);
    if (VXIniSave(&ini, "Z:\\saved") == 0) {
        const std::string saved = box.read("saved.ini");
        FUZZ_CHECK(saved == as_saved(text));
        VXIniHandle back;
        if (VXIniOpen(&back, "Z:\\saved.ini") == 0) {
            FUZZ_CHECK(std::string(back.text, back.length) == as_read(saved));
            VXIniClose(&back);
        }
    }
    VXIniClose(&ini);
    return 0;
}
