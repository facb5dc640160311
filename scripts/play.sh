#!/usr/bin/env bash
# Builds kerb and plays the game headless. Arguments go to `kerb play`.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh" "$root/build" >/dev/null
exec "$root/build/app/kerb" play "$@"
