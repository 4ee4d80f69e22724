#!/usr/bin/env bash
# Builds and runs every test suite: the main build (g++), a clang build under AddressSanitizer
# and UndefinedBehaviorSanitizer, and the launcher's 32-bit build (-m32).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ensure-packages.sh
ensure_packages "${BUILD_PACKAGES[@]}"

jobs=$(nproc)

echo "== 32-bit launcher build (g++ -m32), unit tests"
cmake -S . -B build-m32 -DLAUNCHER_ONLY=ON -DSTRICT_WARNINGS=ON \
  -DCMAKE_C_FLAGS=-m32 -DCMAKE_CXX_FLAGS=-m32 >/dev/null
cmake --build build-m32 -j "$jobs"
ctest --test-dir build-m32 -L unit -j "$jobs" --output-on-failure

echo "== sanitizer build (clang++, ASan + UBSan), unit tests"
cmake -S . -B build-asan -DSTRICT_WARNINGS=ON -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  "-DCMAKE_C_FLAGS=-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
  "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" >/dev/null
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan -L unit -j "$jobs" --output-on-failure

echo "== main build (g++), every suite"
cmake -S . -B build -DSTRICT_WARNINGS=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure
