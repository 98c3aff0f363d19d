/* The public header as a C++ host compiles it, built once per C++ standard
 * (tests/CMakeLists.txt) with pedantic errors, and by clang with all its
 * warnings as errors. */
#include "vxrt.h"

/* Declared before it is defined, as clang's -Wmissing-variable-declarations
 * asks. */
extern const char *vxtest_header_version;
const char *vxtest_header_version = VXRT_VERSION;
