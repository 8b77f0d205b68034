#!/usr/bin/env bash
# Fails when a C++ source of the repository differs from what clang-format makes of it with the
# repository's .clang-format, and names the files; `clang-format -i FILE` mends one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if ! command -v clang-format >/dev/null; then
  echo "clang-format is not installed (it is listed in scripts/packages.txt)" >&2
  exit 1
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # tracked files and new ones not yet added, as long as they exist
  list() { git ls-files -z --cached --others --exclude-standard -- '*.h' '*.cpp'; }
else
  list() { find src server apps tests bench -type f \( -name '*.h' -o -name '*.cpp' \) -print0; }
fi
list | while IFS= read -r -d '' f; do [ -f "$f" ] && printf '%s\0' "$f"; done |
  xargs -0 -P "$(nproc)" -n 40 clang-format --dry-run -Werror --ferror-limit=3
