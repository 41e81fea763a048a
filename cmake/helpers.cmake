# halcyra_test(NAME name SOURCES ... LIBS ... [NO_MAIN])
# One GoogleTest program; CTest sees each test case. Cases are listed when CTest runs, not at
# build time, so building never needs a display.
function(halcyra_test)
  # SERIAL: the tests read the X server's real pointer, which tests running beside them on the
  # same display would move; they run alone.
  cmake_parse_arguments(T "NO_MAIN;SERIAL" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} halcyra_test_support GTest::gtest GTest::gmock Threads::Threads)
  if(NOT T_NO_MAIN)
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main)
  endif()
  set(serial)
  if(T_SERIAL)
    set(serial RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${T_NAME}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 600 ${serial})
endfunction()
