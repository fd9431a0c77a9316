#!/usr/bin/env bash
# Desktop start-up of the drillrun program: a display that cannot take a window (a stale DISPLAY) gives
# one clear message and the headless scripted run instead, which plays and saves as usual.
set -euo pipefail
drillrun="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# No X server answers on this display number. SDL's failed video start leaves a block in the D-Bus
# library, which it unloads, so a sanitized build checks everything but leaks here.
env -u WAYLAND_DISPLAY DISPLAY=:4711 ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$drillrun" --frames 600 --data-dir "$dir/data" > "$dir/stale.log" 2>&1 ||
    fail "a stale display made the program fail: $(tail -5 "$dir/stale.log")"
[[ $(grep -c "Cannot open the game window" "$dir/stale.log") == 1 ]] || fail "not one message: $(cat "$dir/stale.log")"
grep -q "headless with the scripted player instead" "$dir/stale.log" || fail "the fallback is not named"
grep -qE '\] RunState$' "$dir/stale.log" || fail "the scripted run did not start"
[[ -s "$dir/data/Saves/SettingsData.sav" ]] || fail "the fallback run saved nothing"
