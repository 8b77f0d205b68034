#!/usr/bin/env bash
# Runs every fuzz target for a while (10 minutes each by default, all at once) and prints the
# inputs each tried and its failures. Builds the fuzz tree first through the main build.
#   bench/fuzz_long.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
build=${VELTRA_BUILD_DIR:-$root/build}
cmake --build "$build" --target veltra_fuzz >/dev/null
pids=()
for t in "$build"/fuzz/fuzz_*; do
  [ -x "$t" ] || continue
  name=$(basename "$t")
  "$root/fuzz/run-target.sh" "$t" "$root/fuzz/corpus/$name" --seconds "$seconds" > "$build/fuzz/$name.long.txt" 2>&1 &
  pids+=($!)
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
cat "$build"/fuzz/*.long.txt | grep -E 'entradas|FALLO'
exit $status
