// The public header as a Windows host compiles it: the kernel's functions
// and tables are imported from its library.  __declspec means nothing to
// this compiler, so it stands empty while the declarations are read, and
// VXAPI, a macro expanded where it is used, is compared as text afterwards.
// A Windows build compiles the header for real instead: its DLL's exports
// (Exports.AsTheHeaderDeclares) and the example host's imports show it.
#if !defined(_WIN32)
#include <gtest/gtest.h>

#define _WIN32 1
#define __declspec(kind)
#undef VXRT_STATIC  // as a host, which loads the DLL
#include "vxrt.h"
#undef __declspec
#undef _WIN32

#define VX_TEXT(...) #__VA_ARGS__
#define VX_EXPANDED(...) VX_TEXT(__VA_ARGS__)

TEST(PublicHeader, WindowsHostsImport) {
    EXPECT_STREQ("__declspec(dllimport)", VX_EXPANDED(VXAPI));
}
#endif
