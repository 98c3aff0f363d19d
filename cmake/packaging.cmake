# Debian packages of one width, made by cpack in a build configured with
# -DCMAKE_INSTALL_PREFIX=/usr (so that the library goes to its multiarch
# directory):
#   libvxrt64-1, libvxrt32-1      the library and its locale file
#   libvxrt64-dev, libvxrt32-dev  its link, pkg-config file and CMake targets
#   libvxrt-dev-common            the header, the CMake package, the licence,
#                                 the change log and the example (any width)
#   vxrt                          the command, its completion and manual page
# The width's own packages carry no file of another width's, so that both
# install side by side.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vxrt)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "vxrt maintainers <vxrt@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "runtime kernel for host programs")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL library development common command)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(VXRT_BITS EQUAL 32)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
else()
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
endif()
set(VXRT_LIBRARY_PACKAGE libvxrt${VXRT_BITS}-${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME ${VXRT_LIBRARY_PACKAGE})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
# The user-interface library beside the kernel is loaded only when something
# is shown, and shows nothing without GTK 3: recommended, so that a default
# install shows the error dialog, yet a server may go without.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_RECOMMENDS "libgtk-3-0")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libvxrt${VXRT_BITS}-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
  "${VXRT_LIBRARY_PACKAGE} (= ${PROJECT_VERSION}), libvxrt-dev-common (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_COMMON_PACKAGE_NAME libvxrt-dev-common)
set(CPACK_DEBIAN_COMMON_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_COMMON_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_COMMAND_PACKAGE_NAME vxrt)
set(CPACK_DEBIAN_COMMAND_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_COMMAND_PACKAGE_DEPENDS "${VXRT_LIBRARY_PACKAGE} (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_LIBRARY_DESCRIPTION "vxrt runtime kernel, ${VXRT_BITS}-bit library")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "vxrt runtime kernel, ${VXRT_BITS}-bit development files")
set(CPACK_COMPONENT_COMMON_DESCRIPTION "vxrt runtime kernel, header and CMake package of both widths")
set(CPACK_COMPONENT_COMMAND_DESCRIPTION "vxrt runtime kernel, the vxrt command")
include(CPack)
