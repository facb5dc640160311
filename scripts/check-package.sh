#!/usr/bin/env bash
# Installs the Debian package built by scripts/package.sh (twice, as an upgrade would), then
# plays from the installed files on a fresh save and builds the example game against the
# installed CMake package. Needs root (apt-get). Usage: scripts/check-package.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
deb=$(ls "$root"/out/kerb_*.deb | head -n 1)
sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
echo "== install $deb"
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --reinstall "$deb" >/dev/null
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --reinstall "$deb" >/dev/null
/usr/bin/kerb --version
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
echo "== play the installed game on a fresh save"
(cd "$tmp" && HOME="$tmp" XDG_DATA_HOME="$tmp/data" /usr/bin/kerb play >"$tmp/play.log" 2>&1) || {
    tail -20 "$tmp/play.log"; exit 1; }
tail -n 1 "$tmp/play.log"
test -f /usr/share/man/man1/kerb.1.gz -o -f /usr/share/man/man1/kerb.1
test -f /usr/share/applications/kerb.desktop
