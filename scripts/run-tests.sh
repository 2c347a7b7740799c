#!/usr/bin/env bash
# Installs what is missing for running and testing, builds everything and runs every test through CTest (headless).
# VLR_SANITIZE=ON builds and runs the tests with AddressSanitizer and UndefinedBehaviorSanitizer.
# VLR_FUZZ=ON builds the same with clang and the fuzzer's coverage, and runs every fuzz target as a test too
# (over its seeds and regression inputs, then VLR_FUZZ_SECONDS of fresh fuzzing, 30 by default).
# The tests and benchmarks are switched on every time, whatever the build folder held before (run-app.sh turns
# them off in the same folder), and a run that finds no test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
SANITIZE=${VLR_SANITIZE:-OFF}
BUILD=${BUILD_DIR:-build}
FUZZ=${VLR_FUZZ:-OFF}
EXTRA=()
if [ "$SANITIZE" = "ON" ]; then BUILD=${BUILD_DIR:-build-sanitize}; fi
if [ "$FUZZ" = "ON" ]; then
    BUILD=${BUILD_DIR:-build-fuzz}
    EXTRA=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVLR_FUZZ=ON -DVLR_SANITIZE=OFF
           -DVLR_FUZZ_SECONDS="${VLR_FUZZ_SECONDS:-30}")
fi
JOBS=${JOBS:-$(nproc)}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVLR_BUILD_TESTS=ON -DVLR_BUILD_BENCH=ON \
      -DVLR_SANITIZE="$SANITIZE" "${EXTRA[@]}"
cmake --build "$BUILD" --parallel "$JOBS"
export QT_QPA_PLATFORM=offscreen
cd "$BUILD"
ctest --output-on-failure --no-tests=error --parallel "$JOBS"
