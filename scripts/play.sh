#!/usr/bin/env bash
# Builds the game (Release, without tests) and plays it headless. Arguments go to
# `kerb play`: none plays the demo.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
KERB_BUILD_TYPE=Release bash "$root/scripts/build.sh" "$root/build-play" -DKERB_BUILD_TESTS=OFF -DKERB_BUILD_BENCH=OFF >/dev/null
exec "$root/build-play/app/kerb" play "$@"
