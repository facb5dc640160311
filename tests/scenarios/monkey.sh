#!/usr/bin/env bash
# kerb monkey on fixed seeds finds nothing, plays the same steps for the same seed, and on a
# deliberately broken copy of the scenes stops with a reproducer that kerb play replays.
set -euo pipefail
kerb="$1"; scenes="$2"
tmp="$(mktemp -d)"; trap 'rm -rf "$tmp"' EXIT

declare -A first
for seed in 1 2 3; do
    if ! first[$seed]="$("$kerb" --scenes "$scenes" monkey --seed $seed --minutes 6 --quiet \
                         --out "$tmp/m$seed.kerb")"; then
        echo "seed $seed broke; its reproducer ends with:"; tail -5 "$tmp/m$seed.kerb"; exit 1
    fi
    echo "${first[$seed]}"
done
a="$("$kerb" --scenes "$scenes" monkey --seed 7 --minutes 2 --quiet --out "$tmp/m7.kerb")"
b="$("$kerb" --scenes "$scenes" monkey --seed 7 --minutes 2 --quiet --out "$tmp/m7.kerb")"
if [[ "$a" != "$b" ]]; then
    echo "two runs with seed 7 differ:"; echo "$a"; echo "$b"; exit 1
fi

# The preview's menu button pointed at a scene that does not exist.
cp -r "$scenes" "$tmp/scenes"
sed -i 's/"levelName": "Menu"/"levelName": "Nowhere"/' "$tmp/scenes/preview.json"
if "$kerb" --scenes "$tmp/scenes" monkey --seed 5 --start preview --minutes 5 --quiet \
        --out "$tmp/r.kerb" 2>"$tmp/err"; then
    echo "the broken menu button was not found"; exit 1
fi
cat "$tmp/err"
grep -q 'error log line "Scene "Nowhere" cannot be loaded: no scene of that name"' "$tmp/err"
if "$kerb" --scenes "$tmp/scenes" play "$tmp/r.kerb" --memory --seed 5 --start preview \
        2>"$tmp/replay"; then
    echo "the reproducer did not replay the break"; exit 1
fi
grep "expected the invariants to hold" "$tmp/replay"
