#!/usr/bin/env bash
# End-to-end checks of the drillrun program: a headless start on an empty data folder writes every save
# file; a garbled save does not stop the next start, is kept aside and named in the log.
set -euo pipefail
drillrun="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$drillrun" --headless --frames 120 --data-dir "$dir/data" > "$dir/first.log" 2>&1 || fail "first start exited $?"
for record in SettingsData UserInventory UserData LevelProgressData; do
    [[ -s "$dir/data/Saves/$record.sav" ]] || fail "no $record.sav after the first start"
done
grep -q '"sound": true' "$dir/data/Saves/SettingsData.sav" || fail "SettingsData.sav lacks its defaults"

printf 'garbage{' > "$dir/data/Saves/UserData.sav"
"$drillrun" --headless --frames 120 --data-dir "$dir/data" > "$dir/second.log" 2>&1 || fail "start after a garbled save exited $?"
grep -q 'UserData.sav' "$dir/second.log" || fail "the log does not name the garbled file"
ls "$dir/data/Saves" | grep -q '^UserData.sav.corrupt-' || fail "the garbled copy was not kept"
grep -q '"Name"' "$dir/data/Saves/UserData.sav" || fail "UserData.sav was not restored"

touch "$dir/plainfile"
"$drillrun" --headless --frames 10 --data-dir "$dir/plainfile/data" > "$dir/third.log" 2>&1 || fail "an unusable data folder made the program fail"
grep -q 'plainfile' "$dir/third.log" || fail "the unusable data folder is not named"
echo "drillrun smoke: 1 passed, 0 failed"
