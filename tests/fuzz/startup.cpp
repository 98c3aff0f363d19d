// A whole start-up from an ini of any bytes: every setting the kernel
// reads, then a little of each service as a host would use it, a nested
// start-up and the shutdown.  Each input starts the kernel afresh.
// Input: the ini text.
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vxfuzz::Kernel kernel(std::string_view(reinterpret_cast<const char *>(data), size));
#ifdef VXFUZZ_PLANTED_CRASH
    // The reproducer check's build: an input that names a fault meets it
    // while the kernel runs, a bad pointer or a failed check.
    const std::string_view planted(reinterpret_cast<const char *>(data), size);
    if (planted.find("planted crash") != planted.npos)
        *reinterpret_cast<volatile int *>(uintptr_t{16}) = 0;
    FUZZ_CHECK(planted.find("planted check") == planted.npos);
#endif
    const VXStartState *state = VXStartupState();
    FUZZ_CHECK(state->start_count == 1);
    FUZZ_CHECK(strlen(state->section) < sizeof state->section);
    FUZZ_CHECK(strlen(state->home_dir) < sizeof state->home_dir);

    FUZZ_CHECK(VXStartup("FUZZ", "1.0", "", VXSTART_KEEP_INI, nullptr, nullptr) == kernel.result);
    char value[VX_PATH_SIZE];
    VXConfigGetString(state->section, "DataDir", "", value, sizeof value);
    while (VXConfigNextLine(value, sizeof value)) {
    }
    VXShutdown(0);

    VXLogPrint("a line\n");
    VXErrorRaise(-1010, "Z:\\missing.dat", VXERR_ORIGIN);
    void *block = VXMemAlloc(VXMEM_ZERO, 100);
    if (block) VXMemFree(block);
    VXMemStats stats;
    VXMemStatistics(&stats);
    VXFile file;
    if (VXFileOpen(value, nullptr, "$data", "dat", VXFILE_SILENT, &file) == 0) VXFileClose(file);
    char date[60];
    VXDate today{1, 2, 2026};
    VXDateFormatStyle(date, 2, &today);
    VXShutdown(kernel.result);
    return 0;
}
