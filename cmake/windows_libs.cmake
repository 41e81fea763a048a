# The third-party libraries of the editor's Windows build, as scripts/windows-libs made them in
# its cache (static, MinGW-w64), under the names the Linux build finds them by: PkgConfig::SDL2,
# PkgConfig::IMGUI. HALCYRA_WINDOWS_SDL2 and HALCYRA_WINDOWS_IMGUI name the installed folders.
set(HALCYRA_WINDOWS_SDL2 "" CACHE PATH "SDL2 for Windows, built by scripts/windows-libs")
set(HALCYRA_WINDOWS_IMGUI "" CACHE PATH "Dear ImGui for Windows, built by scripts/windows-libs")

if(NOT EXISTS ${HALCYRA_WINDOWS_SDL2}/lib/libSDL2.a)
  message(FATAL_ERROR "SDL2 for Windows is missing (HALCYRA_WINDOWS_SDL2='${HALCYRA_WINDOWS_SDL2}'): "
                      "scripts/build-windows builds it")
endif()
find_package(SDL2 CONFIG REQUIRED PATHS ${HALCYRA_WINDOWS_SDL2} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_link_libraries(PkgConfig::SDL2 INTERFACE SDL2::SDL2-static)
# <SDL.h>, as on Linux.
target_include_directories(PkgConfig::SDL2 INTERFACE ${HALCYRA_WINDOWS_SDL2}/include/SDL2)

if(HALCYRA_WINDOWS_IMGUI)
  add_library(PkgConfig::IMGUI STATIC IMPORTED)
  set_target_properties(PkgConfig::IMGUI PROPERTIES
    IMPORTED_LOCATION ${HALCYRA_WINDOWS_IMGUI}/lib/libimgui.a
    INTERFACE_INCLUDE_DIRECTORIES ${HALCYRA_WINDOWS_IMGUI}/include/imgui)
endif()
