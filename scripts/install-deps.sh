#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the application needs.
# Safe to run again: packages already present are left as they are.
set -euo pipefail

# How long another installation's lock is waited for, in whole seconds of the time that passes (the tries
# included): VLR_LOCK_WAIT_SECONDS, from 0 (not at all) to 86400 (a day), 600 (ten minutes) unless set or when
# empty. It is read in decimal, with as many leading zeros as it comes with ("010" is ten, "086400" a day).
LIMIT=${VLR_LOCK_WAIT_SECONDS:-600}
if ! [[ $LIMIT =~ ^0*([0-9]{1,5})$ ]] || ((10#${BASH_REMATCH[1]} > 86400)); then
    echo "install-deps.sh: VLR_LOCK_WAIT_SECONDS must be a whole number of seconds from 0 to 86400," \
         "not \"$LIMIT\"" >&2
    exit 2
fi
LIMIT=$((10#${BASH_REMATCH[1]})) # bash's arithmetic would take "010" for octal eight and refuse "09"

PACKAGES=(
    build-essential cmake ninja-build git python3
    qt6-base-dev qt6-declarative-dev qt6-websockets-dev qt6-charts-dev qt6-5compat-dev
    libgl-dev libvulkan-dev
    qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
    qml6-module-qtquick-shapes qml6-module-qtquick-dialogs qml6-module-qtquick-window
    qml6-module-qtquick-templates qml6-module-qtqml qml6-module-qtqml-models
    qml6-module-qtqml-workerscript qml6-module-qtcharts qml6-module-qt-labs-folderlistmodel
    qml6-module-qt5compat-graphicaleffects
    xvfb xauth fonts-dejavu-core xdotool openbox fluxbox libxcb1-dev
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
# may hold the package manager's locks: each is waited for up to LIMIT seconds, then the script gives up with a line
# that names the lock. apt-get waits for dpkg's locks itself (DPkg::Lock::Timeout) and says so ("Waiting for cache
# lock: ..."), but not for the package lists' lock that its update takes (apt 2.6): the update is tried again while
# its error says that lock is held. The time is read from the clock: under load one try of the update alone takes
# seconds, and counting the pauses between tries would let the wait run to several times its limit.
eval "$(apt-config shell LISTS Dir::State::Lists/d STATUS Dir::State::status/f)"
ADMIN=$(dirname "$STATUS")/ # dpkg's folder, where its locks lie
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
# Milliseconds since the epoch.
now() { echo $(($(date +%s%N) / 1000000)); }
started=$(now)
said=""
while ! $SUDO apt-get update -q 2>"$errors"; do
    waited=$(($(now) - started))
    if ! grep -qF "Could not get lock ${LISTS}lock" "$errors"; then
        cat "$errors" >&2
        exit 1
    fi
    if ((waited >= LIMIT * 1000)); then
        cat "$errors" >&2
        echo "install-deps.sh: gave up waiting for the package lists' lock ${LISTS}lock after $((waited / 1000))" \
             "seconds (the limit, VLR_LOCK_WAIT_SECONDS, is $LIMIT): another installation still holds it" >&2
        exit 1
    fi
    if [ -z "$said" ]; then
        echo "install-deps.sh: waiting for the package lists' lock ${LISTS}lock, which another installation" \
             "holds, up to $LIMIT seconds"
        said=1
    fi
    # Two seconds between tries, the last one at the limit.
    pause=$((LIMIT * 1000 - waited < 2000 ? LIMIT * 1000 - waited : 2000))
    sleep "$((pause / 1000)).$(printf %03d $((pause % 1000)))"
done
cat "$errors" >&2
# apt's errors go on to the terminal and into the file, where a lock it gave up on is told from other failures.
started=$(now)
if ! { $SUDO apt-get -o DPkg::Lock::Timeout="$LIMIT" install -y -q --no-install-recommends "${missing[@]}" \
           2>&1 >&3 | tee "$errors" >&2; } 3>&1; then
    if grep -qF "($ADMIN" "$errors" && grep -qF "is another process using it?" "$errors"; then
        echo "install-deps.sh: gave up waiting for dpkg's lock in $ADMIN after $((($(now) - started) / 1000))" \
             "seconds (the limit, VLR_LOCK_WAIT_SECONDS, is $LIMIT): another installation still holds it" >&2
    fi
    exit 1
fi
