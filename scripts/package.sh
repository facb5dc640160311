#!/usr/bin/env bash
# Builds the Debian packages of kerb (kerb: the game; kerb-dev: libraries, headers and the
# CMake package) into out/. Usage: scripts/package.sh [BUILD_DIR]
# A BUILD_DIR that is already configured is packaged as it is (CI packages its test build);
# otherwise a Release build is made there.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build-package}"
if [[ -f "$dir/CMakeCache.txt" ]]; then
    cmake --build "$dir"
else
    echo "package: building kerb in Release into $dir (a first build takes a few minutes)"
    KERB_BUILD_TYPE=Release bash "$root/scripts/build.sh" "$dir" -DKERB_BUILD_TESTS=OFF -DKERB_BUILD_BENCH=OFF
fi
mkdir -p "$root/out"
rm -f "$root"/out/kerb_*.deb "$root"/out/kerb-dev_*.deb
(cd "$dir" && cpack -G DEB -B "$root/out" >/dev/null)
rm -rf "$root/out/_CPack_Packages"
ls "$root"/out/kerb*.deb
