# dunmark in a web page: the link options of the web build, the page beside the program and the
# bitmaps packed as preloaded data (included from voxel/CMakeLists.txt in the web build).
set(web_name dunmark)
if(DUNMARK_WEB_THREADS)
  set(web_name dunmark-threads)
endif()
set_target_properties(dunmark PROPERTIES OUTPUT_NAME ${web_name} SUFFIX .js)
# The viewer's loop stays a loop: the calls that wait give the browser its turn and resume. Asyncify
# instruments every function that might be on the stack while they wait, which slows loops down;
# the frame passes and the world's refinement never wait (they call nothing of the page), so they
# are left as they are. Anything that calls operator new would count otherwise: it may call a
# new-handler through a pointer.
set(web_never_wait
  "operator new*" "voxel::Render*" "voxel::DoubleImage*" "voxel::DrawOverlay*" "voxel::RefineHeights*"
  "voxel::ParallelFor*" "*Pool::run*"
  "std::__2::__function::__func<voxel::Render*>*" "std::__2::__function::__func<voxel::ApplyDepthOfField*>*"
  "std::__2::__function::__func<voxel::DoubleImage*>*" "std::__2::__function::__func<voxel::RefineHeights*>*")
set(web_never_wait_json "")
set(sep "")
foreach(name ${web_never_wait})
  string(APPEND web_never_wait_json "${sep}\"${name}\"")
  set(sep ", ")
endforeach()
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/asyncify_remove.json "[${web_never_wait_json}]\n")
target_link_options(dunmark PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sASYNCIFY_REMOVE=@${CMAKE_CURRENT_BINARY_DIR}/asyncify_remove.json
  # The map alone takes a quarter of a gigabyte.
  -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=2GB
  -sENVIRONMENT=web$<$<BOOL:${DUNMARK_WEB_THREADS}>:,worker>
  --preload-file ${DUNMARK_BITMAP_DIR}@/)
if(DUNMARK_WEB_THREADS)
  # The workers start with the page, as many as the page's threads (index.html chooses them), so
  # that the viewer's threads start at once when it asks.
  target_link_options(dunmark PRIVATE -sPTHREAD_POOL_SIZE=Module.dunmarkThreads)
endif()
# Packed again whenever the sub-build draws them anew.
set_target_properties(dunmark PROPERTIES LINK_DEPENDS "${DUNMARK_WEB_BITMAPS}")
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/platform/web.html ${RUN_DUNMARK_DIR}/index.html COPYONLY)
