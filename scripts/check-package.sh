#!/usr/bin/env bash
# Installs the Debian packages built by scripts/package.sh (twice, as a reinstall would), plays
# from the installed files on a fresh save and builds the example game against the installed
# CMake package, not the source tree. Needs root (apt-get). Usage: scripts/check-package.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
debs=("$root"/out/kerb_*.deb "$root"/out/kerb-dev_*.deb)
sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
echo "== install ${debs[*]##*/} (twice)"
for _ in 1 2; do
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --reinstall "${debs[@]}" >/dev/null 2>&1
done
/usr/bin/kerb --version
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
echo "== play the installed game on a fresh save"
(cd "$tmp" && HOME="$tmp" XDG_DATA_HOME="$tmp/data" /usr/bin/kerb play >"$tmp/play.log" 2>&1) || {
    tail -20 "$tmp/play.log"; exit 1; }
tail -n 1 "$tmp/play.log"
test -f /usr/share/man/man1/kerb.1.gz -o -f /usr/share/man/man1/kerb.1
test -f /usr/share/applications/kerb.desktop
echo "== build the example game against the installed package"
cmake -S "$root/examples/lap_counter" -B "$tmp/example" -G Ninja >/dev/null
cmake --build "$tmp/example" >/dev/null
ctest --test-dir "$tmp/example" --output-on-failure | grep "tests passed"
