// The public header as the kernel's own Windows build compiles it (the build
// defines VXRT_EXPORTS): the kernel's functions and tables are exported.  See
// header_import_test.cpp for how the expansion is read.
// A Windows build compiles the header for real instead: its DLL's exports
// (Exports.AsTheHeaderDeclares) and the example host's imports show it.
#if !defined(_WIN32)
#include <gtest/gtest.h>

#define _WIN32 1
#define VXRT_EXPORTS 1
#define __declspec(kind)
#include "vxrt.h"
#undef __declspec
#undef _WIN32

#define VX_TEXT(...) #__VA_ARGS__
#define VX_EXPANDED(...) VX_TEXT(__VA_ARGS__)

TEST(PublicHeader, TheLibraryItselfExports) {
    EXPECT_STREQ("__declspec(dllexport)", VX_EXPANDED(VXAPI));
}
#endif
