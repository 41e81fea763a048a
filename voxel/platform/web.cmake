# dunmark in a web page: the link options of the web build, the page beside the program and the
# bitmaps packed as preloaded data (included from voxel/CMakeLists.txt in the web build).
set(web_name dunmark)
if(DUNMARK_WEB_THREADS)
  set(web_name dunmark-threads)
endif()
set_target_properties(dunmark PROPERTIES OUTPUT_NAME ${web_name} SUFFIX .js)
target_link_options(dunmark PRIVATE
  # The viewer's loop stays a loop: the calls that wait give the browser its turn and resume.
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  # The map alone takes a quarter of a gigabyte.
  -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=2GB
  -sENVIRONMENT=web$<$<BOOL:${DUNMARK_WEB_THREADS}>:,worker>
  --preload-file ${DUNMARK_BITMAP_DIR}@/)
if(DUNMARK_WEB_THREADS)
  # The workers start with the page, so that the viewer's threads start at once when it asks.
  target_link_options(dunmark PRIVATE -sPTHREAD_POOL_SIZE=navigator.hardwareConcurrency)
endif()
# Packed again whenever the sub-build draws them anew.
set_target_properties(dunmark PROPERTIES LINK_DEPENDS "${DUNMARK_WEB_BITMAPS}")
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/platform/web.html ${RUN_DUNMARK_DIR}/index.html COPYONLY)
