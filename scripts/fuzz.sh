#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (fuzz preset: AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs each for a fixed time from its seed corpus under tests/fuzz/corpus. Bounded: DRILL_FUZZ_SECONDS
# per target (default 20); DRILL_FUZZ_SECONDS=0 skips. A failing input is kept in build/fuzz/findings.
# The mutations start from a fixed seed (DRILL_FUZZ_SEED, default 1), so a verdict can be replayed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${DRILL_FUZZ_SECONDS:-20}"
if [[ "$seconds" == 0 ]]; then
    echo "fuzz: skipped (DRILL_FUZZ_SECONDS=0)"
    exit 0
fi
scripts/setup.sh fuzz
cmake --build --preset fuzz
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

findings=build/fuzz/findings
rm -rf "$findings"
mkdir -p "$findings"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
while read -r name corpus; do
    [[ -n "$name" ]] || continue
    # New inputs go to a scratch folder: the seeds in the tree stay as they are.
    mkdir -p "$work/$name"
    if "build/fuzz/fuzz/$name" -seed="${DRILL_FUZZ_SEED:-1}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
        -print_final_stats=1 -artifact_prefix="$findings/$name-" "$work/$name" "$corpus" < /dev/null > "$work/$name.log" 2>&1; then
        passed=$((passed + 1))
        echo "fuzz $name: passed, $(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$work/$name.log" | grep -oE '[0-9]+$') runs in ${seconds} s"
    else
        failed=$((failed + 1))
        echo "fuzz $name: FAILED (input kept in $findings)"
        tail -n 60 "$work/$name.log"
    fi
done < build/fuzz/fuzz/targets.txt
echo "fuzz: $passed passed, $failed failed"
[[ "$failed" == 0 ]]
