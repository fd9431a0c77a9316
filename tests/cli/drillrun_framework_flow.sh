#!/usr/bin/env bash
# End-to-end: five campaign levels by the scripted player against the stand-in servers on loopback. The log
# and the stand-ins show the consent check, an interstitial between levels, a rewarded multiplier taken on a
# victory, a failed level continued after a rewarded ad, and a wallet equal to the sum of the rewards paid.
# Then crashes: a SIGKILL right after a victory's payment (before the next level) and one at a random
# moment; each next start goes on without paying a reward again or losing one.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/standins_env.sh" "$@"

assets_on_free_port
echo '{"ad_interstitial_mintime": 0, "ad_inter_timeout": 0, "ad_inter_enabled": true}' > "$dir/on.json"
start_standins "$dir/on.json" --events-log "$dir/events.log"

play() { timeout 120 "$drillrun" --campaign --headless --assets "$dir/assets" --data-dir "$@"; }
paid_in() { sed -n 's/^level .*paid \([0-9]*\) coins.*/\1/p' "$1" | awk '{s += $1} END {print s + 0}'; }
wallet() { sed -n 's/.*"coins": \([0-9.]*\).*/\1/p' "$1/Saves/UserInventory.sav" | sed 's/\.0$//'; }
progress() { sed -n "s/.*\"$2\": \([a-z0-9]*\),.*/\1/p" "$1/Saves/LevelProgressData.sav"; }

play "$dir/a" --autoplay 5 --seed 9 > "$dir/a.out" 2>&1 || fail "the campaign exited $?: $(tail -5 "$dir/a.out")"
[[ $(grep -c '^level ' "$dir/a.out") -eq 5 ]] || fail "not five levels: $(grep '^level' "$dir/a.out")"

# The consent check answered (no dialog for this zone), so ads and analytics were allowed.
grep -q "Consent check http://127.0.0.1:$port/consent: answered, dialog none" "$dir/a.out" ||
    fail "no consent check in the log: $(grep -i consent "$dir/a.out")"
# An interstitial between two levels, never before the first is paid.
awk '/^level 1:/ {one = 1} /Inter result : True/ && one && !five {inter = 1} /^level 5:/ {five = 1}
     END {exit !(inter && five)}' "$dir/a.out" || fail "no interstitial between levels: $(grep -i inter "$dir/a.out")"
# The scripted player claims the multiplied reward on every other level: level 2 pays 35 x 3.
grep -q '^level 2: clay_pits, 3 stages, paid 105 coins' "$dir/a.out" ||
    fail "no multiplied reward: $(grep '^level' "$dir/a.out")"
# Level 4 runs out of time once, is continued after a rewarded ad and then won.
[[ $(grep -c 'time is up on level 4' "$dir/a.out") -eq 1 ]] || fail "level 4 did not fail exactly once"
grep -q '^level 4: deep_vein, 4 stages, paid' "$dir/a.out" || fail "the continued level was not won"
[[ "$(wallet "$dir/a")" == "$(paid_in "$dir/a.out")" ]] ||
    fail "wallet $(wallet "$dir/a") after rewards summing to $(paid_in "$dir/a.out")"
# What each level paid in this session, for the crash checks below (the same seed plays the same).
mapfile -t amounts < <(sed -n 's/^level .*paid \([0-9]*\) coins.*/\1/p' "$dir/a.out")
prefix() { local s=0 i; for ((i = 0; i < $1; i++)); do s=$((s + amounts[i])); done; echo "$s"; }

# Killed right after level 2's payment and save: both are on disk, and the next start goes on at level 3.
set +e
play "$dir/k" --autoplay 5 --seed 9 --kill-after-pay 2 > "$dir/k.out" 2>&1
status=$?
set -e
[[ $status -eq 137 ]] || fail "--kill-after-pay did not die by SIGKILL (exit $status)"
[[ "$(progress "$dir/k" current_level)" == 2 && "$(progress "$dir/k" last_level_completed)" == false ]] ||
    fail "the progress after the kill: $(cat "$dir/k/Saves/LevelProgressData.sav")"
[[ "$(wallet "$dir/k")" == "$(prefix 2)" ]] || fail "wallet $(wallet "$dir/k") after the kill, $(prefix 2) paid"
play "$dir/k" --autoplay 2 --seed 9 > "$dir/k2.out" 2>&1 || fail "the start after the kill exited $?"
[[ "$(grep '^level ' "$dir/k2.out" | head -1 | cut -d: -f1)" == "level 3" ]] ||
    fail "the start after the kill did not go on at level 3: $(grep '^level' "$dir/k2.out")"
[[ "$(wallet "$dir/k")" == "$(($(prefix 2) + $(paid_in "$dir/k2.out")))" ]] ||
    fail "wallet $(wallet "$dir/k") after the kill and $(paid_in "$dir/k2.out") more paid: a reward was paid twice"

# Killed at a random moment after the first level: the saves agree, the next start pays a reward the kill
# left pending (the victory window open) once, at the plain amount, and then goes on without paying again.
# (More levels than it can play before the kill, however loaded the machine.)
"$drillrun" --campaign --headless --assets "$dir/assets" --data-dir "$dir/r" --autoplay 40 --seed 9 > "$dir/r.out" 2>&1 &
game=$!
for _ in $(seq 600); do grep -q '^level 1:' "$dir/r.out" 2>/dev/null && break; sleep 0.02; done
sleep "0.$((RANDOM % 25))"
kill -9 "$game" 2>/dev/null || fail "the campaign ended before the kill"
wait "$game" 2>/dev/null || true
# A save the kill interrupted is finished by the next start's first step (its journal is the commit), so
# the files are read after a start that plays no frame.
play "$dir/r" --frames 0 > "$dir/r1.out" 2>&1 || fail "a start after the random kill exited $?"
levels=$(progress "$dir/r" current_level)
[[ "$(progress "$dir/r" last_level_completed)" == false ]] || fail "a pending reward was left pending by a start"
# Level N's plain reward, by its id in the first session and the level list.
plain() {
    local id
    id=$(sed -n "s/^level $1: \([a-z_]*\),.*/\1/p" "$dir/a.out")
    grep -A1 "\"$id\"" "$dir/assets/campaign/CampaignLevels.json" | sed -n 's/.*"Count": \([0-9]*\).*/\1/p'
}
kept=$(wallet "$dir/r")
# What the first session paid is known for its five levels (a slow machine may get further before the kill).
if ((levels <= 5)); then
    [[ "$kept" == "$(prefix "$levels")" || "$kept" == "$(($(prefix $((levels - 1))) + $(plain "$levels")))" ]] ||
        fail "wallet $kept after a kill and a start at level $((levels + 1)): paid before it $(prefix "$levels")"
fi
play "$dir/r" --autoplay 1 --seed 9 > "$dir/r2.out" 2>&1 || fail "the start after the random kill exited $?"
[[ "$(grep '^level ' "$dir/r2.out" | head -1 | cut -d: -f1)" == "level $((levels + 1))" ]] ||
    fail "after a kill at level $((levels + 1)) the next start played $(grep '^level' "$dir/r2.out")"
[[ "$(wallet "$dir/r")" == "$((kept + $(paid_in "$dir/r2.out")))" ]] ||
    fail "wallet $(wallet "$dir/r") after the random kill: $kept + $(paid_in "$dir/r2.out") paid"

# The stand-ins' side: every service was asked, and the collector received the level flow's events,
# the continue among them (the later starts send what an earlier one still had queued).
kill -TERM "$pid"
wait "$pid" 2>/dev/null || true
pid=""
grep -Eq 'requests: consent [1-9][0-9]*, geolocation [0-9]+, remote configuration [1-9][0-9]*, probe [1-9]' \
    "$dir/standins.log" || fail "the stand-ins were not asked: $(tail -1 "$dir/standins.log")"
for event in game_complete_level ad_interstitial_show ad_rewarded_show game_fail_level game_revive_level; do
    grep -q "	$event\$" "$dir/events.log" || fail "the collector never received $event"
done
echo ok
