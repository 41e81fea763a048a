# The third-party libraries of the Windows builds, as scripts/windows-libs made them in its cache
# (static, MinGW-w64), under the names the Linux build finds them by: PkgConfig::SDL2,
# PkgConfig::IMGUI, PkgConfig::FLUIDSYNTH. HALCYRA_WINDOWS_LIBS names the target's prefix.
set(HALCYRA_WINDOWS_LIBS "" CACHE PATH "The Windows libraries' prefix, built by scripts/windows-libs")
set(libs ${HALCYRA_WINDOWS_LIBS})
foreach(file lib/libSDL2.a lib/libimgui.a lib/libfluidsynth.a lib/libglib-2.0.a)
  if(NOT EXISTS ${libs}/${file})
    message(FATAL_ERROR "${libs}/${file} is missing (HALCYRA_WINDOWS_LIBS='${libs}'): "
                        "scripts/windows-libs builds it")
  endif()
endforeach()

find_package(SDL2 CONFIG REQUIRED PATHS ${libs} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_link_libraries(PkgConfig::SDL2 INTERFACE SDL2::SDL2-static)
target_include_directories(PkgConfig::SDL2 INTERFACE ${libs}/include/SDL2 ${libs}/include)  # <SDL.h>, <SDL2/SDL.h>

add_library(PkgConfig::IMGUI STATIC IMPORTED)
set_target_properties(PkgConfig::IMGUI PROPERTIES
  IMPORTED_LOCATION ${libs}/lib/libimgui.a
  INTERFACE_INCLUDE_DIRECTORIES ${libs}/include/imgui)

# FluidSynth with GLib and what GLib needs: the static link line from the chain's own pkg-config
# files (never the machine's).
set(ENV{PKG_CONFIG_LIBDIR} ${libs}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --static --libs fluidsynth
  OUTPUT_VARIABLE fluid_libs OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE fluid_status)
execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --static --cflags fluidsynth
  OUTPUT_VARIABLE fluid_cflags OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT fluid_status EQUAL 0)
  message(FATAL_ERROR "pkg-config finds no fluidsynth in ${libs}/lib/pkgconfig")
endif()
separate_arguments(fluid_libs UNIX_COMMAND "${fluid_libs}")
separate_arguments(fluid_cflags UNIX_COMMAND "${fluid_cflags}")
add_library(PkgConfig::FLUIDSYNTH INTERFACE IMPORTED)
target_link_libraries(PkgConfig::FLUIDSYNTH INTERFACE ${fluid_libs})
target_compile_options(PkgConfig::FLUIDSYNTH INTERFACE ${fluid_cflags})
