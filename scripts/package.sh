#!/usr/bin/env bash
# Builds the Debian package of the build in build/ (or BUILD_DIR) into its package/ folder:
# package.sh [BUILD_DIR]. The package installs under /usr and /etc whatever the build's prefix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
if [ ! -f "$build/CMakeCache.txt" ]; then
  "$root/scripts/install-deps.sh"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
targets=(veltra-appserver vnmvadar veltra-host VNmVadar VOpError VOpNota VOpGnFunci)
# the man pages come from help2man (scripts/packages.txt); without it the package has none
command -v help2man >/dev/null && targets+=(veltra_manpages)
cmake --build "$build" -j "${VELTRA_JOBS:-4}" --target "${targets[@]}"
# only what the package holds is built above: cpack's install step builds nothing more
(cd "$build" && cpack -G DEB -D CPACK_CMAKE_GENERATOR="Unix Makefiles" >/dev/null)
ls "$build"/package/veltra_*.deb
