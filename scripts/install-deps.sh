#!/usr/bin/env bash
# Installs the Debian packages the project needs: "run" what building and running the application and the programs
# of tools/ need, "test" (the default) that and what the tests and the checks of tools/ need besides.
# Safe to run again: packages already present are left as they are.
set -euo pipefail

USE=${1:-test}
if [ $# -gt 1 ] || ! [[ $USE =~ ^(run|test)$ ]]; then
    echo "install-deps.sh: installs what \"run\" or \"test\" (the default) needs, not \"$*\"" >&2
    exit 2
fi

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

# Building and running: the compilers and Qt's headers, the QML modules the panels load, Xvfb for a machine without
# a display (scripts/on-virtual-screen.sh), the fonts the window and the panels are drawn in (Nimbus Sans has
# Helvetica's widths), ping for the probes of a device's address, python3 for the design writers of tools/.
PACKAGES=(
    build-essential cmake ninja-build python3
    qt6-base-dev qt6-declarative-dev qt6-websockets-dev qt6-charts-dev qt6-5compat-dev
    libgl-dev libvulkan-dev libxcb1-dev
    qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
    qml6-module-qtquick-shapes qml6-module-qtquick-dialogs qml6-module-qtquick-window
    qml6-module-qtquick-templates qml6-module-qtqml qml6-module-qtqml-models
    qml6-module-qtqml-workerscript qml6-module-qtcharts qml6-module-qt-labs-folderlistmodel
    qml6-module-qt5compat-graphicaleffects
    xvfb fonts-dejavu-core fonts-urw-base35
    iputils-ping
)
# Testing besides: the keys and clicks of the keyboard's tests and tools/try_send.sh, the window managers they run
# under (xfwm4 with xfconf, where it keeps its settings, and dbus-daemon for the session bus the test gives it; with or
# without dbus-x11, which the test has no use for), xauth for xvfb-run (tools/try_send.sh), ip for the connection
# tests' network namespaces, clang and its sanitizer and fuzzer libraries, and llvm-profdata and llvm-cov for
# fuzz/coverage.sh (clang only recommends them).
if [ "$USE" = test ]; then
    PACKAGES+=(
        xdotool openbox fluxbox icewm xfwm4 xfconf dbus-daemon xauth
        iproute2
        clang libclang-rt-14-dev llvm-14
    )
fi

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi
# apt speaks English to the script, which reads its errors, whatever language the user's are (LANGUAGE is
# ignored only in the C locale). The variables are given by env after sudo, which would drop them from the
# environment it was given.
APT=(env LC_ALL=C DEBIAN_FRONTEND=noninteractive apt-get)
if [ "$(id -u)" -ne 0 ]; then APT=(sudo "${APT[@]}"); fi
# Another installation (a second set-up, or on a fresh machine the system's own update job in its first minutes)
# may hold the package manager's locks: the package lists' lock, which apt 2.6's update never waits for, and dpkg's,
# which apt is asked not to wait for (its own waiting line is not said every time). The script waits for each up to
# LIMIT seconds, saying so once, then gives up with a line that names the lock. The time is read from the clock: under
# load one try of apt alone takes seconds, and counting the pauses between tries would let the wait run to several
# times its limit.
eval "$(apt-config shell LISTS Dir::State::Lists/d STATUS Dir::State::status/f)"
ADMIN=$(dirname "$STATUS")/ # dpkg's folder, where its locks lie
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
# Milliseconds since the epoch.
now() { echo $(($(date +%s%N) / 1000000)); }
# Runs apt-get with the arguments after the first two until no error of its says that the lock named by the first
# (held at paths that start with the second) is held, or the limit has passed since the first try. apt's errors are
# shown once it has ended: those of a try that was only refused the lock would repeat every two seconds.
aptWaitingFor() {
    local lock=$1 path=$2 started waited pause said=""
    shift 2
    started=$(now)
    while ! "${APT[@]}" "$@" 2>"$errors"; do
        waited=$(($(now) - started))
        if ! grep -qF "Could not get lock $path" "$errors"; then
            cat "$errors" >&2
            exit 1
        fi
        if ((waited >= LIMIT * 1000)); then
            cat "$errors" >&2
            echo "install-deps.sh: gave up waiting for $lock after $((waited / 1000)) seconds (the limit," \
                 "VLR_LOCK_WAIT_SECONDS, is $LIMIT): another installation still holds it" >&2
            exit 1
        fi
        if [ -z "$said" ]; then
            echo "install-deps.sh: waiting for $lock, which another installation holds, up to $LIMIT seconds"
            said=1
        fi
        # Two seconds between tries, the last one at the limit.
        pause=$((LIMIT * 1000 - waited < 2000 ? LIMIT * 1000 - waited : 2000))
        sleep "$((pause / 1000)).$(printf %03d $((pause % 1000)))"
    done
    cat "$errors" >&2
}
aptWaitingFor "the package lists' lock ${LISTS}lock" "${LISTS}lock" update -q
aptWaitingFor "dpkg's lock in $ADMIN" "$ADMIN" -o DPkg::Lock::Timeout=0 install -y -q --no-install-recommends \
    "${missing[@]}"
