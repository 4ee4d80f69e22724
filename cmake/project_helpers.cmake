# add_unit_test(NAME SOURCES src... [LIBS lib...] [LABELS label...])
#
# One GoogleTest binary, its cases registered with CTest one by one. Labels select the suites
# that a build runs: "unit" needs nothing beyond the binary, "jvm" starts a real JVM, "e2e"
# drives the built executables. Every test links the tests' support (tests/support).
function(add_unit_test name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} launcher_test_support gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES LABELS "${T_LABELS}"
    DISCOVERY_TIMEOUT 60)
endfunction()
