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

# A level completed with a pending reward: the next start pays it once and moves on one level.
cat > "$dir/data/Saves/LevelProgressData.sav" <<'JSON'
{
  "$type": "Core.LevelSystem.Saves.LevelProgressData, DrillRun",
  "current_level": 3,
  "current_level_id": "",
  "load_last_level": false,
  "last_level_completed": true,
  "last_level_reward_data": {
    "$type": "Core.LevelSystem.Saves.LevelRewardData, DrillRun",
    "ItemId": "coins",
    "Count": 50,
    "Multiplier": 1
  }
}
JSON
"$drillrun" --headless --frames 10 --data-dir "$dir/data" > "$dir/reward.log" 2>&1 || fail "start with a pending reward exited $?"
grep -q '"coins": 50.0' "$dir/data/Saves/UserInventory.sav" || fail "the pending reward was not paid"
grep -q '"last_level_completed": false' "$dir/data/Saves/LevelProgressData.sav" || fail "the reward is still pending"
grep -q '"current_level": 4' "$dir/data/Saves/LevelProgressData.sav" || fail "the level did not advance"
"$drillrun" --headless --frames 10 --data-dir "$dir/data" > "$dir/reward2.log" 2>&1 || fail "restart exited $?"
grep -q '"coins": 50.0' "$dir/data/Saves/UserInventory.sav" || fail "the reward was paid twice"

# Clear command-line messages, and a refusal, for numbers that are not numbers or are out of range.
expect_refused() {
    local message="$1"; shift
    if "$drillrun" "$@" > "$dir/cli.log" 2>&1; then fail "'$*' was accepted"; fi
    grep -qF -- "$message" "$dir/cli.log" || fail "'$*' said: $(cat "$dir/cli.log")"
}
expect_refused "--frames: 'abc' is not a whole number of frames" --headless --frames abc
expect_refused "--frames: '-3': the number of frames must be at least 0" --headless --frames -3
expect_refused "--autoplay: '0': the number of runs must be at least 1" --headless --autoplay 0
touch "$dir/afile"
"$drillrun" --headless --frames 5 --data-dir "$dir/afile" > "$dir/file.log" 2>&1 || fail "a file as data folder exited $?"
grep -qF "Data folder '$dir/afile' is a file, not a folder" "$dir/file.log" || fail "a file as data folder is not named as such"

# Headless without --frames runs until SIGINT or SIGTERM, which save every record and exit 0.
for sig in INT TERM; do
    rm -rf "$dir/sig"
    "$drillrun" --headless --data-dir "$dir/sig" > "$dir/sig.log" 2>&1 &
    pid=$!
    for _ in $(seq 100); do [[ -s "$dir/sig/Saves/UserData.sav" ]] && break; sleep 0.1; done
    kill -"$sig" "$pid"
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && { kill -KILL "$pid"; fail "SIG$sig did not stop the program"; }
    status=0; wait "$pid" || status=$?
    [[ $status == 0 ]] || fail "SIG$sig: exit status $status"
    grep -q "Stopping on SIG$sig: saving every record" "$dir/sig.log" || fail "SIG$sig: no stop line"
    grep -q '^generation [1-9]' "$dir/sig/Saves/.generation" || fail "SIG$sig: nothing was saved"
done

touch "$dir/plainfile"
"$drillrun" --headless --frames 10 --data-dir "$dir/plainfile/data" > "$dir/third.log" 2>&1 || fail "an unusable data folder made the program fail"
grep -q 'plainfile' "$dir/third.log" || fail "the unusable data folder is not named"
# Three scripted runs end to end: the states in order, one line per run, saves written.
"$drillrun" --headless --autoplay 3 --seed 7 --data-dir "$dir/auto" > "$dir/auto.log" 2>&1 || fail "autoplay exited $?"
states="$(grep -oE '\] (InitState|StartState|RunState|WinState)$' "$dir/auto.log" | sed 's/^\] //' | tr '\n' ' ')"
expected="InitState StartState RunState WinState StartState RunState WinState StartState RunState WinState "
[[ "$states" == "$expected" ]] || fail "states in the log: '$states'"
[[ "$(grep -c '^run [0-9]*: ' "$dir/auto.log")" == 3 ]] || fail "not one line per run"
[[ -s "$dir/auto/Saves/SettingsData.sav" ]] || fail "autoplay wrote no saves"

echo "drillrun smoke: 1 passed, 0 failed"

# A broken configuration asset of any module stops the start cleanly: a non-zero status below 128 and
# one message naming the file.
assets_src="$(dirname "$0")/../../assets"
for broken in CoreGameplayConfigs.json framework/LevelReward.json; do
    rm -rf "$dir/assets" && cp -r "$assets_src" "$dir/assets"
    printf '{"oops": ' > "$dir/assets/$broken"
    set +e
    "$drillrun" --headless --frames 10 --assets "$dir/assets" --data-dir "$dir/data" > "$dir/asset.log" 2>&1
    status=$?
    set -e
    ((status > 0 && status < 128)) || fail "a broken $broken exited $status"
    grep -q "Cannot start: $broken" "$dir/asset.log" || fail "the log does not name $broken"
done
