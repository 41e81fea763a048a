# What the two Windows toolchains (cmake/mingw-w64-x86_64.cmake, cmake/mingw-w64-i686.cmake) share:
# MinGW-w64's posix flavour of the compilers, which carries std::thread, called by their suffixed
# names (installing the win32 flavour moves the plain names). Libraries and headers come from
# MinGW's own folder and from the prefix of the libraries scripts/windows-libs builds, which the
# environment's HALCYRA_WINDOWS_PREFIX names (it reaches CMake's compile checks too).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE} $ENV{HALCYRA_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
