// The library's own version: the one its header spells, which must be the
// project's version in CMakeLists.txt (the build passes it in).
#include <string_view>

#include "vxrt.h"

static_assert(std::string_view(VXRT_VERSION) == VXRT_PROJECT_VERSION,
              "VXRT_VERSION in include/vxrt.h differs from project(vxrt VERSION ...)");

const char *VXLibraryVersion(void) { return VXRT_VERSION; }
