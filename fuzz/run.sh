#!/usr/bin/env bash
# Runs the fuzz targets of a build, each for a while on top of its corpus (fuzz/corpus/<target>)
# with its dictionary when there is one, several at a time. New inputs go to a scratch
# directory, never into the corpus. Fails when any target reports a finding; the input that
# shows it is copied to <build>/fuzz/findings/<target>/.
#
#   fuzz/run.sh BUILD_DIR [SECONDS] [PARALLEL] [TARGET...]
#
# SECONDS defaults to 20, PARALLEL to the number of processors; without targets, every one
# listed in BUILD_DIR/fuzz/targets.txt runs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: fuzz/run.sh BUILD_DIR [SECONDS] [PARALLEL] [TARGET...]}" && pwd)
seconds=${2:-20}
parallel=${3:-$(nproc)}
shift $(( $# < 3 ? $# : 3 ))
if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < "$build/fuzz/targets.txt"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/fuzz-run-XXXXXX")
trap 'rm -rf "$work"' EXIT

run_one() {
  local target=$1 dir="$work/$1"
  local dict="$here/dictionaries/${target%_fuzz}.dict"
  mkdir -p "$dir/corpus" "$dir/artifacts" "$dir/tmp"
  local options=(-max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1
                 -artifact_prefix="$dir/artifacts/")
  [ -f "$dict" ] && options+=(-dict="$dict")
  local status=0
  TMPDIR="$dir/tmp" "$build/fuzz/$target" "${options[@]}" "$dir/corpus" "$here/corpus/$target" \
    > "$dir/log" 2>&1 || status=$?
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)
  if [ "$status" -ne 0 ] || [ -n "$(ls -A "$dir/artifacts")" ]; then
    mkdir -p "$build/fuzz/findings/$target"
    cp "$dir"/artifacts/* "$build/fuzz/findings/$target/" 2>/dev/null || true
    cp "$dir/log" "$build/fuzz/findings/$target/log"
    echo "FINDING $target (exit $status, ${runs:-?} runs); inputs and log in $build/fuzz/findings/$target/"
    grep -E -A2 "property broken|ERROR: |runtime error|SUMMARY" "$dir/log" | grep -v "^ *#" | head -12
    return 1
  fi
  echo "ok $target: ${runs:-?} runs in ${seconds}s, $(ls "$dir/corpus" | wc -l) new inputs"
}
export -f run_one
export here build seconds work

printf '%s\n' "${targets[@]}" | xargs -P "$parallel" -I{} bash -c 'run_one "$1"' _ {}
