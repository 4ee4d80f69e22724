#!/usr/bin/env bash
# Builds and runs every test suite: the 32-bit build (-m32) of the launcher and VELMOR with
# the 32-bit JVM, the launcher built of its POSIX platform files only, a clang build under
# AddressSanitizer and UndefinedBehaviorSanitizer that also holds the fuzz targets, each run
# for a short time, the main build (g++), and the main build's end-to-end tests once more
# with ksh93 as /bin/sh.
# Each build is a preset of CMakePresets.json (configure, build and test), so that this script
# and a developer's `cmake --preset NAME` build the same thing. In CI (CI=true) a skipped test
# fails the run, and so does a stage that cannot run here.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ensure-packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_SHELL_PACKAGES[@]}"

jobs=$(nproc)
# Tests spend much of their time waiting for the processes and JVMs they start: twice as
# many run at a time as there are processors.
test_jobs=$((2 * jobs))
started=$SECONDS

stage() {
  echo "== [$((SECONDS - started)) s] $*"
}

# Reports a stage that cannot run on this machine: a failure in CI, a note elsewhere.
cannot_run() {
  echo "== $1 cannot run here: $2"
  if [ "${CI:-}" = true ]; then
    echo "== CI=true: a stage that does not run fails the run" >&2
    exit 1
  fi
}

stage "32-bit build (g++ -m32) of the launcher and VELMOR, every suite with the 32-bit JVM"
jvm32=()
if ensure_jvm32; then
  jvm32=(-DVELMOR_TEST_JAVA_HOME="$JVM32_HOME" -DLAUNCHER_TEST_JAVA_HOME="$JVM32_HOME")
else
  cannot_run "the 32-bit JVM (${JVM32_PACKAGE})" "not installed; VELMOR's JVM tests are left \
out of the 32-bit build and the launcher's run the 64-bit JDK"
  jvm32=(-DVELMOR_TEST_JAVA_HOME= -DLAUNCHER_TEST_JAVA_HOME=)
fi
cmake --preset m32 "${jvm32[@]}" >/dev/null
cmake --build --preset m32 -j "$jobs"
ctest --preset m32 -j "$test_jobs"

stage "POSIX build (the launcher of its POSIX platform files only), unit and end-to-end tests"
cmake --preset posix >/dev/null
cmake --build --preset posix -j "$jobs"
ctest --preset posix -j "$test_jobs"

stage "sanitizer build (clang++, ASan + UBSan) with the fuzz targets, unit tests"
cmake --preset clang-sanitize >/dev/null
cmake --build --preset clang-sanitize -j "$jobs"
ctest --preset clang-sanitize -j "$test_jobs"

stage "fuzz targets, 20 seconds each on top of their corpora"
bash fuzz/run.sh build-asan 20 "$jobs"

stage "main build (g++), every suite"
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$test_jobs"

stage "the main build's end-to-end tests with ksh93 (Solaris 11's /bin/sh) as /bin/sh"
# A private mount namespace binds ksh93 over /bin/sh (and the shell that /bin/sh links to)
# for these tests alone; nobody else on the machine sees it.
if [ "$(id -u)" -ne 0 ]; then
  cannot_run "the ksh93 run" "binding over /bin/sh in a mount namespace needs root"
elif ! command -v unshare >/dev/null || [ ! -x /bin/ksh93 ]; then
  cannot_run "the ksh93 run" "it needs unshare (util-linux) and /bin/ksh93 (package ksh)"
else
  unshare --mount --propagation private sh -c '
    set -e
    mount --bind /bin/ksh93 /bin/sh
    echo "/bin/sh is now: $(/bin/sh -c "echo \${.sh.version}")"
    exec ctest --preset default -L e2e -j "$1"' ksh93-run "$test_jobs"
fi

stage "done"
