#!/usr/bin/env bash
# The same scenes, script and seed give the same game: two runs of the demo end with the
# same trace hash, and another seed still plays it through.
set -euo pipefail
kerb="$1"; scenes="$2"
a="$("$kerb" --scenes "$scenes" play --seed 7 | tail -1)"
b="$("$kerb" --scenes "$scenes" play --seed 7 | tail -1)"
"$kerb" --scenes "$scenes" play --seed 8 >/dev/null
if [[ "$a" != "$b" ]]; then
    echo "two runs with seed 7 differ:"; echo "$a"; echo "$b"; exit 1
fi
echo "$a"
