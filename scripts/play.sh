#!/usr/bin/env bash
# Builds the game (Release, without tests) and plays it: in a window when there is a display,
# otherwise the headless demo. Arguments go to `kerb window` (or `kerb play` headless).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
KERB_BUILD_TYPE=Release bash "$root/scripts/build.sh" "$root/build-play" -DKERB_BUILD_TESTS=OFF -DKERB_BUILD_BENCH=OFF >/dev/null
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$root/build-play/app/kerb" window "$@"
fi
echo "kerb: no display (DISPLAY and WAYLAND_DISPLAY are unset): playing the headless demo instead" >&2
exec "$root/build-play/app/kerb" play "$@"
