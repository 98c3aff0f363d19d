/* The public header as a C host compiles it, built once per C standard
 * (tests/CMakeLists.txt) with pedantic errors. */
#include "lifecycle/vxrt.h"

const char *vxtest_header_version = VXRT_VERSION;
