# LAUNCHER_PLATFORM: which platform files of launcher/platform the build takes. A file named
# *_linux.cc uses what only Linux offers; beside it, the file of the same name ending in
# _posix.cc holds the same functions built of POSIX alone, which is what a port starts from.
# Exactly one of each pair is built: by default the one of the system built for, and
# LAUNCHER_PLATFORM=posix builds the POSIX files on Linux too (the "posix" preset), so that
# the fallbacks are compiled and tested.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(launcher_platform_default linux)
else()
  set(launcher_platform_default posix)
endif()
set(LAUNCHER_PLATFORM ${launcher_platform_default} CACHE STRING
    "Platform files of the launcher: linux (Linux only) or posix")
set_property(CACHE LAUNCHER_PLATFORM PROPERTY STRINGS linux posix)
if(NOT LAUNCHER_PLATFORM MATCHES "^(linux|posix)$")
  message(FATAL_ERROR "LAUNCHER_PLATFORM is linux or posix, not '${LAUNCHER_PLATFORM}'")
endif()
if(LAUNCHER_PLATFORM STREQUAL "linux" AND NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  message(FATAL_ERROR "LAUNCHER_PLATFORM=linux builds only for Linux, not ${CMAKE_SYSTEM_NAME}")
endif()
message(STATUS "Launcher platform files: ${LAUNCHER_PLATFORM}")
