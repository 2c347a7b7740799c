#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through CTest (headless).
# VLR_SANITIZE=ON builds and runs the tests with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
SANITIZE=${VLR_SANITIZE:-OFF}
BUILD=${BUILD_DIR:-build}
if [ "$SANITIZE" = "ON" ]; then BUILD=${BUILD_DIR:-build-sanitize}; fi
JOBS=${JOBS:-$(nproc)}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVLR_SANITIZE="$SANITIZE"
cmake --build "$BUILD" --parallel "$JOBS"
export QT_QPA_PLATFORM=offscreen
cd "$BUILD"
ctest --output-on-failure --parallel "$JOBS"
