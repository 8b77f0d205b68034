#!/usr/bin/env bash
# The Debian package as an administrator gets it: built by scripts/package.sh, installed with dpkg
# into a throwaway root (never the machine's own), its files checked, its service unit verified by
# systemd-analyze, and the installed programs run from there: the server's version,
# `init --demo`, `serve` with the installed configuration file, and the installed `vnmvadar`
# tabulating against it with no build folder on the path. Exit 77 (skipped) with the reason when
# the machine lacks a tool it needs. test_package.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
root_src=$(cd "$(dirname "$0")/../.." && pwd)
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }
for tool in dpkg dpkg-deb cpack help2man curl; do
  command -v "$tool" >/dev/null || skip "$tool no está instalado"
done

work=$(mktemp -d /tmp/veltra-package.XXXXXX)
server_pid=""
cleanup() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill -TERM "$server_pid"; wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

deb=$("$root_src/scripts/package.sh" "$build" | tail -n 1)
[ -f "$deb" ] || fail "no se construyó el paquete"
dpkg-deb --field "$deb" Depends | grep -q 'libqt6core6' || fail "el paquete no declara sus dependencias"

# The throwaway root: a dpkg database and the account files the maintainer scripts write to.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/etc"
touch "$root/var/lib/dpkg/status"
printf 'root:x:0:0:root:/root:/bin/sh\n' > "$root/etc/passwd"
printf 'root:x:0:\n' > "$root/etc/group"
printf 'root:*:19000:0:99999:7:::\n' > "$root/etc/shadow"
printf 'root:*::\n' > "$root/etc/gshadow"
# the scripts run outside a chroot with DPKG_ROOT set, and touch that root only; the run-time
# libraries are the machine's, so the root's empty database lacks them
dpkg --root="$root" --force-script-chrootless --force-depends --log=/dev/null -i "$deb" > "$work/dpkg.log" 2>&1 ||
  { cat "$work/dpkg.log"; fail "dpkg no instaló el paquete"; }
dpkg --root="$root" -s veltra | grep -q '^Status: install ok installed' || fail "el paquete no quedó instalado"

for f in usr/bin/veltra-appserver usr/bin/vnmvadar usr/bin/veltra-host \
         usr/lib/veltra/libVNmVadar.so usr/lib/veltra/VNmVadar.modulo usr/lib/veltra/libVOpError.so \
         usr/lib/veltra/libVOpNota.so usr/lib/veltra/libVOpGnFunci.so \
         usr/share/veltra/schema/schema.sql usr/share/veltra/schema/steps/0002_dictionary_notes_units_amounts.sql \
         etc/veltra/appserver.conf usr/lib/systemd/system/veltra-appserver.service \
         usr/share/applications/veltra-host.desktop usr/share/icons/hicolor/scalable/apps/veltra-host.svg \
         usr/share/man/man1/veltra-appserver.1.gz usr/share/man/man1/vnmvadar.1.gz \
         usr/share/man/man1/veltra-host.1.gz; do
  [ -e "$root/$f" ] || fail "falta /$f"
done
dpkg-deb --ctrl-tarfile "$deb" | tar -xOf - ./conffiles | grep -qx /etc/veltra/appserver.conf ||
  fail "/etc/veltra/appserver.conf no es un archivo de configuración del paquete"
# nothing installed points back into the source or build folder
if grep -rlF -e "$build" -e "$root_src/" "$root/usr" "$root/etc" >/dev/null; then
  fail "archivos instalados nombran la carpeta de construcción: $(grep -rlF -e "$build" -e "$root_src/" "$root/usr" "$root/etc" | head -3)"
fi
# the maintainer script's system user, and the configuration only it (and root) may read
grep -q '^veltra:x:[0-9]*:[0-9]*:.*:/var/lib/veltra:/usr/sbin/nologin$' "$root/etc/passwd" ||
  fail "no se creó el usuario veltra"
uid=$(awk -F: '$1=="veltra"{print $3}' "$root/etc/passwd")
[ "$uid" -lt 1000 ] || fail "veltra no es un usuario del sistema ($uid)"
[ "$(stat -c %a "$root/etc/veltra/appserver.conf")" = 640 ] || fail "appserver.conf no es 0640"
for page in veltra-appserver vnmvadar veltra-host; do
  zcat "$root/usr/share/man/man1/$page.1.gz" | grep -q "^\.TH \"*${page^^}" || fail "página de manual de $page"
done
zcat "$root/usr/share/man/man1/veltra-appserver.1.gz" | grep -q -- '--allow-plain-http' ||
  fail "la página de veltra-appserver no trae las opciones de serve"

unit="$root/usr/lib/systemd/system/veltra-appserver.service"
for directive in 'ProtectSystem=strict' 'NoNewPrivileges=true' 'PrivateTmp=true' 'StateDirectory=veltra' \
                 'User=veltra'; do
  grep -qx "$directive" "$unit" || fail "la unidad no tiene $directive"
done
if command -v systemd-analyze >/dev/null; then
  # verified as installed, with its program where this root has it
  mkdir -p "$work/unit"
  sed "s#/usr/bin/veltra-appserver#$root/usr/bin/veltra-appserver#" "$unit" > "$work/unit/veltra-appserver.service"
  if ! out=$(systemd-analyze verify --man=no "$work/unit/veltra-appserver.service" 2>&1) || [ -n "$out" ]; then
    echo "$out"; fail "systemd-analyze verify no acepta la unidad"
  fi
  echo "systemd-analyze verify: la unidad es válida"
else
  echo "systemd-analyze no está instalado: no se verifica la unidad"
fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/veltra-host.desktop" || fail "la entrada de escritorio"
fi

# The installed programs, with nothing of the build on the path.
export PATH="$root/usr/bin:/usr/bin:/bin"
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export VELTRA_ROOT="$work/state"
unset VELTRA_LIB_DIR VELTRA_MODULES_DIR VELTRA_APPSERVER_CONFIG
[ "$(command -v veltra-appserver)" = "$root/usr/bin/veltra-appserver" ] || fail "veltra-appserver no es el instalado"
version=$(veltra-appserver --version) || fail "veltra-appserver --version"
echo "$version" | grep -q '1\.0\.0' || fail "--version: $version"
echo "veltra-appserver --version: $version"
vnmvadar --help | grep -q tabulate || fail "vnmvadar --help"
veltra-host --help | grep -q -- '--modules' || fail "veltra-host --help"

db="sqlite:$VELTRA_ROOT/server/veltra.db"
init_out=$(veltra-appserver init --db "$db" --demo --employees 200)
marker='Clave de los usuarios de demostración (no se volverá a mostrar): '
password=$(printf '%s\n' "$init_out" | sed -n "s/^$marker//p")
[ -n "$password" ] || fail "init --demo no dio la clave"
printf '%s\n' "$password" > "$work/password"

# the installed configuration file, with this test's database and a free port on the command line
veltra-appserver serve --config "$root/etc/veltra/appserver.conf" --db "$db" --alias "VELTRA=$db" \
  --listen 127.0.0.1:0 --files "$VELTRA_ROOT/files" > "$work/serve.out" 2> "$work/serve.err" &
server_pid=$!
address=""
for _ in $(seq 1 300); do
  address=$(sed -n 's/^veltra-appserver .* escuchando en http:\/\/\([^ ]*\)$/\1/p' "$work/serve.out" | head -n 1)
  [ -n "$address" ] && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/serve.err"; fail "el servidor instalado no arrancó"; }
  sleep 0.1
done
[ -n "$address" ] || fail "el servidor instalado no dijo dónde escucha"
curl -sf "http://$address/health" | grep -q '"status":"ok"' || fail "/health del servidor instalado"

out="$work/tabulado"
vnmvadar tabulate --server "$address" --alias VELTRA --user SUPERVIS --company 1 \
  --password-file "$work/password" --out "$out" > "$work/vnmvadar.out" 2>&1 ||
  { cat "$work/vnmvadar.out"; fail "vnmvadar instalado no tabuló"; }
ls "$out" | grep -q '\.xlsx$' || fail "la tabulación no dejó su hoja de cálculo"
pdfs=$(ls "$out" | grep -c '^Desprendible_.*\.pdf$' || true)
[ "$pdfs" -gt 0 ] || fail "la tabulación no dejó desprendibles"
curl -sf "http://$address/metrics" | grep -q '^veltra_runs_finished_total [1-9]' ||
  fail "las métricas no cuentan la tabulación"

kill -TERM "$server_pid"
wait "$server_pid" || fail "el servidor no terminó limpio"
server_pid=""
grep -q 'escuchando en' "$work/serve.err" || fail "el registro no dice dónde escucha"
grep -qE '^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:.]+Z INFO sesion=- escuchando en' "$work/serve.err" ||
  fail "las líneas del registro no tienen hora, nivel y sesión: $(head -3 "$work/serve.err")"
# each worker's share is an event of its own session
grep -qE 'Z INFO sesion=[0-9]+ GenerarReporte del proceso [0-9]+: terminó en' "$work/serve.err" ||
  fail "el registro no tiene los eventos de la tabulación: $(tail -3 "$work/serve.err")"
echo "paquete $(basename "$deb") instalado en una raíz temporal: $pdfs desprendibles del vnmvadar instalado"
