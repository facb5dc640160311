#!/usr/bin/env bash
# What a player is told about their save, and what a run leaves behind: a damaged save is
# moved aside and said so; one edited by hand names the values the game cannot take; a save
# that is a folder or a device, or one another game holds, stops the run with exit 1
# (--memory still plays); an interrupted run removes its own save.
# Arguments: the kerb binary and the scenes folder.
set -uo pipefail
kerb="$1"; scenes="$2"
dir="$(mktemp -d)"; trap 'kill "$holder" 2>/dev/null; rm -rf "$dir"' EXIT
export TMPDIR="$dir/tmp"; mkdir -p "$TMPDIR"
fail() { echo "save problems: $*"; exit 1; }
printf 'expect scene Logo\n' > "$dir/short.kerb"
printf 'run 86400\n' > "$dir/day.kerb"

# expect CODE TEXT ARGS...: kerb ARGS exits with CODE and says TEXT on stderr.
expect() {
    local code="$1" text="$2"; shift 2
    "$kerb" --scenes "$scenes" play "$@" >"$dir/out" 2>"$dir/err"; local rc=$?
    [[ $rc -eq $code ]] || fail "$* exited $rc, not $code: $(cat "$dir/err")"
    [[ -z "$text" ]] || grep -qF -- "$text" "$dir/err" || fail "$* did not say \"$text\": $(cat "$dir/err")"
}

echo "not a database, not at all" > "$dir/bad.db"
expect 0 "your save '$dir/bad.db' was damaged and could not be read; it was kept as" \
    "$dir/short.kerb" --save "$dir/bad.db"
ls "$dir"/bad.db.corrupt-* >/dev/null || fail "no backup of the damaged save"
[[ $(grep -c . "$dir/err") -eq 1 ]] || fail "told more than once: $(cat "$dir/err")"

# Edited by hand: a value the game cannot read, and the balance without its check value.
"$kerb" --scenes "$scenes" play "$dir/short.kerb" --save "$dir/edited.db" >/dev/null 2>&1
sqlite3 "$dir/edited.db" "INSERT INTO settings VALUES('Money', 0, 'lots'), ('money', 0, 99999)"
expect 0 "'$dir/edited.db' has 1 unreadable value(s) ('Money'); they read as defaults" \
    "$dir/short.kerb" --save "$dir/edited.db"
grep -qF "your save '$dir/edited.db' holds 'money' = 99999 without its check value, so it was changed outside the game: the money balance, counted as 0" "$dir/err" ||
    fail "the edited balance was not told: $(cat "$dir/err")"

expect 1 "the save '$dir' is not a file but a folder" "$dir/short.kerb" --save "$dir"
expect 1 "the save '/dev/null' is not a file but a device" "$dir/short.kerb" --save /dev/null
expect 2 "the script is not a regular file" /dev/zero --memory

"$kerb" --scenes "$scenes" play "$dir/day.kerb" --save "$dir/held.db" >/dev/null 2>&1 &
holder=$!
for _ in $(seq 100); do [[ -s "$dir/held.db.lock" ]] && break; sleep 0.05; done
expect 1 "the save '$dir/held.db' is in use by another game (process $holder)" \
    "$dir/short.kerb" --save "$dir/held.db"
expect 0 "" "$dir/short.kerb" --memory
kill -TERM "$holder"; wait "$holder"; rc=$?
[[ $rc -eq 130 ]] || fail "an interrupted run exited $rc, not 130"
[[ ! -e "$dir/held.db.lock" ]] || fail "the lock file stayed behind"

# A run on a save of its own, interrupted or killed outright, leaves nothing for long.
"$kerb" --scenes "$scenes" play "$dir/day.kerb" >/dev/null 2>&1 &
pid=$!
for _ in $(seq 100); do [[ -e "$TMPDIR/kerb-run-$pid/save.db.lock" ]] && break; sleep 0.05; done
kill -INT "$pid"; wait "$pid"
[[ -z "$(ls "$TMPDIR")" ]] || fail "an interrupted run left $(ls "$TMPDIR")"
"$kerb" --scenes "$scenes" play "$dir/day.kerb" >/dev/null 2>&1 &
pid=$!
for _ in $(seq 100); do [[ -e "$TMPDIR/kerb-run-$pid/save.db.lock" ]] && break; sleep 0.05; done
kill -KILL "$pid"; wait "$pid" 2>/dev/null
"$kerb" --scenes "$scenes" play "$dir/short.kerb" >/dev/null 2>&1 || fail "the next run failed"
[[ -z "$(ls "$TMPDIR")" ]] || fail "a killed run's save was not cleaned up: $(ls "$TMPDIR")"
echo "save problems: passed"
