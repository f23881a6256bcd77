# delayfs: a FUSE mirror that holds every request, a stand-in for a network
# share (bench/share-bench.sh). Needs libfuse3 (Debian: libfuse3-dev).
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
    pkg_check_modules(FUSE3 QUIET IMPORTED_TARGET fuse3)
endif()
if(FUSE3_FOUND)
    add_executable(delayfs ${CMAKE_CURRENT_SOURCE_DIR}/delayfs.cpp)
    target_link_libraries(delayfs PRIVATE PkgConfig::FUSE3)
    set_target_properties(delayfs PROPERTIES AUTOMOC OFF)
    tolvane_set_warnings(delayfs)
else()
    message(STATUS "libfuse3 not found (pkg-config fuse3): delayfs and bench/share-bench.sh are left out")
endif()
