// The C++ layer's files and paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/kernel.h"
#include "vxrt.hpp"

namespace {

using CxxFile = vxtest::KernelTest;

// Checks the C++ layer's file object and path translation on real files in the fixture's
// directory. Lines go in and out as UTF-8, while the disk holds Windows-1252 with \r\n ends. A
// failed open either throws or fills an error_code, and a move hands the handle over. A file
// object closes its handle when destroyed, so the writing block ends before the bytes are read
// back.
TEST_F(CxxFile, WritesAndReadsLinesAsUtf8) {
    {
        vx::File out("out.txt", VXFILE_WRITEONLY);
        EXPECT_TRUE(out.is_open());
        out.write("Gr\303\274\303\237e\nzwei\n" + std::string(3000, 'x'));
        // This character has no Windows-1252 form. The refused write must leave nothing behind,
        // which the comparison of the whole file shows.
        EXPECT_THROW(out.write("\xE6\x97\xA5"), vx::Error);
    }
    EXPECT_EQ("Gr\374\337e\r\nzwei\r\n" + std::string(3000, 'x'), dir.read("out.txt"));
    vx::File in("out.txt");
    EXPECT_EQ(std::optional<std::string>("Gr\303\274\303\237e"), in.read_line());
    EXPECT_EQ(std::optional<std::string>("zwei"), in.read_line());
    EXPECT_EQ(std::optional<std::string>(std::string(3000, 'x')), in.read_line());
    EXPECT_EQ(std::nullopt, in.read_line());
    // Counts bytes on the disk, not UTF-8: 5 + 2 for the first line, 4 + 2 for the second, then
    // 3000.
    EXPECT_EQ(3013u, in.length());
    // Offset 2 skips "Gr". read() hands out the raw bytes untranslated, and the third element of
    // the array stays 0 to end the string.
    in.seek(2);
    char bytes[3] = {};
    EXPECT_EQ(2u, in.read(bytes, 2));
    EXPECT_STREQ("\xFC\xDF", bytes);
}

TEST_F(CxxFile, AFailedOpenThrowsOrReportsWithThePathTried) {
    try {
        vx::File file("missing.dat");
        ADD_FAILURE() << "opened";
    } catch (const vx::Error &e) {
        EXPECT_EQ(e.code(), VXERR_FILE_NOT_FOUND);
        EXPECT_EQ(vxtest::windows_path(dir.file("missing.dat")), e.detail());
    }
    std::error_code ec;
    // The extension is given apart and joined to the name. The object that failed to open still
    // tells the full path.
    vx::File file = vx::File::open(ec, "missing", 0, "dat");
    EXPECT_EQ(ec, VXERR_FILE_NOT_FOUND);
    EXPECT_FALSE(file.is_open());
    EXPECT_EQ(vxtest::windows_path(dir.file("missing.dat")), file.path());
}

TEST_F(CxxFile, AMovedFileIsClosedOnce) {
    dir.write("a.txt", "a\n");
    vx::File first("a.txt");
    vx::File second(std::move(first));
    EXPECT_FALSE(first.is_open());
    EXPECT_EQ(std::optional<std::string>("a"), second.read_line());
    // The position moves with the handle: second has read the one line, so first finds the end.
    first = std::move(second);
    EXPECT_EQ(std::nullopt, first.read_line());
    // The handle was closed with the last owner: the file opens unshared.
    first.close();
    EXPECT_NO_THROW(vx::File("a.txt", VXFILE_READWRITE));
}

TEST_F(CxxFile, PathsGoToAndFromTheSystemsForm) {
    dir.write("Cfg.ini", "");
    std::filesystem::path system = dir.file("Cfg.ini");
    std::string kernel = vx::kernel_path(system);
    EXPECT_EQ(vxtest::windows_path(dir.file("Cfg.ini")), kernel);
    EXPECT_EQ(system, vx::system_path(kernel));
#if !defined(_WIN32)
    // The component's case on the disk, and the rules of kernel paths.
    std::string lower = kernel.substr(0, kernel.size() - 7) + "cfg.ini";
    // The last seven characters, the length of "Cfg.ini", are now in lower case, and the name must
    // still come back as the disk spells it.
    EXPECT_EQ(system, vx::system_path(lower));
    EXPECT_EQ("sub\\a.ini", vx::kernel_path("sub/a.ini"));
    try {
        vx::system_path("Q:\\x.ini");
        ADD_FAILURE() << "an unmapped drive";
    } catch (const vx::Error &e) {
        EXPECT_EQ(e.code(), VXERR_INVALID_DRIVE);
    }
#endif
}

}  // namespace
