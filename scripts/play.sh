#!/usr/bin/env bash
# Builds the game (Release, without tests) and plays it: in a window when there is a display,
# otherwise the headless demo. Arguments go to `kerb window` (or `kerb play` headless). The
# first build shows its progress (about a minute); later ones stay quiet unless they fail.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$root/build-play"
build() {
    KERB_BUILD_TYPE=Release bash "$root/scripts/build.sh" "$dir" -DKERB_BUILD_TESTS=OFF -DKERB_BUILD_BENCH=OFF
}
if [[ ! -x "$dir/app/kerb" ]]; then
    echo "play.sh: building kerb for the first time (about a minute)..." >&2
    build >&2
    echo "play.sh: built; playing" >&2
else
    log="$(mktemp)"
    if ! build >"$log" 2>&1; then
        cat "$log" >&2
        rm -f "$log"
        echo "play.sh: the build failed" >&2
        exit 1
    fi
    rm -f "$log"
fi
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$dir/app/kerb" window "$@"
fi
echo "kerb: no display (DISPLAY and WAYLAND_DISPLAY are unset): playing the headless demo instead" >&2
exec "$dir/app/kerb" play "$@"
