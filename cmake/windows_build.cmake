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
