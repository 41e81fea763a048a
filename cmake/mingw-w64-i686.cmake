# Cross build for 32-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-i686-posix). Floating point
# in SSE2 registers, never the x87 stack, so sums and products round as on x86_64.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
