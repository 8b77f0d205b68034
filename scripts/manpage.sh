#!/usr/bin/env bash
# Writes a program's man page from its --help (help2man), gzipped: manpage.sh PROGRAM NAME VERSION OUT.
# veltra-appserver's page also carries each command's own --help.
set -euo pipefail
program=$1 name=$2 version=$3 out=$4
export QT_QPA_PLATFORM=offscreen
# the defaults the page shows are the service's (see packaging/veltra-appserver.service)
export VELTRA_ROOT=/var/lib/veltra
export XDG_RUNTIME_DIR=$(mktemp -d)
include=$(mktemp)
trap 'rm -rf "$include" "$out.tmp" "$XDG_RUNTIME_DIR"' EXIT
case "$(basename "$program")" in
  veltra-appserver)
    for command in init serve cert; do
      printf '[%s]\n.nf\n' "ORDEN ${command^^}" >> "$include"
      "$program" "$command" --help 2>/dev/null | sed 's/\\/\\\\/g; s/^\./\\\&./' >> "$include"
      printf '.fi\n\n' >> "$include"
    done ;;
esac
extra=()
[ -s "$include" ] && extra=(--include="$include")
help2man --no-info --version-string="$version" --name="$name" \
  "${extra[@]}" --output="$out.tmp" "$program"
gzip -n -9 -c "$out.tmp" > "$out"
