# The Windows builds (toolchains cmake/mingw-w64-x86_64.cmake and cmake/mingw-w64-i686.cmake): the
# editor, its example tools and the viewer, from the same modules as on Linux, on
# the libraries scripts/windows-libs builds (HALCYRA_WINDOWS_LIBS). Programs are linked statically
# against the MinGW run time, so the folders need no DLLs beyond Windows' own. The generators of the
# bitmaps, icons, songs and badges are build-machine programs: a small native sub-build makes and
# runs them.
set(RUN_EDITOR_DIR  ${CMAKE_BINARY_DIR}/run/editor)
set(RUN_DUNMARK_DIR ${CMAKE_BINARY_DIR}/run/dunmark)
file(MAKE_DIRECTORY ${RUN_EDITOR_DIR} ${RUN_DUNMARK_DIR})
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(HALCYRA_WINDOWS_TARGET x86_64)
else()
  set(HALCYRA_WINDOWS_TARGET i686)
endif()

add_link_options(-static $<$<CONFIG:Release>:-s>)
# Windows' <GL/gl.h> would bring in all of <windows.h> for these two names, and with it macros
# that clash with the modules' own names (ERROR, DELETE, MAT2): only the system files include it.
# The programs keep their own main (SDL's is not needed).
add_compile_definitions("WINGDIAPI=__declspec(dllimport)" APIENTRY=__stdcall SDL_MAIN_HANDLED _USE_MATH_DEFINES
  _POSIX_THREAD_SAFE_FUNCTIONS=200112L)
# Windows' GL library has OpenGL 1.1 alone: the later core calls are declared for every file, as
# on Linux, and fetched from the driver (render/gl_core_win32.cpp).
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-include$<SEMICOLON>${CMAKE_SOURCE_DIR}/render/gl_core_win32.h>)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
include(cmake/windows_libs.cmake)

include(ExternalProject)
set(host_args -DRUN_DUNMARK_DIR=${RUN_DUNMARK_DIR} -DRUN_EDITOR_DIR=${RUN_EDITOR_DIR} -DCMAKE_BUILD_TYPE=Release)
if(CMAKE_CXX_COMPILER_LAUNCHER)
  list(APPEND host_args -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER})
endif()
ExternalProject_Add(host_tools
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/cmake/host_tools
  BINARY_DIR ${CMAKE_BINARY_DIR}/host_tools
  CMAKE_ARGS ${host_args}
  BUILD_ALWAYS ON
  INSTALL_COMMAND "")
add_custom_target(editor_icon DEPENDS host_tools)

# The modules in the order the Linux build adds them (CMakeLists.txt), without the tool checker.
foreach(dir foundation vecmath imaging platform render tools music animation editor record plugins voxel)
  add_subdirectory(${dir})
endforeach()
add_dependencies(dunmark host_tools)
target_include_directories(editor_ui PRIVATE ${CMAKE_BINARY_DIR}/host_tools/generated/editor)

# The kernels, the simulation clock and random sequence: what tool libraries import from the
# program that loads them, exported by name (on i686 the standard-call names, decorated).
set(exports_def ${CMAKE_SOURCE_DIR}/vecmath/exports-${HALCYRA_WINDOWS_TARGET}.def)
target_sources(halcyra-editor PRIVATE ${exports_def})
# The SDK gets the program's import library (MinGW: link a tool with -lhalcyra-editor) and the
# export list (MSVC: lib /def:halcyra-editor.def /machine:x64 or x86 makes the import library).
add_custom_target(editor_sdk_imports ALL
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_LINKER_FILE:halcyra-editor> ${RUN_EDITOR_DIR}/sdk/libhalcyra-editor.a
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${exports_def} ${RUN_EDITOR_DIR}/sdk/halcyra-editor.def
  COMMENT "The editor's import library and export list into the SDK")
add_dependencies(editor_sdk_imports halcyra-editor)
# A window program (no console of its own); entry.cpp attaches to the console it was started from
# for --help and --version.
set_target_properties(halcyra-editor PROPERTIES WIN32_EXECUTABLE ON)

# The example tools import from the program's import library; on i686 they export the
# standard-call Main undecorated, as the system's tools do.
foreach(tool emitter vortex resonator)
  target_link_libraries(${tool}_tool PRIVATE halcyra-editor)
  if(HALCYRA_WINDOWS_TARGET STREQUAL i686)
    target_link_options(${tool}_tool PRIVATE -Wl,--kill-at)
  endif()
endforeach()

set(DUNMARK_ZIP ${CMAKE_BINARY_DIR}/dunmark-windows-${HALCYRA_WINDOWS_TARGET}.zip)
add_custom_target(dunmark_zip ALL
  COMMAND ${CMAKE_COMMAND} -E rm -f ${DUNMARK_ZIP}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/LICENSE ${RUN_DUNMARK_DIR}/LICENSE
  COMMAND ${CMAKE_COMMAND} -E tar cf ${DUNMARK_ZIP} --format=zip dunmark
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/run
  DEPENDS dunmark host_tools
  COMMENT "Packing dunmark-windows-${HALCYRA_WINDOWS_TARGET}.zip")

# The system files' test for Wine (tests/platform_wine runs it).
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
