# Toolchain for building Qt itself for 64-bit Windows with Debian's
# mingw-w64. The posix thread model gives std::thread and std::mutex, which
# Qt and GoogleTest need. Unlike cmake/mingw-w64-x86_64.cmake, the runtime
# stays shared: Qt's DLLs then share one libstdc++ and one libgcc.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Look for libraries and headers only in the mingw-w64 root, never the
# host's: Qt then uses its bundled zlib, libpng, FreeType and friends.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
