#!/usr/bin/env bash
# kerb itself loads no window library, answers --version and --help with the window
# command listed, and says so plainly when the window program it runs is not beside it.
set -euo pipefail
kerb="$1"
if ldd "$kerb" | grep -E "libSDL2|libGL|libepoxy|libimgui|libfreetype|libX11"; then
    echo "headless kerb links the window libraries above"; exit 1
fi
"$kerb" --version | grep -qE '^kerb [0-9.]+ \(commit '
"$kerb" --help | grep -qE '^ +window +play the game in a window'
dir="$(mktemp -d)"; trap 'rm -rf "$dir"' EXIT
cp "$kerb" "$dir/kerb"
set +e
"$dir/kerb" window --memory --frames 1 >"$dir/out" 2>&1
code=$?
set -e
[[ $code -eq 2 ]] || { echo "exit $code, expected 2"; cat "$dir/out"; exit 1; }
grep -qF "kerb window: the window program is missing (looked for $dir/kerb-window, " "$dir/out" ||
    { cat "$dir/out"; exit 1; }

# The demo is looked for in the scenes folder: a wrong --scenes is named, not the demo.
set +e
"$kerb" --scenes "$dir/none" play >"$dir/out" 2>&1
code=$?
set -e
[[ $code -eq 1 ]] || { echo "a missing scenes folder exited $code, expected 1"; cat "$dir/out"; exit 1; }
grep -qF "kerb: no scenes folder \"$dir/none\"" "$dir/out" || { cat "$dir/out"; exit 1; }
