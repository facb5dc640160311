#!/usr/bin/env bash
# Builds the Debian package of kerb (Release) into out/. Usage: scripts/package.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build-package}"
echo "package: building kerb in Release (first build takes a few minutes)"
KERB_BUILD_TYPE=Release bash "$root/scripts/build.sh" "$dir" -DKERB_BUILD_TESTS=OFF -DKERB_BUILD_BENCH=OFF
mkdir -p "$root/out"
(cd "$dir" && cpack -G DEB -B "$root/out" >/dev/null)
rm -rf "$root/out/_CPack_Packages"
ls "$root"/out/kerb_*.deb
