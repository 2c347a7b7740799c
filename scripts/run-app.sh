#!/usr/bin/env bash
# Installs what is missing, builds the application and starts it (under xvfb-run when there is no display).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVLR_BUILD_TESTS=OFF -DVLR_BUILD_BENCH=OFF
cmake --build "$BUILD" --target VeltraneRemote
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$BUILD/code/VeltraneRemote"
else
    exec xvfb-run -a "$BUILD/code/VeltraneRemote"
fi
