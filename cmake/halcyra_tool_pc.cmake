# Writes the pkg-config file of an installed tool SDK, for the prefix installed to:
#   cmake -DPC_PREFIX=/usr -DPC_VERSION=1.1.0 -DOUTPUT=file -P halcyra_tool_pc.cmake
# It names the header's folder plainly (-I/usr/include/halcyra), as Debian's pkg-config files do; a
# staged or cross tree is reached through PKG_CONFIG_SYSROOT_DIR.
set(PC_INCLUDEDIR [[${prefix}/include/halcyra]])
configure_file(${CMAKE_CURRENT_LIST_DIR}/../tools/sdk/halcyra-tool.pc.in ${OUTPUT} @ONLY)
