#!/usr/bin/env bash
# on-virtual-screen.sh PROGRAM [ARGUMENTS...]: runs PROGRAM on a virtual screen (Xvfb) of its own and ends as the
# program ended (its exit status, or by its signal). Ctrl-C in the terminal, a closed terminal, and SIGTERM, SIGHUP or
# SIGINT sent to this script, reach the program once each, which ends as File > Exit does (a second one stops it at
# once); what the program left running, then the screen, go after the program. One that comes before the program
# has started ends the script there, by that signal. Signals its caller left ignored stay ignored.
# The script becomes the project's program vlr_virtual_screen (tools/vlr_virtual_screen.cpp, which says what each
# signal does): VLR_VIRTUAL_SCREEN names it, else it is the build folder's (BUILD_DIR, by default build/ beside
# scripts/). Without it the script says how to build it and ends with 2, as for a call without a program.
# Builtins only up to the handover: the script starts no command of its own.
set -euo pipefail
if [ $# -eq 0 ]; then
    echo "usage: on-virtual-screen.sh PROGRAM [ARGUMENTS...]" >&2
    exit 2
fi
if [ -z "${VLR_VIRTUAL_SCREEN:-}" ]; then
    case $0 in
    */*) root=${0%/*}/.. ;;
    *) root=.. ;;
    esac
    build=${BUILD_DIR:-build}
    [[ $build == /* ]] || build=$root/$build
    VLR_VIRTUAL_SCREEN=$build/tools/vlr_virtual_screen
fi
if [ ! -x "$VLR_VIRTUAL_SCREEN" ]; then
    echo "on-virtual-screen.sh: no $VLR_VIRTUAL_SCREEN: build it with" \
        "\"cmake --build ${BUILD_DIR:-build} --target vlr_virtual_screen\" (scripts/run-app.sh does)" >&2
    exit 2
fi
exec "$VLR_VIRTUAL_SCREEN" "$@"
