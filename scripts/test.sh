#!/usr/bin/env bash
# Sets up, builds (Debug with AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test, then
# builds the fuzz targets with clang and runs each for a fixed time (scripts/fuzz.sh; DRILL_FUZZ_SECONDS).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh debug
cmake --build --preset debug
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --preset debug -j "$(nproc)" "$@"
scripts/fuzz.sh
