# The Windows build of dunmark (toolchain cmake/mingw-w64-x86_64.cmake): dunmark.exe linked
# statically against the MinGW run time, so the folder needs no DLLs beyond Windows' own, in
# run/dunmark/ with its bitmaps, and a zip of that folder. The bitmap generator is a build-machine
# program: a small native sub-build makes and runs it.
set(RUN_DUNMARK_DIR ${CMAKE_BINARY_DIR}/run/dunmark)
file(MAKE_DIRECTORY ${RUN_DUNMARK_DIR})

# A console program: its lines, --help and exit codes reach a command prompt, and started from
# the desktop it gets a console of its own for them. Stripped in release builds.
add_link_options(-static $<$<CONFIG:Release>:-s>)
find_package(Threads REQUIRED)

add_subdirectory(imaging)
add_subdirectory(voxel)

include(ExternalProject)
set(host_args -DRUN_DUNMARK_DIR=${RUN_DUNMARK_DIR} -DCMAKE_BUILD_TYPE=Release)
if(CMAKE_CXX_COMPILER_LAUNCHER)
  list(APPEND host_args -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER})
endif()
ExternalProject_Add(dunmark_host_tools
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/cmake/host_tools
  BINARY_DIR ${CMAKE_BINARY_DIR}/host_tools
  CMAKE_ARGS ${host_args}
  BUILD_ALWAYS ON
  INSTALL_COMMAND "")
add_dependencies(dunmark dunmark_host_tools)

set(DUNMARK_ZIP ${CMAKE_BINARY_DIR}/dunmark-windows-x86_64.zip)
add_custom_target(dunmark_zip ALL
  COMMAND ${CMAKE_COMMAND} -E rm -f ${DUNMARK_ZIP}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${DUNMARK_ZIP} --format=zip dunmark
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/run
  DEPENDS dunmark dunmark_host_tools
  COMMENT "Packing dunmark-windows-x86_64.zip")

# The editor's system files (user folders, program file, held files, libraries, stop requests,
# crash hook) from the same sources, with their test for Wine (tests/platform_wine runs it), while
# the rest of the editor's Windows build waits for its libraries.
if(HALCYRA_WINDOWS_SDL2)
  include(cmake/windows_libs.cmake)
  find_package(OpenGL REQUIRED COMPONENTS OpenGL)
  # Of foundation, its system file alone so far: log.cpp and tree_text.cpp still call POSIX.
  add_library(foundation_system STATIC foundation/user_folders.cpp foundation/system_win32.cpp)
  target_include_directories(foundation_system PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(foundation_system PUBLIC shell32 ole32)
  add_library(platform STATIC)
  target_sources(platform PRIVATE platform/library_win32.cpp platform/stop_request_win32.cpp
    platform/crash_hook_win32.cpp platform/sys_file_win32.cpp)
  target_include_directories(platform PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(platform PUBLIC foundation_system PkgConfig::SDL2)

  # GoogleTest from Debian's own sources of it (googletest), static like the rest.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set(win_tests ${CMAKE_BINARY_DIR}/tests/platform_files)
  add_library(probe_library SHARED tests/platform_files/probe_library.c)
  set_target_properties(probe_library PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${win_tests})
  add_executable(system_files_tests tests/platform_files/system_files_test.cpp)
  set_target_properties(system_files_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${win_tests})
  target_link_libraries(system_files_tests PRIVATE platform gtest_main)
  target_compile_definitions(system_files_tests PRIVATE PROBE_LIBRARY="$<TARGET_FILE_NAME:probe_library>")
  add_dependencies(system_files_tests probe_library)
endif()
