#!/usr/bin/env bash
# Saved state across runs on one save file: a car bought and money earned stay; a verified
# balance changed outside the game reads as 0 while the plain garage balance is untouched.
# Arguments: the kerb binary and the scenes folder.
set -euo pipefail
kerb="$1"; scenes="$2"
dir="$(mktemp -d)"; trap 'rm -rf "$dir"' EXIT
save="$dir/save.db"

play() {
    local script="$dir/$1.kerb"
    cat > "$script"
    if ! "$kerb" --scenes "$scenes" play "$script" --save "$save" > "$dir/$1.out" 2>&1; then
        echo "persistence: run \"$1\" failed:" >&2
        grep -v '^\[info\]' "$dir/$1.out" >&2 || true
        exit 1
    fi
}

# Run 1: 20000 into the garage, car 1 bought (5000); the gold rush won (500 verified).
play first <<'KERB'
run 5.5
click Canvas/Buttons/BtnGarage
run 1
call Garage PlayerMoney2.AddMoney 20000
click Canvas/BtnNext
click Canvas/BtnBuy
click Canvas/DialogBuying/BtnYes
expect store Car1Open 1
expect store Money 15000
click Canvas/BtnMenu
run 1
click Canvas/Buttons/BtnRace
run 5.2
click GUIController/BtnStartMission
click GUIController/Brief/BtnOk
place #Player at Races/Race0/Gold0
run 0.2
place #Player at Races/Race0/Gold1
run 0.2
place #Player at Races/Race0/Gold2
run 1.2
expect store money 500
KERB

# Run 2: the car is still owned, both balances and the race progress kept.
play second <<'KERB'
expect store Car1Open 1
expect store Money 15000
expect store money 500
expect store current_mission 1
run 5.5
click Canvas/Buttons/BtnGarage
run 1
expect text Canvas/Money "15000"
click Canvas/BtnNext
expect active Cars/Car1 on
expect active Canvas/LockIcon off
expect active Canvas/BtnSelect on
click Canvas/BtnMenu
run 1
click Canvas/Buttons/BtnRace
run 1
expect text GUIController/MoneyT "$ 500"
expect field Missions Missions.curMission 1
KERB

# The verified balance changed outside the game, without its check value.
sqlite3 "$save" "UPDATE settings SET value=99999 WHERE key='money'"

# Run 3: it falls to 0 when the race scene loads it; the plain garage balance stays.
play third <<'KERB'
expect store money 99999
run 5.5
click Canvas/Buttons/BtnRace
run 1
expect scene Race
expect store money 0
expect text GUIController/MoneyT "$ 0"
expect store Money 15000
click GUIController/BtnPause
run 0.3
click GUIController/MenuPause/BtnMenu
run 0.5
click Canvas/Buttons/BtnGarage
run 1
expect text Canvas/Money "15000"
expect store Money 15000
KERB

test "$(sqlite3 "$save" "SELECT value FROM settings WHERE key='money'")" = 0
test "$(sqlite3 "$save" "SELECT value FROM settings WHERE key='Money'")" = 15000
echo "persistence: passed"
