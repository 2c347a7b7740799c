#!/usr/bin/env bash
# Installs what is missing, builds the application and the programs in tools/ (simulators, screenshots) and
# starts the application (on a virtual screen, Xvfb, when there is no display). The options are given every time,
# so a build folder the test script configured before is set back to an application build. JOBS sets how many
# compilers run at once (default: one per core), as for run-tests.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVLR_BUILD_TESTS=OFF -DVLR_BUILD_BENCH=OFF
cmake --build "$BUILD" --target VeltraneRemote vlr_tools --parallel "$JOBS"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$BUILD/code/VeltraneRemote"
else
    # A virtual screen in a session of its own (xvfb-run's would end at the terminal's Ctrl-C, and the program with
    # it, at once): Ctrl-C then reaches the program alone, which ends as "Exit" does, and the screen goes after it.
    number=99
    while [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; do number=$((number + 1)); done
    auth=$(mktemp)
    xauth -f "$auth" add ":$number" . "$(mcookie)"
    setsid Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp -auth "$auth" >/dev/null 2>&1 &
    screen=$!
    trap 'kill "$screen" 2>/dev/null; rm -f "$auth"' EXIT
    for _ in $(seq 100); do
        [ -S "/tmp/.X11-unix/X$number" ] && break
        sleep 0.1
    done
    DISPLAY=":$number" XAUTHORITY="$auth" "$BUILD/code/VeltraneRemote"
fi
