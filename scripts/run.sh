#!/usr/bin/env bash
# Sets up, builds (Release) and runs the game. Extra arguments go to drillrun (see drillrun --help).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh release
cmake --build --preset release --target drillrun
exec build/release/bin/drillrun "$@"
