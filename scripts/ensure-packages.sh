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
BUILD_PACKAGES=(cmake make g++ clang libclang-rt-14-dev g++-multilib googletest openjdk-17-jdk-headless libbenchmark-dev)
# The shells that the tests run the examples and the end-to-end tests with: posh (POSIX and
# nothing more) and ksh93 (Solaris 11's /bin/sh).
TEST_SHELL_PACKAGES=(posh ksh)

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
