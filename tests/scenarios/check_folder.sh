#!/usr/bin/env bash
# `kerb check --scenes DIR` checks a designer's folder as a whole: the prefabs no scene places
# yet, and two files that declare one scene, besides each file's own faults.
set -euo pipefail
kerb="$1"
dir="$(mktemp -d)"; trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/prefabs"
echo '{}' >"$dir/assets.json"
echo '{"scene": "Street", "objects": [{"name": "Kerb"}]}' >"$dir/street.json"
printf '{"object": {"name": "Bench",\n  "components": [{"type": "Nope"}]}}\n' >"$dir/prefabs/bench.json"
"$kerb" check --scenes "$dir" >"$dir/good" 2>&1 && { cat "$dir/good"; echo "a faulty prefab passed"; exit 1; }
grep -qF "$dir/prefabs/bench.json:2: Bench: Nope: unknown component type \"Nope\"" "$dir/good" ||
    { cat "$dir/good"; exit 1; }
echo '{"object": {"name": "Bench"}}' >"$dir/prefabs/bench.json"
"$kerb" check --scenes "$dir" >"$dir/good" 2>&1 || { cat "$dir/good"; exit 1; }
cp "$dir/street.json" "$dir/street_copy.json"
set +e
"$kerb" check --scenes "$dir" >"$dir/out" 2>&1
code=$?
set -e
[[ $code -eq 1 ]] || { echo "exit $code, expected 1"; cat "$dir/out"; exit 1; }
grep -qF "$dir/street_copy.json:1: -: scene: scene \"Street\" is declared by street.json too" "$dir/out" ||
    { cat "$dir/out"; exit 1; }
