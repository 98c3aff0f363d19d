# The version file of both widths, the same for each: the version rules of
# vxrtVersion.cmake, then the width.  Each width installs a targets file of
# its own beside this one; a consumer whose width has none here is not
# served, and the search goes on.
include("${CMAKE_CURRENT_LIST_DIR}/vxrtVersion.cmake")
if(CMAKE_SIZEOF_VOID_P)
  math(EXPR _vxrt_bits "${CMAKE_SIZEOF_VOID_P} * 8")
  if(NOT EXISTS "${CMAKE_CURRENT_LIST_DIR}/vxrt${_vxrt_bits}Targets.cmake")
    set(PACKAGE_VERSION "${PACKAGE_VERSION} (no ${_vxrt_bits}-bit kernel)")
    set(PACKAGE_VERSION_UNSUITABLE TRUE)
  endif()
  unset(_vxrt_bits)
endif()
