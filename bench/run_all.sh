#!/bin/bash
# Runs every benchmark from a build folder and prints their figures, each beside its goal. Builds nothing:
# build first (cmake --build <folder>). Takes about six minutes; no program runs longer than its limit.
#
#   bench/run_all.sh [build folder]        (default: build)
set -u

build=${1:-build}
programs=(bench_open bench_roundtrip bench_idle bench_tcp bench_reopen)
for program in "${programs[@]}" bench_keyburst; do
    if [ ! -x "$build/bench/$program" ]; then
        echo "run_all.sh: $build/bench/$program is missing; build the project first (cmake --build $build)" >&2
        exit 1
    fi
done

# Headless, as the tests run.
export QT_QPA_PLATFORM=offscreen
export QT_QUICK_BACKEND=software
export QT_LOGGING_RULES="qt.qpa.*=false"

# Lines Qt writes on every start of a headless program and that say nothing about the figures.
quiet() {
    grep -v -e "XDG_RUNTIME_DIR not set" -e "does not support propagateSizeHints" >&2
}

status=0
start=$SECONDS
for program in "${programs[@]}"; do
    echo
    # A benchmark stops by itself; the limit only guards against a machine that hangs.
    timeout 300 "$build/bench/$program" 2> >(quiet) || status=1
done
# bench_keyburst's keys come through an X server, on a virtual screen of its own.
echo
VLR_VIRTUAL_SCREEN=$build/tools/vlr_virtual_screen QT_QPA_PLATFORM=xcb timeout 300 \
    bash "$(dirname "$0")/../scripts/on-virtual-screen.sh" "$build/bench/bench_keyburst" 2> >(quiet) || status=1
wait
echo
echo "run_all.sh: all benchmarks in $((SECONDS - start)) s"
exit $status
