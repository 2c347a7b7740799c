#!/usr/bin/env bash
# on-virtual-screen.sh PROGRAM [ARGUMENTS...]: runs PROGRAM on a virtual screen (Xvfb) of its own and ends with
# its exit status. Ctrl-C in the terminal, and SIGTERM, SIGHUP or SIGINT sent to this script, reach the program
# once each, which ends as File > Exit does (a second one stops it at once); the screen goes after the program.
set -euo pipefail
if [ $# -eq 0 ]; then
    echo "usage: on-virtual-screen.sh PROGRAM [ARGUMENTS...]" >&2
    exit 2
fi
folder=$(mktemp -d)
screen=""
# Every road out (the program's end, a failure of the script's own, a signal before the program has started, the screen
# gone first or never started) passes here: the screen goes, then the folder (cookie, pipe, the screen's log). Nothing
# in here may stop it half-way: under set -e a failed command would end the trap there, leaving the folder for good and
# ending the script with that command's status. With no exit in here the script keeps the status it was ending with,
# also the signal it dies of. A screen that has ended is no longer a running job; its number is not signalled then,
# since it may already belong to another process.
leave() {
    set +e
    if [ -n "$screen" ]; then
        jobs -rp | grep -qx "$screen" && kill "$screen" 2>/dev/null
        wait "$screen" 2>/dev/null
    fi
    rm -rf "$folder"
}
trap leave EXIT

# One cookie for any display number (family "wild", no number), so that Xvfb may take the first free number
# itself: two scripts started together then never share one. The server takes every cookie of its file.
touch "$folder/cookie" # (xauth warns of a file it makes)
echo "ffff 0000  0000  0012 $(printf MIT-MAGIC-COOKIE-1 | od -An -tx1 | tr -d ' \n') 0010 $(mcookie)" |
    xauth -q -f "$folder/cookie" nmerge -
# Xvfb writes the number it took to the pipe once it accepts clients. In a session of its own, no signal sent to
# the terminal's process group or to this script reaches it (xvfb-run's screen ends at the terminal's Ctrl-C, and
# the program with it, at once).
mkfifo "$folder/display"
setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -auth "$folder/cookie" 3>"$folder/display" \
    >"$folder/screen.log" 2>&1 &
screen=$!
if ! read -r -t 30 number <"$folder/display"; then
    echo "on-virtual-screen.sh: Xvfb did not start:" >&2
    cat "$folder/screen.log" >&2
    exit 1
fi
echo "on-virtual-screen.sh: $1 runs on the virtual screen :$number" >&2

# The program in a process group of its own (job control for this one job; bash would otherwise start it with
# SIGINT ignored, and the program keeps an ignored signal ignored): the terminal's Ctrl-C reaches this script
# alone, which passes each signal on once, so that one Ctrl-C is not taken for two.
program=""
for signal in INT TERM HUP; do
    trap 'caught=1; [ -z "$program" ] || kill -s '"$signal"' "$program" 2>/dev/null || :' "$signal"
done
set -m
DISPLAY=":$number" XAUTHORITY="$folder/cookie" "$@" &
program=$!
set +m
# A signal that runs a trap ends the wait early, while the program may still run; bash keeps the status of a
# program that has ended for the next wait.
while caught=0 status=0; wait "$program" || status=$?; [ "$caught" = 1 ]; do :; done
exit "$status"
