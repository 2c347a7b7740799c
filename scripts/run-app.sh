#!/usr/bin/env bash
# Installs what building and running need and is missing (what only the tests need is left to run-tests.sh),
# builds the application and the programs in tools/ (simulators, screenshots) and starts the application (on a
# virtual screen of its own, through scripts/on-virtual-screen.sh, when there is no display). The options are
# given every time, so a build folder the test script configured before is set back to an application build.
# JOBS sets how many compilers run at once (default: one per core), as for run-tests.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
BUILD=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVLR_BUILD_TESTS=OFF -DVLR_BUILD_BENCH=OFF
cmake --build "$BUILD" --target VeltraneRemote vlr_tools --parallel "$JOBS"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$BUILD/code/VeltraneRemote"
else
    export VLR_VIRTUAL_SCREEN=$BUILD/tools/vlr_virtual_screen
    exec bash scripts/on-virtual-screen.sh "$BUILD/code/VeltraneRemote"
fi
