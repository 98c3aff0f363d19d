// The API settings file: a vxapi.ini of any bytes, read by the first
// boundary call of a process (here: of each input) before start-up, then
// every boundary operation with the file's settings in force.
// Input: the settings file.
#include "fuzz.h"
#include "lifecycle/api_trace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view file(reinterpret_cast<const char *>(data), size);
    vxfuzz::Sandbox &box = vxfuzz::Sandbox::get();
    box.write("vxapi.ini", file);

    // The trace state as the process starts with it: the next call reads
    // the settings file.
    vx_api.tracing = 1;
    vx_api.pending = 1;
    vx_api.file[0] = 0;
    vx_api.file_mode = VXFILE_APPEND;
    vx_api.console = 0;
    vx_api.log = 0;

    FUZZ_CHECK(VXApiInt("Count (viCount)", -7) == -7);
    {
        vxfuzz::Kernel kernel(FUZZ_SETTINGS "LogFile=Z:\\api.log\n");
        // The file's first line as a parameter: any bytes, any length.
        const std::string line(file.substr(0, file.find_first_of("\n\0", 0, 2)));
        char buffer[64];
        VXApiStrIn("Name (vsName)", line.c_str(), buffer, sizeof buffer);
        FUZZ_CHECK(strlen(buffer) < sizeof buffer);
        VXApiStrIn("Name (vsName)", nullptr, buffer, sizeof buffer);
        VXApiStrOut(line.c_str(), buffer, 49, line.c_str(), sizeof buffer);
        FUZZ_CHECK(strlen(buffer) < sizeof buffer);
        VXApiStrOut("Result (rsResult)", nullptr, 0,
                    "M\xfc"
                    "ller",
                    0);
        FUZZ_CHECK(VXApiReturn(-1010) == -1010);
    }
    FUZZ_CHECK(VXApiReturn(0) == 0);
    box.clear();
    return 0;
}
