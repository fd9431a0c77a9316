#!/usr/bin/env bash
# End-to-end checks of the campaign's shop: coins earned in levels buy a drill head (wallet down by its
# price, the head owned and equipped, the next run shows it), a paint dearer than the wallet is refused
# with a reason and changes nothing, the next start restores what was equipped, and a reward item is
# unlocked by a rewarded ad from the stand-ins.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/standins_env.sh" "$@"
play() { "$drillrun" --campaign --headless --data-dir "$dir/data" "$@"; }

play --log-level off --autoplay 4 --seed 3 > "$dir/levels.out" || fail "the campaign exited $?"
coins=$(sed -n 's/.*"coins": \([0-9.]*\).*/\1/p' "$dir/data/Saves/UserInventory.sav")
coins=${coins%.0}
(( coins >= 120 && coins < 400 )) || fail "four levels paid $coins coins; the checks below need 120 to 399"

play --log-level info --frames 400 \
    --shop-script "open,buy:head_machine,section:rig,buy:rig_black,close" > "$dir/shop.out" 2>&1 ||
    fail "the shop session exited $?"
line() { grep "Shop script: $1 ->" "$dir/shop.out" || fail "no line for $1: $(grep 'Shop' "$dir/shop.out")"; }
line "buy:head_machine" | grep -q "unlocked; Coins $((coins - 120)) .*heads head_machine" ||
    fail "buying the head: $(line buy:head_machine)"
line "buy:rig_black" | grep -q "refused: Not enough coins: costs 400, wallet has $((coins - 120)); Coins $((coins - 120)) .*rig default_item" ||
    fail "the dear paint: $(line buy:rig_black)"
grep -q "Rig look: head MachineDrill" "$dir/shop.out" || fail "closing the shop did not put the head on the rig"
grep -q '"head_machine"' "$dir/data/Saves/UserInventory.sav" || fail "the head is not in the saved inventory"
grep -q '"rig_black"' "$dir/data/Saves/UserInventory.sav" && fail "the refused paint is in the inventory"
grep -q '"heads": "head_machine"' "$dir/data/Saves/UserData.sav" || fail "the head is not saved as equipped"

# The next start: restored, and the run shows the bought head.
play --log-level info --frames 200 --shop-script "open" > "$dir/next.out" 2>&1 || fail "the next start exited $?"
grep -q "Shop script: open -> open; Coins $((coins - 120)) .*heads head_machine" "$dir/next.out" ||
    fail "not restored: $(grep 'Shop script' "$dir/next.out")"
grep -q "Rig look: head MachineDrill" "$dir/next.out" || fail "the run does not show the head: $(grep 'Rig look' "$dir/next.out")"
# A reward item: the rewarded ad plays from the mediation stand-in, then the head is owned and equipped.
assets_on_free_port
echo '{"ad_rewarded_enabled": true}' > "$dir/on.json"
start_standins "$dir/on.json"
"$drillrun" --campaign --headless --log-level info --assets "$dir/assets" --data-dir "$dir/ads" --frames 1500 \
    --shop-script "wait:180,open,buy:head_custom,wait:600,close" > "$dir/ads.out" 2>&1 || fail "the ad session exited $?"
grep -q "Shop script: close -> closed; Coins 0 .*heads head_custom" "$dir/ads.out" ||
    fail "the rewarded unlock: $(grep -i 'shop\|reward' "$dir/ads.out")"
grep -q "Rig look: head CustomDrill" "$dir/ads.out" || fail "the rewarded head is not on the rig"
grep -q '"head_custom"' "$dir/ads/Saves/UserInventory.sav" || fail "the rewarded head is not saved"
grep -q '"reward"' "$dir/ads/Saves/UserInventory.sav" && fail "a \"reward\" currency appeared in the inventory"
exit 0
