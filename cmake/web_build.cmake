# The web build of dunmark (Emscripten's toolchain; scripts/build-web): dunmark.js and dunmark.wasm
# beside index.html in dunmark/, with the eight bitmaps packed as preloaded data (dunmark.data).
# DUNMARK_WEB_THREADS=ON makes the variant with worker threads (dunmark-threads.*), which a page
# can run only when it is cross-origin isolated; index.html picks the one the page can run.
option(DUNMARK_WEB_THREADS "Build the variant with worker threads (shared memory)" OFF)
set(RUN_DUNMARK_DIR ${CMAKE_BINARY_DIR}/../dunmark)
get_filename_component(RUN_DUNMARK_DIR ${RUN_DUNMARK_DIR} ABSOLUTE)
file(MAKE_DIRECTORY ${RUN_DUNMARK_DIR})

# Wasm SIMD lets the compiler vectorise the integer passes; the pictures stay the same bit for bit
# (wasm has no fused multiply-add to change a float result). Saturating float-to-integer
# conversions spare the range test that each conversion needs without them (the renderer converts
# several times a sample); every browser with wasm SIMD has them.
add_compile_options(-msimd128 -mnontrapping-fptoint -msign-ext)
if(DUNMARK_WEB_THREADS)
  add_compile_options(-pthread)
  add_link_options(-pthread)
endif()
find_package(Threads REQUIRED)

# The bitmap generator is a build-machine program: a small native sub-build makes and runs it.
set(DUNMARK_BITMAP_DIR ${CMAKE_BINARY_DIR}/bitmaps)
set(DUNMARK_WEB_BITMAPS grass.bmp rock.bmp sky.bmp tree_leaves.bmp tree1.bmp water.bmp tree2.bmp tree3.bmp)
list(TRANSFORM DUNMARK_WEB_BITMAPS PREPEND ${DUNMARK_BITMAP_DIR}/)
include(ExternalProject)
set(host_args -DRUN_DUNMARK_DIR=${DUNMARK_BITMAP_DIR} -DCMAKE_BUILD_TYPE=Release)
if(CMAKE_CXX_COMPILER_LAUNCHER)
  list(APPEND host_args -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER})
endif()
ExternalProject_Add(dunmark_host_tools
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/cmake/host_tools
  BINARY_DIR ${CMAKE_BINARY_DIR}/host_tools
  CMAKE_ARGS ${host_args}
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${DUNMARK_WEB_BITMAPS}
  INSTALL_COMMAND "")

add_subdirectory(imaging)
add_subdirectory(voxel)
add_dependencies(dunmark dunmark_host_tools)
