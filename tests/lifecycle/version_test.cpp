// The library's version: the header's macros, the operation and the
// project's version in CMakeLists.txt (VXTEST_PROJECT_VERSION) all agree.
#include <gtest/gtest.h>
#include <stdio.h>

#include "vxrt.h"

TEST(Version, HeaderMacrosSpellTheProjectVersion) {
    char text[32];
    snprintf(text, sizeof text, "%d.%d.%d", VXRT_VERSION_MAJOR, VXRT_VERSION_MINOR,
             VXRT_VERSION_PATCH);
    EXPECT_STREQ(VXTEST_PROJECT_VERSION, text);
    EXPECT_STREQ(VXTEST_PROJECT_VERSION, VXRT_VERSION);
    EXPECT_EQ(VXRT_VERSION_MAJOR * 1000000 + VXRT_VERSION_MINOR * 1000 + VXRT_VERSION_PATCH,
              VXRT_VERSION_NUMBER);
}

TEST(Version, LibraryReportsTheHeadersVersion) {
    const char *version = VXLibraryVersion();
    ASSERT_NE(nullptr, version);
    EXPECT_STREQ(VXRT_VERSION, version);
    // A static text: the same pointer every time, before and after a start.
    ASSERT_EQ(0, VXStartup("version", "1", "", VXSTART_INI_OPTIONAL, nullptr, nullptr));
    EXPECT_EQ(version, VXLibraryVersion());
    VXShutdown(0);
}
