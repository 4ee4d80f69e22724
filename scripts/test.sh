#!/usr/bin/env bash
# Builds and runs every test suite: the main build (g++), a clang build under AddressSanitizer
# and UndefinedBehaviorSanitizer that also holds the fuzz targets, each run for a short time,
# and the 32-bit build (-m32) of the launcher and VELMOR.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ensure-packages.sh
ensure_packages "${BUILD_PACKAGES[@]}"

jobs=$(nproc)

echo "== 32-bit build (g++ -m32) of the launcher and VELMOR, unit tests and VELMOR's JVM tests"
jvm32=()
if ensure_jvm32; then
  jvm32=(-DVELMOR_TEST_JAVA_HOME="$JVM32_HOME")
else
  echo "== no 32-bit Java runtime (${JVM32_PACKAGE}): VELMOR's JVM tests are left out of this build"
  jvm32=(-DVELMOR_TEST_JAVA_HOME=)
fi
cmake -S . -B build-m32 -DLAUNCHER_ONLY=OFF -DSTRICT_WARNINGS=ON \
  -DCMAKE_C_FLAGS=-m32 -DCMAKE_CXX_FLAGS=-m32 "${jvm32[@]}" >/dev/null
cmake --build build-m32 -j "$jobs"
ctest --test-dir build-m32 -L unit -j "$jobs" --output-on-failure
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
cmake -S . -B build-asan -DSTRICT_WARNINGS=ON -DCMAKE_BUILD_TYPE=Debug -DFUZZING=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  "-DCMAKE_C_FLAGS=-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
  "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" >/dev/null
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan -L unit -j "$jobs" --output-on-failure

echo "== fuzz targets, 20 seconds each on top of their corpora"
bash fuzz/run.sh build-asan 20 "$jobs"

echo "== main build (g++), every suite"
cmake -S . -B build -DSTRICT_WARNINGS=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure
