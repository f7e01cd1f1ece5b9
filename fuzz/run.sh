#!/usr/bin/env bash
# Runs every fuzz target built in <fuzz build>/fuzz for FUZZ_SECONDS seconds each. The committed
# seed corpus is read but not written: what the fuzzer finds grows a corpus in the build folder,
# and an input that shows a fault is written to <fuzz build>/fuzz/found/<target>/. Copy such an
# input into fuzz/found/<target>/ once its fault is mended, so every test run replays it.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-180}
src=$(cd "$(dirname "$0")" && pwd)
status=0
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target"); name=${name#fuzz_}
  work="$build/fuzz/corpus/$name"; found="$build/fuzz/found/$name"
  mkdir -p "$work" "$found"
  echo "== $name: ${seconds}s"
  dirs=("$work" "$src/corpus/$name")
  [ -d "$src/found/$name" ] && dirs+=("$src/found/$name")
  if ! ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -max_len=1048576 \
      -artifact_prefix="$found/" -print_final_stats=1 "${dirs[@]}" > "$build/fuzz/$name.log" 2>&1; then
    echo "   fault found, see $build/fuzz/$name.log and $found/"
    status=1
  fi
  grep -E '^stat::(number_of_executed_units|new_units_added)' "$build/fuzz/$name.log" || true
done
exit $status
