include(${CMAKE_CURRENT_LIST_DIR}/launcher_platform.cmake)

# add_unit_test(NAME SOURCES src... [LIBS lib...] [LABELS label...])
#
# One GoogleTest binary, its cases registered with CTest one by one. Labels select the suites
# that a build runs: "unit" needs nothing beyond the binary, "jvm" starts a real JVM, "e2e"
# drives the built executables. Every test links the tests' support (tests/support) and its
# main (tests/support/test_main.cc): a skip fails the run in CI (CI=true), and CTest shows a
# test as skipped only by that main's marker, printed outside CI with the reason. GoogleTest's
# own "[  SKIPPED ]" would also match a suite whose SetUpTestSuite failed, which must fail.
# LAUNCHER_PLATFORM_LINUX (1 or 0) tells a test which platform files the launcher is built
# of. With the POSIX files the tests run through mnttab_view (tests/support), which shows the
# machine's mounts at /etc/mnttab, where that build's mount table reads them.
# A test program is compiled without optimisation whatever the build type (the code it tests
# keeps the build's own): it spends its time in the launcher's code and in the processes it
# waits for, and compiles several times faster. tests_<label> builds every test of a label,
# for a build that runs only some (the sanitizer and POSIX presets).
# The line that the tests' main prints for a skip outside CI; CTest takes it for a skip.
set(LAUNCHER_TEST_SKIP_MARKER "Skipped outside CI")

function(add_unit_test name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} launcher_test_support launcher_test_main gtest)
  target_compile_options(${name} PRIVATE -O0)
  foreach(label ${T_LABELS})
    if(NOT TARGET tests_${label})
      add_custom_target(tests_${label})
    endif()
    add_dependencies(tests_${label} ${name})
  endforeach()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(LAUNCHER_PLATFORM STREQUAL "linux")
    target_compile_definitions(${name} PRIVATE LAUNCHER_PLATFORM_LINUX=1)
  else()
    target_compile_definitions(${name} PRIVATE LAUNCHER_PLATFORM_LINUX=0)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR $<TARGET_FILE:mnttab_view>)
    add_dependencies(${name} mnttab_view)
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES LABELS "${T_LABELS}" SKIP_REGULAR_EXPRESSION "${LAUNCHER_TEST_SKIP_MARKER}"
    DISCOVERY_TIMEOUT 60)
endfunction()
