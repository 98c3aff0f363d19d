// Paths: composition against the known directories and the data-directory
// list, full paths, splitting, directory checks and the file search, on
// names of any bytes.
// Input: HomeDir NUL name NUL dir NUL extension NUL, a flags byte.
#include "fuzz.h"

using vxfuzz::Pieces;

static void check_path(const char *path) { FUZZ_CHECK(strlen(path) < VX_PATH_SIZE); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Pieces in(data, size);
    const std::string home = in.next();
    const std::string name = in.next();
    const std::string dir = in.next();
    const std::string ext = in.next();
    const unsigned flags = in.byte();

    vxfuzz::Sandbox &box = vxfuzz::Sandbox::get();
    box.mkdir("data");
    box.mkdir("data2");
    box.mkdir("home");
    box.write("home/file.ini", "[FUZZ]\n");
    const std::string ini = FUZZ_SETTINGS "HomeDir=" + home + "\nDataDir=Z:\\data\n+Z:\\data2\n";
    vxfuzz::Kernel kernel(ini, flags & 1 ? VXSTART_NO_FS_CHECKS : 0);

    char out[VX_PATH_SIZE], part[VX_PATH_SIZE], file[VX_PATH_SIZE], extension[9];
    VXFileMakePath(out, dir.c_str(), name.c_str(), ext.c_str());
    check_path(out);
    VXFileMakePath(out, nullptr, name.c_str(), nullptr);
    check_path(out);

    char *end = nullptr;
    if (VXFullPath(out, name.c_str(), &end) == 0) FUZZ_CHECK(end == out + strlen(out));

    VXPathSplit(name.c_str(), part, file, extension);
    check_path(part);
    check_path(file);
    FUZZ_CHECK(strlen(extension) <= 8);

    // The checks work in place on a path buffer.
    snprintf(out, sizeof out, "%s", dir.c_str());
    VXDirCheck(out, flags & 2);
    check_path(out);
    VXDirValidate(dir.c_str(), flags & 4);
    if (flags & 8) VXDataDirAdd(dir.c_str());

    if (VXFileExists(out, dir.c_str(), name.c_str(), ext.c_str())) check_path(out);
    if (VXFileSearch(out, name.c_str(), ext.c_str(), "PATH")) check_path(out);
    return 0;
}
