#!/usr/bin/env bash
# End-to-end checks of the campaign: levels advance by the configured rule, the wallet grows by exactly
# the rewards, the same seed plays the same levels, the next start goes on where the last stopped, and a
# stop in the middle of a level leaves the wallet and the level in step.
set -euo pipefail
drillrun="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
play() { "$drillrun" --campaign --headless --log-level off --data-dir "$@"; }

play "$dir/a" --autoplay 6 --seed 3 > "$dir/a.out" || fail "the campaign exited $?"
play "$dir/b" --autoplay 6 --seed 3 > "$dir/b.out" || fail "the second campaign exited $?"
cmp -s "$dir/a.out" "$dir/b.out" || fail "the same seed played different levels"
[[ $(grep -c '^level ' "$dir/a.out") -eq 6 ]] || fail "not one line per level: $(cat "$dir/a.out")"

# Each won level's depth reaches the metres achievement (a failed attempt adds what it drilled: more), and
# the scripted player's presses of the drill button are counted.
quests=$(tr -d ' \n' < "$dir/b/Saves/AchievementsData.sav")
metres=$(sed -n 's/.*"103":{[^}]*"Value":\([0-9]*\),.*/\1/p' <<< "$quests")
(( ${metres:-0} >= 120 + 180 + 240 + 300 + 240 + 300 )) || fail "metres drilled over six levels: ${metres:-none}"
grep -q '"104":{[^}]*"Value":[1-9]' <<< "$quests" || fail "no drill head switch counted: $quests"

# The level list plays in order, then loops over the levels not excluded (the first is).
ids=$(sed -n 's/^level [0-9]*: \([a-z_]*\),.*/\1/p' "$dir/a.out" | tr '\n' ' ')
[[ "$ids" == "topsoil clay_pits basalt_shelf deep_vein basalt_shelf deep_vein " ]] || fail "levels played: $ids"
paid=$(sed -n 's/.*paid \([0-9]*\) coins.*/\1/p' "$dir/a.out" | awk '{s += $1} END {print s + 0}')
coins=$(sed -n 's/.*"coins": \([0-9.]*\).*/\1/p' "$dir/a/Saves/UserInventory.sav")
[[ "${coins%.0}" == "$paid" ]] || fail "wallet $coins after rewards summing to $paid"
grep -q '"current_level": 6,' "$dir/a/Saves/LevelProgressData.sav" || fail "the progress did not reach level 7"

# The next start goes on from level 7.
play "$dir/a" --autoplay 1 --seed 4 > "$dir/next.out" || fail "the next start exited $?"
grep -q '^level 7: ' "$dir/next.out" || fail "the next start did not go on: $(cat "$dir/next.out")"
# The quests count every win and keep the count over the restart.
tr -d ' \n' < "$dir/a/Saves/AchievementsData.sav" | grep -q '"100":{[^}]*"Value":7,' ||
    fail "the won-levels achievement did not count 7 wins over two starts"

# Stopped in the middle of a level: the saves agree (level 2 reached, its reward not yet paid).
play "$dir/c" --autoplay 3 --seed 3 --frames 2600 > "$dir/c.out" || fail "the stopped campaign exited $?"
levels=$(grep -c '^level ' "$dir/c.out" || true)
paid=$(sed -n 's/.*paid \([0-9]*\) coins.*/\1/p' "$dir/c.out" | awk '{s += $1} END {print s + 0}')
coins=$(sed -n 's/.*"coins": \([0-9.]*\).*/\1/p' "$dir/c/Saves/UserInventory.sav")
grep -q "\"current_level\": $levels," "$dir/c/Saves/LevelProgressData.sav" || fail "level and $levels paid levels disagree"
[[ "${coins%.0}" == "${paid:-0}" ]] || fail "wallet $coins after $levels levels paying ${paid:-0}"

# No ad network here: the victory window pays the plain reward, and the deepest level, out of time once,
# offers only the restart; played again, it pays its plain reward.
"$drillrun" --campaign --headless --log-level info --data-dir "$dir/d" --autoplay 4 --seed 3 > "$dir/d.out" 2>&1 ||
    fail "the campaign with its end windows exited $?"
grep -q '^level 2: clay_pits, 3 stages, paid 35 coins' "$dir/d.out" || fail "level 2: $(grep '^level' "$dir/d.out")"
[[ $(grep -c 'time is up on level 4' "$dir/d.out") -eq 1 ]] || fail "level 4 did not fail exactly once"
grep -q '^level 4: deep_vein, 4 stages, paid 80 coins' "$dir/d.out" || fail "the restarted level did not pay"

# The main screen holds the run until Play: left alone, no run starts and nothing is paid.
"$drillrun" --campaign --headless --log-level info --data-dir "$dir/e" --frames 300 > "$dir/e.out" 2>&1 ||
    fail "the idle campaign exited $?"
! grep -q 'RunState' "$dir/e.out" || fail "a run started without Play"
# A remote minimal version above the build's shows the update prompt over it; closed, the levels play.
mkdir -p "$dir/f" && echo '{"minimal_app_version": "99.0"}' > "$dir/f/RemoteConfig.json"
"$drillrun" --campaign --headless --log-level info --data-dir "$dir/f" --autoplay 1 --seed 3 > "$dir/f.out" 2>&1 ||
    fail "the campaign with the update prompt exited $?"
grep -q 'the update prompt shows' "$dir/f.out" || fail "no update prompt for a minimum of 99.0"
grep -q 'Autoplay: the update prompt is closed' "$dir/f.out" || fail "the scripted player did not close the prompt"
grep -q '^level 1: ' "$dir/f.out" || fail "no level played after the prompt: $(grep -v State "$dir/f.out" | tail -5)"
! grep -q 'the update prompt shows' "$dir/e.out" || fail "an update prompt without a remote minimum above the build"
