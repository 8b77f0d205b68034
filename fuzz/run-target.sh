#!/usr/bin/env bash
# Runs one fuzz target over its seed corpus for a number of inputs or seconds and prints how many
# inputs it tried and whether it failed; new inputs go to a scratch folder, the seeds stay as
# they are. A failing input is kept in build/fuzz/failures for the corpus.
#   run-target.sh BINARY CORPUS (--runs N | --seconds S)
set -euo pipefail
binary=$1 corpus=$2 mode=$3 amount=$4
name=$(basename "$binary")
scratch=$(mktemp -d)
failures="$(dirname "$binary")/failures/$name"
mkdir -p "$failures"
trap 'rm -rf "$scratch"' EXIT
limit=()
case "$mode" in
  --runs) limit=(-runs="$amount") ;;
  --seconds) limit=(-max_total_time="$amount") ;;
  *) echo "uso: run-target.sh BINARIO CORPUS (--runs N | --seconds S)" >&2; exit 2 ;;
esac
status=0
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  "$binary" "${limit[@]}" -seed=1 -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -artifact_prefix="$failures/" "$scratch" "$corpus" > "$scratch/log" 2>&1 || status=$?
tried=$(grep -Eo 'Done [0-9]+ runs' "$scratch/log" | grep -Eo '[0-9]+' | tail -n 1 || true)
if [ "$status" -ne 0 ]; then
  tail -n 40 "$scratch/log"
  echo "$name: FALLO tras ${tried:-?} entradas (entrada guardada en $failures)"
  exit 1
fi
echo "$name: ${tried:-0} entradas, 0 fallos"
