#!/usr/bin/env bash
# Builds and runs every test suite: the 32-bit build (-m32) of the launcher and VELMOR with
# the 32-bit JVM, the launcher built of its POSIX platform files only, a clang build under
# AddressSanitizer and UndefinedBehaviorSanitizer that also holds the fuzz targets, each run
# for a short time, and the main build (g++), whose end-to-end tests run with ksh93
# (Solaris 11's /bin/sh) as /bin/sh; the other builds run theirs with the machine's /bin/sh.
# Each build is a preset of CMakePresets.json (configure, build and test), so that this script
# and a developer's `cmake --preset NAME` build the same thing. In CI (CI=true) a skipped test
# fails the run, and so does a stage that cannot run here.
#
# A build's tests run while the next build compiles (at a lower priority), since tests spend
# much of their time waiting for the processes and JVMs they start; for the same reason twice
# as many tests run at a time as there are processors. The sanitizer build's tests run beside
# the fuzz targets, and the main build's beside its end-to-end run with ksh93.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ensure-packages.sh
ensure_packages "${BUILD_PACKAGES[@]}"
ensure_shells

jobs=$(nproc)
test_jobs=$((2 * jobs))
# Long enough to replay each corpus and try new inputs on top; longer runs are fuzz/README.md's.
fuzz_seconds=10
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

build() {
  nice -n 10 cmake --build --preset "$1" -j "$jobs"
}

# Runs a test command in the background, its output in LOG; finish_tests waits for it.
tests_pid=
tests_log=
tests_name=
start_tests() {
  tests_name=$1
  tests_log=$2
  shift 2
  stage "$tests_name: running in the background (log: $tests_log)"
  "$@" > "$tests_log" 2>&1 &
  tests_pid=$!
}
# A stage that fails leaves no tests of ours running behind it.
trap 'if [ -n "$tests_pid" ]; then kill "$tests_pid" 2>/dev/null || true; fi' EXIT
finish_tests() {
  local pid=$tests_pid
  tests_pid=
  if wait "$pid"; then
    stage "$tests_name: $(grep -E 'tests passed|No tests were found' "$tests_log" | tail -1)"
  else
    cat "$tests_log"
    stage "$tests_name: failed"
    exit 1
  fi
}

stage "32-bit build (g++ -m32) of the launcher and VELMOR"
ensure_m32_packages
jvm32=()
if ensure_jvm32; then
  jvm32=(-DVELMOR_TEST_JAVA_HOME="$JVM32_HOME" -DLAUNCHER_TEST_JAVA_HOME="$JVM32_HOME")
else
  cannot_run "the 32-bit JVM (${JVM32_PACKAGE})" "not installed; VELMOR's JVM tests are left \
out of the 32-bit build and the launcher's run the 64-bit JDK"
  jvm32=(-DVELMOR_TEST_JAVA_HOME= -DLAUNCHER_TEST_JAVA_HOME=)
fi
cmake --preset m32 "${jvm32[@]}" >/dev/null
build m32
start_tests "32-bit build, every suite with the 32-bit JVM" build-m32/test-suites.log \
  ctest --preset m32 -j "$test_jobs"

stage "POSIX build: the launcher and its tools of the POSIX platform files only"
cmake --preset posix >/dev/null
build posix
finish_tests
start_tests "POSIX build, unit and end-to-end tests" build-posix/test-suites.log \
  ctest --preset posix -j "$test_jobs"

stage "sanitizer build (clang++, ASan + UBSan) with the fuzz targets"
cmake --preset clang-sanitize >/dev/null
build clang-sanitize
finish_tests
# The fuzz targets run for a fixed time each, so the unit tests beside them (ahead of them in
# priority) add no time.
start_tests "sanitizer build, unit tests" build-asan/test-suites.log \
  ctest --preset clang-sanitize -j "$test_jobs"

stage "fuzz targets, ${fuzz_seconds} seconds each on top of their corpora"
nice -n 10 bash fuzz/run.sh build-asan "$fuzz_seconds" "$jobs"
finish_tests

stage "main build (g++)"
cmake --preset default >/dev/null
build default
start_tests "main build, every suite but the end-to-end tests" build/test-suites.log \
  ctest --preset default -LE e2e -j "$test_jobs"

stage "main build, end-to-end tests with ksh93 as /bin/sh"
# A private mount namespace binds ksh93 over /bin/sh (and the shell that /bin/sh links to)
# for these tests alone; nobody else on the machine sees it.
ksh93_problem=
if [ "$(id -u)" -ne 0 ]; then
  ksh93_problem="binding over /bin/sh in a mount namespace needs root"
elif ! command -v unshare >/dev/null || [ ! -x /bin/ksh93 ]; then
  ksh93_problem="it needs unshare (util-linux) and /bin/ksh93 (package ksh)"
fi
if [ -n "$ksh93_problem" ]; then
  cannot_run "the ksh93 run" "$ksh93_problem"
  ctest --preset default -L e2e -j "$test_jobs"
else
  unshare --mount --propagation private sh -c '
    set -e
    mount --bind /bin/ksh93 /bin/sh
    echo "/bin/sh is now: $(/bin/sh -c "echo \${.sh.version}")"
    exec ctest --preset default -L e2e -j "$1"' ksh93-run "$test_jobs"
fi
finish_tests

stage "done"
