#!/usr/bin/env bash
# A clerk's session under a real X server: Xvfb, a session bus with the accessibility bus, openbox,
# the demo server and veltra-host with the payments tabulation, as ./run opens them; then
# clerk_walk.py acts with xdotool and reads the window through AT-SPI. Pictures of every step go to
# build/screenshots/clerk/. Exit 77 (skipped) with the reason when the X server or a tool is missing.
# Usage: clerk_session.sh BUILD_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
skip() { echo "OMITIDO: $*"; exit 77; }

for tool in Xvfb openbox xdotool import dbus-daemon; do
  command -v "$tool" >/dev/null || skip "falta $tool (scripts/packages.txt)"
done
launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$launcher" ] || skip "falta at-spi-bus-launcher (at-spi2-core)"
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || skip "falta python3-pyatspi"

work=$(mktemp -d /tmp/veltra-clerk.XXXXXX)
pids=()
cleanup() {
  # each process by its own id, the newest first
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill -CONT "${pids[$i]}" 2>/dev/null
    kill -TERM "${pids[$i]}" 2>/dev/null
  done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  [ -n "${dbus_pid:-}" ] && kill -TERM "$dbus_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/run" VELTRA_ROOT="$work/veltra"
mkdir -p "$HOME/Documents" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" "$VELTRA_ROOT"
chmod 700 "$XDG_RUNTIME_DIR"

# The X server picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
display=""
for _ in $(seq 1 100); do
  display=$(tr -d '\n' <"$work/display" 2>/dev/null)
  [ -n "$display" ] && break
  kill -0 "${pids[0]}" 2>/dev/null || break
  sleep 0.1
done
[ -n "$display" ] || skip "Xvfb no arrancó: $(tail -n 3 "$work/xvfb.log")"
export DISPLAY=":$display"

bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1) || skip "dbus-daemon no arrancó"
export DBUS_SESSION_BUS_ADDRESS=$(echo "$bus" | head -n 1)
dbus_pid=$(echo "$bus" | sed -n 2p)
# The accessibility bus must be registered before the program starts: Qt joins only one that is.
"$launcher" --launch-immediately >"$work/atspi.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 && break
  sleep 0.1
done
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)

# The demo database, small enough to be made quickly and large enough for a run that lasts.
server="$build/server/veltra-appserver"
db="sqlite:$work/demo.db"
init_out=$("$server" init --db "$db" --demo --employees 4000) || { echo "init falló"; exit 1; }
marker='Clave de los usuarios de demostración (no se volverá a mostrar): '
password=$(printf '%s\n' "$init_out" | sed -n "s/^$marker//p")
[ -n "$password" ] || { echo "init no dio la clave"; exit 1; }
printf '%s\n' "$password" >"$work/password"
chmod 600 "$work/password"

export CLERK_WORK="$work" CLERK_BUILD="$build" CLERK_DB="$db" CLERK_SHOTS="$build/screenshots/clerk"
rm -rf "$CLERK_SHOTS"
mkdir -p "$CLERK_SHOTS"
/usr/bin/python3 "$here/clerk_walk.py"
