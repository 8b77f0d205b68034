#!/usr/bin/env bash
# The main job. Creates the demo database (once) and starts veltra-appserver on loopback; then,
# with a display (DISPLAY or WAYLAND_DISPLAY set), opens veltra-host logged in to it with the
# payments tabulation open, and stops the server when the window closes. Without a display, or
# with --headless, runs `vnmvadar tabulate` for the current month of company 1 into a new folder
# that it prints. The demo's database, server key, password and outputs live under build/demo
# (that folder is the programs' VELTRA_ROOT here).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELTRA_BUILD_DIR:-$root/build}
server="$build/server/veltra-appserver"
cli="$build/apps/vnmvadar"
host="$build/apps/veltra-host"
module="$build/modules/libVNmVadar.so"

mode=window
for arg in "$@"; do
  case "$arg" in
    --headless) mode=headless ;;
    *) echo "Uso: $0 [--headless]" >&2; exit 2 ;;
  esac
done
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then mode=headless; fi

needed=("$server" "$cli")
[ "$mode" = window ] && needed=("$server" "$host" "$module")
for exe in "${needed[@]}"; do
  [ -e "$exe" ] || { echo "No está construido: $exe" >&2; exit 1; }
done

demo="$build/demo"
export VELTRA_ROOT="$demo"
umask 077
mkdir -p "$demo/server"
db="sqlite:$demo/server/veltra.db"
password_file="$demo/demo-password"

if [ ! -f "$demo/server/veltra.db" ] || [ ! -s "$password_file" ]; then
  rm -f "$demo/server/veltra.db" "$demo/server/veltra.db-wal" "$demo/server/veltra.db-shm" "$password_file"
  echo "Creando la base de datos de demostración en $demo/server/veltra.db ..."
  # init generates the users' password and prints it once: it goes into a 0600 file, never onto
  # a command line or the screen.
  init_out=$("$server" init --db "$db" --demo)
  marker='Clave de los usuarios de demostración (no se volverá a mostrar): '
  password=$(printf '%s\n' "$init_out" | sed -n "s/^$marker//p")
  [ -n "$password" ] || { echo "init no dio la clave de demostración" >&2; exit 1; }
  printf '%s\n' "$password" > "$password_file"
  chmod 600 "$password_file"
  unset password
  printf '%s\n' "$init_out" | grep -v "^$marker"
else
  # a database of an earlier version is brought up to date, its data kept
  "$server" migrate --db "$db"
fi
rm -f "$demo/server/schema-stamp"

log="$demo/server.log"
"$server" serve --db "$db" --alias "VELTRA=$db" --listen 127.0.0.1:0 --files "$demo/files" > "$log" 2>&1 &
server_pid=$!
stop_server() {
  if kill -0 "$server_pid" 2>/dev/null; then
    kill -TERM "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
}
trap stop_server EXIT

# The listen line names the port the server got.
address=""
for _ in $(seq 1 150); do
  address=$(sed -n 's/^veltra-appserver .* escuchando en \([^ ]*\)$/\1/p' "$log" | head -n 1)
  [ -n "$address" ] && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$log" >&2; echo "El servidor no arrancó" >&2; exit 1; }
  sleep 0.2
done
[ -n "$address" ] || { cat "$log" >&2; echo "El servidor no respondió a tiempo" >&2; exit 1; }
echo "Servidor de aplicaciones en $address"
address=${address#http://}

if [ "$mode" = window ]; then
  # the suite's run-time libraries (VOpError, VOpNota, VOpGnFunci) are the build's, not VELTRA_ROOT's
  export LD_LIBRARY_PATH="$build/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
  echo "Abriendo veltra-host con la tabulación de pagos (cierre la ventana para terminar)..."
  status=0
  "$host" --server "$address" --alias VELTRA --user SUPERVIS --company 1 \
    --password-file "$password_file" --modules "$build/modules" --module "$module" || status=$?
  exit "$status"
fi

from=$(date +%Y-%m-01)
to=$(date -d "$from +1 month -1 day" +%Y-%m-%d)
out="$demo/tabulaciones/$(date +%Y%m%d-%H%M%S)"
mkdir -p "$out"
status=0
"$cli" tabulate --server "$address" --alias VELTRA --user SUPERVIS --company 1 \
  --from "$from" --to "$to" --password-file "$password_file" --out "$out" || status=$?
echo
echo "Archivos de la tabulación en: $out"
ls -1 "$out" | head -n 20
count=$(ls -1 "$out" | wc -l)
[ "$count" -gt 20 ] && echo "... ($count archivos)"
exit "$status"
