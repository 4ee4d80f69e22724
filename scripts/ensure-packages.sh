# Sourced by the scripts: installs the Debian packages named in $@ that are missing.
ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "== installing: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}
BUILD_PACKAGES=(cmake make ninja-build g++ clang libclang-rt-14-dev g++-multilib googletest openjdk-17-jdk-headless libbenchmark-dev libzip-dev)

# launcher-pack reads jars with libzip, so its 32-bit build needs Debian's i386 libzip
# (multiarch); the i386 architecture is added for it when missing.
M32_PACKAGES=(libzip-dev:i386)
ensure_m32_packages() {
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "== adding the i386 architecture for ${M32_PACKAGES[*]}"
    dpkg --add-architecture i386 && apt-get update -qq
  fi
  ensure_packages "${M32_PACKAGES[@]}"
}

# The shells that may be /bin/sh (dash, ksh93, mksh, posh, yash, busybox sh): the tests run the
# launch commands through each (launcher/launch/shell_differential_test.cc), and the examples
# and the end-to-end tests also run with posh (POSIX and nothing more) and ksh93. A shell that
# cannot be installed is said here and left out of that test, which fails for it under CI.
SHELL_PACKAGES=(dash ksh mksh posh yash busybox)
ensure_shells() {
  ensure_packages "${SHELL_PACKAGES[@]}" && return 0
  local pkg
  for pkg in "${SHELL_PACKAGES[@]}"; do
    ensure_packages "$pkg" || echo "== could not install ${pkg}: the shell tests leave it out"
  done
}

# The 32-bit Java runtime that the 32-bit build runs VELMOR's JVM tests in, from Debian's i386
# packages (multiarch). It must be the version of the 64-bit JDK, so installing it may bring
# that JDK up to date too. Without network or packages the 32-bit build leaves its JVM tests
# out; this is said, not fatal.
JVM32_PACKAGE=openjdk-17-jre-headless:i386
JVM32_HOME=/usr/lib/jvm/java-17-openjdk-i386
ensure_jvm32() {
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "== adding the i386 architecture for ${JVM32_PACKAGE}"
    dpkg --add-architecture i386 && apt-get update -qq || return 1
  fi
  ensure_packages "$JVM32_PACKAGE" && "$JVM32_HOME/bin/java" -version >/dev/null 2>&1
}
