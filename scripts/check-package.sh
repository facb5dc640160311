#!/usr/bin/env bash
# Installs the Debian packages built by scripts/package.sh (twice, as a reinstall would), plays
# from the installed files on a fresh save, opens the game's window (under Xvfb) and builds
# the example games against the installed CMake package, not the source tree. Needs root
# (apt-get). Usage: scripts/check-package.sh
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
echo "== the headless command loads no window library; kerb window runs the installed kerb-window"
if ldd /usr/bin/kerb | grep -qE "libSDL2|libGL|libepoxy|libimgui"; then
    echo "check-package: /usr/bin/kerb links window libraries"; ldd /usr/bin/kerb; exit 1
fi
test -x /usr/libexec/kerb/kerb-window
if command -v xvfb-run >/dev/null; then
    (cd "$tmp" && HOME="$tmp" SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x720x24" \
        /usr/bin/kerb window --memory --frames 10 --screenshot "$tmp/window.png" >"$tmp/window.log" 2>&1) || {
        tail -20 "$tmp/window.log"; exit 1; }
    test -s "$tmp/window.png"
    echo "window: 10 frames drawn"
fi
test -f /usr/share/applications/kerb.desktop
echo "== build the example games against the installed package"
for example in lap_counter fuel_gauge; do
    cmake -S "$root/examples/$example" -B "$tmp/$example" -G Ninja >/dev/null
    cmake --build "$tmp/$example" >/dev/null
    ctest --test-dir "$tmp/$example" --output-on-failure | grep "tests passed"
done
