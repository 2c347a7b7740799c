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
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
