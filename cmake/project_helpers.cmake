include(${CMAKE_CURRENT_LIST_DIR}/launcher_platform.cmake)

# add_unit_test(NAME SOURCES src... [LIBS lib...] [LABELS label...] [NEEDS need...]
#               [DEFINITIONS definition...] [DEPENDS target...] [INCLUDES directory...])
#
# One GoogleTest binary, its cases registered with CTest one by one. Labels select the suites
# that a build runs: "unit" needs nothing beyond the binary, "jvm" starts a real JVM, "e2e"
# drives the built executables. Every test links the tests' support (tests/support) and its
# main (tests/support/test_main.cc): a skip fails the run in CI (CI=true), and CTest shows a
# test as skipped only by that main's marker, printed outside CI with the reason. GoogleTest's
# own "[  SKIPPED ]" would also match a suite whose SetUpTestSuite failed, which must fail.
# NEEDS names what the test runs besides its own code (the list below); a test that needs what
# this build lacks is left out, with a message, so that nothing after the call has to ask
# whether the test exists. DEFINITIONS, DEPENDS and INCLUDES are the test's own compile
# definitions, the targets it needs built first and its include directories.
# LAUNCHER_PLATFORM_LINUX (1 or 0) tells a test which platform files the launcher is built
# of. With the POSIX files the tests run through mnttab_view (tests/support), which shows the
# machine's mounts at /etc/mnttab, where that build's mount table reads them.
# A test program is compiled without optimisation whatever the build type (the code it tests
# keeps the build's own): it spends its time in the launcher's code and in the processes it
# waits for, and compiles several times faster. It reuses GoogleTest's precompiled header
# (tests/support); -Winvalid-pch says so when a test's flags no longer let it. tests_<label>
# builds every test of a label, for a build that runs only some (the sanitizer and POSIX
# presets).
# The options of all test code, GoogleTest and the tests' support included; the precompiled
# header is only reused where they match.
set(LAUNCHER_TEST_COMPILE_OPTIONS -O0)
# The line that the tests' main prints for a skip outside CI; CTest takes it for a skip.
set(LAUNCHER_TEST_SKIP_MARKER "Skipped outside CI")
set(LAUNCHER_TEST_LABELS unit e2e jvm)
if(BUILD_TESTING)
  foreach(label ${LAUNCHER_TEST_LABELS})
    add_custom_target(tests_${label})
  endforeach()
endif()

# What a test may need (NEEDS), and the definitions by which it finds each; the test depends
# on the target that builds it.
#   launcher          LAUNCHER_BINARY            build/bin/launcher
#   launcher-pack     LAUNCHER_PACK              build/bin/launcher-pack
#   examples          EXAMPLES_DIR               the examples' sources
#   java              TEST_JAVA_HOME             the JVM that the tests run (LAUNCHER_TEST_JAVA_HOME
#                     TEST_JAVA_SPEC_VERSION     or the JDK's), and its version
#   jdk               TEST_JDK_HOME              the JDK whose tools (javac, jlink) the tests use
#   verify-jar        VERIFY_JAR                 build/lib/verify.jar
#   sample-jar        SAMPLE_JAR                 the sample installer's Java program
#   sample-installer  SAMPLE_INSTALLER           the packed sample installer
#   bundled-runtime   RUNTIME_INSTALLER          the bundled-runtime example's JVM installer
# Every build has the first three; they are declared here, ahead of their targets, since the
# launcher's own tests come before tools/ declares launcher-pack. The others come with a JDK:
# the folder that builds one declares it with provide_test_need(), in the builds that have it.
set(LAUNCHER_TEST_NEEDS
  launcher launcher-pack examples java jdk verify-jar sample-jar sample-installer bundled-runtime)

function(check_test_needs)
  foreach(need ${ARGN})
    if(NOT need IN_LIST LAUNCHER_TEST_NEEDS)
      message(FATAL_ERROR "No test need '${need}' (cmake/project_helpers.cmake names them)")
    endif()
  endforeach()
endfunction()

# provide_test_need(NEED [DEFINITIONS definition...] [TARGETS target...]): this build has NEED.
function(provide_test_need need)
  cmake_parse_arguments(N "" "" "DEFINITIONS;TARGETS" ${ARGN})
  check_test_needs(${need})
  set_property(GLOBAL PROPERTY launcher_test_need_${need} provided)
  set_property(GLOBAL PROPERTY launcher_test_need_${need}_definitions ${N_DEFINITIONS})
  set_property(GLOBAL PROPERTY launcher_test_need_${need}_targets ${N_TARGETS})
endfunction()

# missing_test_needs(VARIABLE need...): the needs this build lacks, empty when it has them all.
function(missing_test_needs variable)
  check_test_needs(${ARGN})
  set(missing)
  foreach(need ${ARGN})
    get_property(provided GLOBAL PROPERTY launcher_test_need_${need})
    if(NOT provided)
      list(APPEND missing ${need})
    endif()
  endforeach()
  set(${variable} ${missing} PARENT_SCOPE)
endfunction()

# use_test_needs(TARGET need...): gives TARGET the needs' definitions and builds them first;
# for the benchmarks too, which run what the tests run.
function(use_test_needs target)
  foreach(need ${ARGN})
    get_property(definitions GLOBAL PROPERTY launcher_test_need_${need}_definitions)
    get_property(targets GLOBAL PROPERTY launcher_test_need_${need}_targets)
    target_compile_definitions(${target} PRIVATE ${definitions})
    if(targets)
      add_dependencies(${target} ${targets})
    endif()
  endforeach()
endfunction()

provide_test_need(launcher DEFINITIONS LAUNCHER_BINARY="$<TARGET_FILE:launcher>" TARGETS launcher)
provide_test_need(launcher-pack
  DEFINITIONS LAUNCHER_PACK="$<TARGET_FILE:launcher-pack>" TARGETS launcher-pack)
provide_test_need(examples DEFINITIONS EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples")

function(add_unit_test name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;NEEDS;DEFINITIONS;DEPENDS;INCLUDES" ${ARGN})
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  foreach(label ${T_LABELS})
    if(NOT label IN_LIST LAUNCHER_TEST_LABELS)
      message(FATAL_ERROR "${name}: no test label '${label}' (labels: ${LAUNCHER_TEST_LABELS})")
    endif()
  endforeach()
  missing_test_needs(missing ${T_NEEDS})
  if(missing)
    list(JOIN missing ", " missing)
    message(STATUS "Test ${name} left out: this build has no ${missing}")
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} launcher_test_support launcher_test_main gtest)
  target_compile_options(${name} PRIVATE ${LAUNCHER_TEST_COMPILE_OPTIONS} -Winvalid-pch)
  target_precompile_headers(${name} REUSE_FROM launcher_test_pch)
  foreach(label ${T_LABELS})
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
  use_test_needs(${name} ${T_NEEDS})
  target_compile_definitions(${name} PRIVATE ${T_DEFINITIONS})
  target_include_directories(${name} PRIVATE ${T_INCLUDES})
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES LABELS "${T_LABELS}" SKIP_REGULAR_EXPRESSION "${LAUNCHER_TEST_SKIP_MARKER}"
    DISCOVERY_TIMEOUT 60)
endfunction()
