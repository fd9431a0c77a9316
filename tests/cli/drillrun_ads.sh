#!/usr/bin/env bash
# End-to-end: the campaign shows an interstitial between levels by the remote rules and takes rewarded
# offers at its end windows, against the stand-in
# servers on loopback; the remote stand-in turning interstitials off stops them; offline, none shows; the
# stand-in stopped, the last activated values are used and start-up is not delayed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/standins_env.sh" "$@"

# One port for every restart of the stand-ins: the copied assets name it.
assets_on_free_port
play() { timeout 120 "$drillrun" --campaign --headless --assets "$dir/assets" --data-dir "$@"; }

echo '{"ad_interstitial_mintime": 0, "ad_inter_timeout": 0, "ad_inter_enabled": true}' > "$dir/on.json"
echo '{"ad_inter_enabled": false}' > "$dir/off.json"

start_standins "$dir/on.json"
play "$dir/a" --autoplay 3 > "$dir/a.out" 2>&1 || fail "the campaign exited $?"
grep -q "Inter result : True" "$dir/a.out" || fail "no interstitial between levels: $(grep -i inter "$dir/a.out")"

# The end windows' rewarded offers: the scripted player claims the multiplied reward on level 2 (35 x 3)
# and continues level 4 after its time ran out; the wallet is the sum of what was paid.
play "$dir/r" --autoplay 4 --seed 3 > "$dir/r.out" 2>&1 || fail "the campaign with rewarded offers exited $?"
grep -q '^level 2: clay_pits, 3 stages, paid 105 coins' "$dir/r.out" || fail "no multiplied reward: $(grep '^level' "$dir/r.out")"
[[ $(grep -c 'time is up on level 4' "$dir/r.out") -eq 1 ]] || fail "level 4 did not run out of time once"
grep -q '^level 4: deep_vein, 4 stages, paid 160 coins' "$dir/r.out" || fail "the continued level did not pay"
paid=$(sed -n 's/.*paid \([0-9]*\) coins.*/\1/p' "$dir/r.out" | awk '{s += $1} END {print s + 0}')
coins=$(sed -n 's/.*"coins": \([0-9.]*\).*/\1/p' "$dir/r/Saves/UserInventory.sav")
[[ "${coins%.0}" == "$paid" ]] || fail "wallet $coins after rewards summing to $paid"
# Every ad watched is a quest event: here each shown ad (one impression line each) plays to its end.
shown=$(grep -c '"adunit_format"' "$dir/r.out" || true)
watched=$(tr -d ' \n' < "$dir/r/Saves/AchievementsData.sav" | sed -n 's/.*"105":{[^}]*"Value":\([0-9]*\),.*/\1/p')
(( shown > 0 )) && [[ "${watched:-0}" -eq "$shown" ]] || fail "ads watched ${watched:-none} of $shown shown"
# Level 4 went on where its time ran out: each metre of the four levels is counted once.
metres=$(tr -d ' \n' < "$dir/r/Saves/AchievementsData.sav" | sed -n 's/.*"103":{[^}]*"Value":\([0-9]*\),.*/\1/p')
[[ "${metres:-0}" -eq $((120 + 180 + 240 + 300)) ]] || fail "metres drilled ${metres:-none}, not 840 over four levels"
[[ $(grep -c '^level ' "$dir/a.out") -eq 3 ]] || fail "the ads changed the levels played"
grep -q '"ad_inter_enabled": true' "$dir/a/RemoteConfig.json" 2>/dev/null ||
    grep -q '"ad_inter_enabled":true' "$dir/a/RemoteConfig.json" || fail "the activated values were not kept"

start_standins "$dir/off.json"
play "$dir/b" --autoplay 2 > "$dir/b.out" 2>&1 || fail "the campaign exited $?"
grep -q "Inter is unavailable" "$dir/b.out" || fail "interstitials turned off remotely still showed"
! grep -q "Inter result" "$dir/b.out" || fail "an interstitial showed although turned off"
# Whoever asks (the victory's or the main screen's placement), no interstitial impression at all.
! grep -q '"adunit_format":"Fullscreen"' "$dir/b.out" || fail "an interstitial was shown although turned off"

play "$dir/c" --autoplay 2 --offline > "$dir/c.out" 2>&1 || fail "the offline campaign exited $?"
! grep -q "Inter result" "$dir/c.out" || fail "an interstitial showed offline"
! grep -q '"adunit_format":"Fullscreen"' "$dir/c.out" || fail "an interstitial was shown offline"

# The network lost mid-campaign: the probe says so and no interstitial shows afterwards.
play "$dir/e" --autoplay 4 --offline-after 2 > "$dir/e.out" 2>&1 || fail "the campaign losing the network exited $?"
grep -q "Network status update. Has connection : True" "$dir/e.out" || fail "never online: $(grep -i network "$dir/e.out")"
grep -q "Network status update. Has connection : False" "$dir/e.out" || fail "the lost network was not seen"
! sed -n '/Has connection : False/,$p' "$dir/e.out" | grep -q "Inter result" || fail "an interstitial showed offline"

# The stand-in gone: the next start of "a" uses its activated values at once.
stop_standins
play "$dir/a" --autoplay 1 --frames 30 > "$dir/d.out" 2>&1 || fail "the campaign without stand-ins exited $?"
! grep -q "Remote configuration: value" "$dir/d.out" || fail "the stored values did not apply cleanly"
echo ok
