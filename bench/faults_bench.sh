#!/usr/bin/env bash
# The launcher's memory and capture cost under floods, measured with /usr/bin/time -v on the
# built launcher:
#   1. a candidate JVM that writes without end on both streams (`yes`), followed by this
#      machine's JDK: the search goes on to the JDK; peak memory, goal under 32 MB, for the
#      64-bit build and (when built) the 32-bit build;
#   2. a launched program that writes 2 GB with the console off: peak memory, goal under
#      16 MB, and the log holds the head, the tail and the count of what was left out;
#   3. capture of 100 MB + 100 MB of a launched program's output against the same program
#      writing to /dev/null (console on, the uncaptured peer), side by side: goal ratio 1.5.
# Usage: bash bench/faults_bench.sh [build dir, default build] [32-bit build dir, default build-m32]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
build32=${2:-build-m32}
pack=$build/bin/launcher-pack
jar=$build/lib/verify.jar
java_home=$(dirname "$(dirname "$(readlink -f "$(command -v java)")")")
work=$(mktemp -d /tmp/faults-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work/tmp LANG=C
mkdir -p "$TMPDIR"

# Peak resident memory in kB and wall seconds of a command, from /usr/bin/time -v.
# GNU time reports the largest of the process and the children it waited for.
measure() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -v -o "$work/time.txt" "$@" >"$work/out.txt" 2>&1 || true
  end=$(date +%s%N)
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
  wall=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", (e - s) / 1e9 }')
}

description() {  # desc exe home [more]
  printf 'DESC: %s\nJVM_EXE: %s\nJVM_PROPERTIES:\n  java.vm.name=...\n/:\nCLASSPATH: "-classpath "\nCLASSPATH_SEPARATOR: :\nPATH_HINT:\n  %s\n/:\n%s' \
    "$1" "$2" "$3" "${4:-}"
}

echo "== 1. a candidate that writes without end, then a good one"
# The JDK's own memory would count as the launcher's (GNU time takes the largest of the
# launcher and the children it waited for), so the peak is measured with a small stand-in
# that answers like a JVM; the JDK run shows that the search goes on to it.
exe=java-flood-$$
mkdir -p "$work/flood/bin" "$work/good/bin"
printf '#!/bin/sh\nyes & yes >&2\n' > "$work/flood/bin/$exe"
marker=$(sed -n 's/^#define VERIFY_MARKER "\(.*\)"/\1/p' "$(find "$build" -name verify_marker.h | head -1)")
printf '#!/bin/sh\necho %s\necho "Stand-in VM"\n' "$marker" > "$work/good/bin/$exe"
chmod +x "$work/flood/bin/$exe" "$work/good/bin/$exe"
description Flood "bin/$exe" "$work/flood" > "$work/flood.jvm"
description Good "bin/$exe" "$work/good" > "$work/good.jvm"
description JDK bin/java "$java_home" > "$work/jdk.jvm"
for good in good jdk; do
  printf 'ACTION: SEARCH\nJVM:\n  %s\n  %s\n/:\n' "$work/flood.jvm" "$work/$good.jvm" > "$work/search.tag"
  for dir in "$build" "$build32"; do
    [ -x "$dir/bin/launcher" ] || { echo "$dir: no launcher built, skipped"; continue; }
    "$pack" create -o "$work/tool" "$dir/bin/launcher" "verify-jar:90:$jar" >/dev/null
    measure "$work/tool" -tw:in "$work/search.tag"
    printf '%-10s then %-4s found: %s  peak memory: %s kB%s  %.1f s\n' "$dir" "$good" \
      "$(sed -n 2p "$work/out.txt")" "$rss" "$([ $good = good ] && echo ' (goal < 32768 kB)' || echo ' (the JDK included)')" "$wall"
    rm -f "$(sed -n 3p "$work/out.txt")"
  done
done

# An installer whose launched program is the shell command given, its output captured for
# the log (console off) or written where the launcher's own output goes (console on).
installer() {  # output console command
  printf 'INSTRUCTIONS:\n  ILAUNCH 5 0\n/:\n' > "$work/setup.ins"
  printf 'JVM_HOME: %s\nJVM_EXE: bin/java\n' "$java_home" > "$work/any.jvm"
  printf 'DESC: Flood\nDISPLAY_CONSOLE: %s\nCOMMAND: %s\n' "$2" "$3" > "$work/launch.lsc"
  "$pack" create -o "$1" "$build/bin/launcher" "instructions:1:$work/setup.ins" \
    "jvm:5:$work/any.jvm" "launch-script:2:$work/launch.lsc" >/dev/null
}

echo "== 2. a launched program that writes 2 GB with the console off"
installer "$work/big" 0 'echo FIRST; yes | head -c 2147483648; echo LAST'
measure "$work/big" -tw:log "$work/big.log"
head_ok=$(grep -c '^FIRST$' "$work/big.log" || true)
tail_ok=$(grep -c '^LAST$' "$work/big.log" || true)
count=$(grep -o '\[[0-9]* bytes left out\]' "$work/big.log" | head -1)
printf 'peak memory: %s kB (goal < 16384 kB)  %.1f s  log: %s bytes, head %s, tail %s, %s\n' \
  "$rss" "$wall" "$(stat -c %s "$work/big.log")" "$head_ok" "$tail_ok" "$count"

echo "== 3. capture of 100 MB + 100 MB against the uncaptured peer (best of 5 rounds each)"
both='head -c 104857600 /dev/zero & head -c 104857600 /dev/zero >&2; wait'
installer "$work/captured" 0 "$both"
cp "$work/captured" "$work/captured.bin"
installer "$work/peer" 1 "$both"
best_captured=999
best_peer=999
for round in 1 2 3 4 5; do
  measure "$work/captured.bin"
  best_captured=$(awk -v a="$best_captured" -v b="$wall" 'BEGIN { print (b < a) ? b : a }')
  captured_rss=$rss
  measure sh -c "'$work/peer' >/dev/null 2>&1"
  best_peer=$(awk -v a="$best_peer" -v b="$wall" 'BEGIN { print (b < a) ? b : a }')
done
# The floor of any capture through a pipe: the same output read by cat and dropped.
best_cat=999
for round in 1 2 3 4 5; do
  measure sh -c "($both) 2>&1 | cat >/dev/null"
  best_cat=$(awk -v a="$best_cat" -v b="$wall" 'BEGIN { print (b < a) ? b : a }')
done
awk -v c="$best_captured" -v p="$best_peer" -v r="$captured_rss" -v k="$best_cat" 'BEGIN {
  printf "captured: %.3f s (peak %s kB)  uncaptured peer: %.3f s  ratio: %.2f (goal <= 1.5)\n",
         c, r, p, (p > 0 ? c / p : 0)
  printf "the same output through a pipe to cat: %.3f s, ratio to the peer %.2f\n", k, (p > 0 ? k / p : 0) }'
