#!/usr/bin/env bash
# The demo on one save, twice in a row: the second run must cope with what the first left.
set -euo pipefail
kerb="$1"; scenes="$2"
dir="$(mktemp -d)"; trap 'rm -rf "$dir"' EXIT
"$kerb" --scenes "$scenes" play "$scenes/demo.kerb" --save "$dir/save.db" >/dev/null
"$kerb" --scenes "$scenes" play "$scenes/demo.kerb" --save "$dir/save.db" >/dev/null
