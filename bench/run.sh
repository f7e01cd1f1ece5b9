#!/usr/bin/env bash
# Runs every benchmark program built under <build>/bench, then the interface's own benchmarks
# under node. Each prints its figures and their goals.
set -euo pipefail
build=${1:-build}
here=$(dirname "$0")
shopt -s nullglob
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b"
done
if [ -f "$here/log_append.mjs" ]; then
  echo "== log_append"
  node "$here/log_append.mjs"
fi
