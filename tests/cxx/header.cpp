// The C++ layer as a host compiles it: by clang with all its warnings as
// errors (tests/CMakeLists.txt), so that the header stays clean.
#include "vxrt.hpp"
