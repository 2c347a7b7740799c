#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the application needs.
# Safe to run again: packages already present are left as they are.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build git python3
    qt6-base-dev qt6-declarative-dev qt6-websockets-dev qt6-charts-dev qt6-5compat-dev
    libgl-dev libvulkan-dev
    qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
    qml6-module-qtquick-shapes qml6-module-qtquick-dialogs qml6-module-qtquick-window
    qml6-module-qtquick-templates qml6-module-qtqml qml6-module-qtqml-models
    qml6-module-qtqml-workerscript qml6-module-qtcharts qml6-module-qt-labs-folderlistmodel
    qml6-module-qt5compat-graphicaleffects
    xvfb xauth fonts-dejavu-core xdotool
    fonts-urw-base35
    iputils-ping iproute2
    clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# Another installation (a second set-up, or on a fresh machine the system's own update job in its first minutes)
# may hold the package manager's locks: they are waited for, up to ten minutes each. apt-get waits for dpkg's lock
# itself and says so ("Waiting for cache lock: ..."), but not for the package lists' lock that its update takes
# (apt 2.6): the update is tried again while its error names that lock.
WAIT=600
eval "$(apt-config shell LISTS Dir::State::Lists/d)"
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
for ((waited = 0; ; waited += 2)); do
    if $SUDO apt-get update -q 2>"$errors"; then break; fi
    if [ "$waited" -ge "$WAIT" ] || ! grep -qF "${LISTS}lock" "$errors"; then
        cat "$errors" >&2
        exit 1
    fi
    if [ "$waited" -eq 0 ]; then
        echo "install-deps.sh: waiting for the package lists' lock ${LISTS}lock, which another installation" \
             "holds (up to 10 minutes)"
    fi
    sleep 2
done
cat "$errors" >&2
$SUDO apt-get -o DPkg::Lock::Timeout="$WAIT" install -y -q --no-install-recommends "${missing[@]}"
