#!/usr/bin/env bash
# Builds everything, packs the sample installer and runs it on this machine's JVM: the
# console shows the status lines and progress dots, a JVM is found and verified, the sample's
# Java program prints what it received, and no temporary file is left behind.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ensure-packages.sh

echo "== checking the build packages: ${BUILD_PACKAGES[*]}"
ensure_packages "${BUILD_PACKAGES[@]}"

echo "== configuring: cmake -S . -B build"
cmake -S . -B build >/dev/null
echo "== building and packing the sample installer: cmake --build build"
cmake --build build -j "$(nproc)"

sample=build/examples/sample-installer
if [ ! -x "$sample" ]; then
  echo "== $sample was not packed: the launcher or launcher-pack is missing from this build" >&2
  exit 1
fi
echo "== embedded files (launcher-pack list $sample)"
build/bin/launcher-pack list "$sample"
build/bin/launcher-pack check "$sample"

# The launcher's temporary files go to TMPDIR when it is set, else to /var/tmp.
tmp=${TMPDIR:-/var/tmp}
before=$(find "$tmp" -maxdepth 1 -name 'twj*' | sort)
log=$PWD/build/examples/sample-installer.log
rm -f "$log"

echo "== running: $sample -tw:log $log hello \"two words\""
output=$(mktemp)
trap 'rm -f "$output"' EXIT
status=0
"$sample" -tw:log "$log" hello "two words" | tee "$output" || status=$?
echo
if [ "$status" -ne 0 ]; then
  echo "== the sample installer failed with exit status $status; its log is $log" >&2
  exit 1
fi
if ! grep -q '^Tarnwick sample installer: done$' "$output"; then
  echo "== the sample's Java program did not run; the launcher's log is $log" >&2
  exit 1
fi
echo "== the JVM that was found and verified (from $log):"
if ! grep -E '^(Found matching JVM at|Matching JVM home is|Matching JVM file is) ' "$log"; then
  echo "== the log does not show a verified JVM" >&2
  exit 1
fi

left=$(comm -13 <(printf '%s\n' "$before") <(find "$tmp" -maxdepth 1 -name 'twj*' | sort))
if [ -n "$left" ]; then
  echo "== left behind in $tmp:" >&2
  echo "$left" >&2
  exit 1
fi
echo "== nothing beginning with \"twj\" was left in $tmp"
