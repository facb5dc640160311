#!/usr/bin/env bash
# A run that reaches a scene whose file has a fault has not passed, even when its script
# expects nothing after: kerb play exits 1 naming the fault.
set -euo pipefail
kerb="$1"; scenes="$2"
dir="$(mktemp -d)"; trap 'rm -rf "$dir"' EXIT
cp -r "$scenes" "$dir/scenes"
printf '{"scene": "FreeRide", "objects": [\n  {"name": "Hub", "components": [{"type": "PathMovr"}]}]}\n' \
    >"$dir/scenes/freeride.json"
printf 'run 0.5\nclick Canvas/Buttons/BtnFreeRide\nrun 3\n' >"$dir/ride.kerb"
set +e
"$kerb" --scenes "$dir/scenes" play "$dir/ride.kerb" --memory --start Menu >"$dir/out" 2>&1
code=$?
set -e
[[ $code -eq 1 ]] || { echo "exit $code, expected 1"; cat "$dir/out"; exit 1; }
grep -qF "freeride.json:2: Hub: PathMovr: unknown component type" "$dir/out" || { cat "$dir/out"; exit 1; }
grep -qF "ride.kerb: FAILED after" "$dir/out" || { cat "$dir/out"; exit 1; }
