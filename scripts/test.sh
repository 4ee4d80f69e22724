#!/usr/bin/env bash
# Builds and runs every test suite: the main build (g++), a clang build under AddressSanitizer
# and UndefinedBehaviorSanitizer that also holds the fuzz targets, each run for a short time,
# and the 32-bit build (-m32) of the launcher and VELMOR.
# Each build is a preset of CMakePresets.json (configure, build and test), so that this script
# and a developer's `cmake --preset NAME` build the same thing.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ensure-packages.sh
ensure_packages "${BUILD_PACKAGES[@]}"
ensure_shells

jobs=$(nproc)

echo "== 32-bit build (g++ -m32) of the launcher and VELMOR, unit tests and VELMOR's JVM tests"
ensure_m32_packages
jvm32=()
if ensure_jvm32; then
  jvm32=(-DVELMOR_TEST_JAVA_HOME="$JVM32_HOME")
else
  echo "== no 32-bit Java runtime (${JVM32_PACKAGE}): VELMOR's JVM tests are left out of this build"
  jvm32=(-DVELMOR_TEST_JAVA_HOME=)
fi
cmake --preset m32 "${jvm32[@]}" >/dev/null
cmake --build --preset m32 -j "$jobs"
ctest --preset m32 -j "$jobs"
if [ -x build-m32/tests/velmor_jvm_test ]; then
  log=build-m32/velmor_jvm_test.log
  if (cd build-m32 && tests/velmor_jvm_test) > "$log" 2>&1; then
    echo "VELMOR's JVM tests in the 32-bit JVM: $(tail -1 "$log")"
  else
    cat "$log"
    exit 1
  fi
fi

echo "== sanitizer build (clang++, ASan + UBSan) with the fuzz targets, unit tests"
cmake --preset clang-sanitize >/dev/null
cmake --build --preset clang-sanitize -j "$jobs"
ctest --preset clang-sanitize -j "$jobs"

echo "== fuzz targets, 20 seconds each on top of their corpora"
bash fuzz/run.sh build-asan 20 "$jobs"

echo "== main build (g++), every suite"
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"
