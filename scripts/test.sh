#!/usr/bin/env bash
# Builds kerb and runs every test. Usage: scripts/test.sh [BUILD_DIR] [extra cmake arguments...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build}"
shift || true
bash "$root/scripts/build.sh" "$dir" "$@"
# The window's tests draw: without a display they get a virtual one, and no sound card.
run=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    run=(xvfb-run -a -s "-screen 0 1280x720x24")
fi
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
"${run[@]}" ctest --test-dir "$dir" --output-on-failure -j"$(nproc)"
