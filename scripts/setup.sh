#!/usr/bin/env bash
# Installs the Debian packages the project needs (only those missing), then configures a build preset.
# Usage: scripts/setup.sh [debug|release]
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
    g++ cmake ninja-build pkg-config git
    nlohmann-json3-dev libspdlog-dev libcli11-dev libstb-dev
    libcurl4-openssl-dev libcpp-httplib-dev libssl-dev openssl
    libgtest-dev libgmock-dev libbenchmark-dev libqhull-dev
    libsdl2-dev libepoxy-dev libgl-dev libegl-dev libgles-dev libgl1-mesa-dri libegl-mesa0
    libbullet-dev libimgui-dev
    rapidjson-dev
    fonts-dejavu-core xvfb xauth
    clang libclang-rt-14-dev
)

missing=()
for pkg in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$pkg")
    fi
done

if ((${#missing[@]})); then
    echo "setup: installing ${missing[*]}"
    SUDO=""
    if [[ $(id -u) -ne 0 ]]; then
        SUDO="sudo"
    fi
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

preset="${1:-debug}"
cmake --preset "$preset" >/dev/null
if [[ "$preset" != fuzz ]]; then
    ln -sf "build/$preset/compile_commands.json" compile_commands.json
fi
