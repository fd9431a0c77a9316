#!/usr/bin/env bash
# Usage: gallery_smoke.sh <gallery>
set -euo pipefail
gallery="$1"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

run() { "$gallery" --headless --log-level error "$@"; }

a=$(run --scene movement --autoplay --seed 11 --frames 1500)
b=$(run --scene movement --autoplay --seed 11 --frames 1500)
c=$(run --scene movement --autoplay --seed 12 --frames 1500)
echo "$a"
[[ "$a" == "$b" ]] || fail "same seed, different runs: $a / $b"
[[ "$a" != "$c" ]] || fail "another seed gave the same run: $c"
for line in "$a" "$c"; do
    [[ "$line" == *"walls held"* ]] || fail "the body crossed a wall: $line"
done
# The body really went somewhere.
[[ "$a" != *"farthest |x| 0.000 |z| 0.000"* ]] || fail "the body never moved: $a"

p=$(run --scene paths --autoplay --seed 5 --frames 900 --screenshot "$out/paths.png")
echo "$p"
[[ "$p" =~ ([1-9][0-9]*)\ drags ]] || fail "no control point was dragged: $p"
[[ -s "$out/paths.png" ]] || fail "no paths screenshot"

e=$(run --scene eyes --autoplay --seed 5 --frames 1200)
echo "$e"
[[ "$e" =~ ([2-9]|[1-9][0-9]+)\ switches ]] || fail "the eyes never went from following to wandering and back: $e"

# Geometry: scripted drags fold the polygon (reported as not cut, never as a partial success) and move
# the hull's points; the hull is rebuilt round them.
g=$(run --scene geometry --autoplay --frames 600 --screenshot "$out/geometry.png")
echo "$g"
[[ "$g" =~ ([1-9][0-9]*)\ drags ]] || fail "no geometry point was dragged: $g"
[[ "$g" =~ \(([1-9][0-9]*)\ could\ not\ be\ cut\) ]] || fail "folding the polygon was never reported: $g"
[[ "$g" =~ hull\ of\ ([1-9][0-9]*)\ faces ]] || fail "no hull: $g"
[[ -s "$out/geometry.png" ]] || fail "no geometry screenshot"

# Shading: the scripted keys turn fog off, grading on, grayscale on (fading in) and the vignette off, and
# the picture changes with them.
run --scene shading --frames 30 --screenshot "$out/shading-plain.png" >/dev/null
s=$(run --scene shading --autoplay --frames 400 --screenshot "$out/shading-switched.png")
echo "$s"
[[ "$s" == *"4 switches, fog off, LUT on, grayscale on (1.00), vignette off"* ]] || fail "shading keys: $s"
[[ -s "$out/shading-plain.png" && -s "$out/shading-switched.png" ]] || fail "no shading screenshots"
! cmp -s "$out/shading-plain.png" "$out/shading-switched.png" || fail "switching every setting left the picture as it was"

# Batching: 2,000 objects draw one by one until the scripted B batches them into a few dozen patches.
n=$(run --scene batching --frames 10)
m=$(run --scene batching --autoplay --frames 100)
echo "$n"; echo "$m"
[[ "$n" == *"not batched, 2001 mesh renderers drawn"* ]] || fail "batching before: $n"
[[ "$m" =~ 1\ switches,\ batched,\ ([0-9]+)\ mesh ]] && (( BASH_REMATCH[1] < 100 )) || fail "batching after: $m"

set +e
"$gallery" --headless --scene nowhere --log-level off >/dev/null 2>&1
status=$?
set -e
[[ $status -eq 2 ]] || fail "an unknown scene exited $status, not 2"
echo ok
