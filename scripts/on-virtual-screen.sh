#!/usr/bin/env bash
# on-virtual-screen.sh PROGRAM [ARGUMENTS...]: runs PROGRAM on a virtual screen (Xvfb) of its own and ends with
# its exit status. Ctrl-C in the terminal, and SIGTERM, SIGHUP or SIGINT sent to this script, reach the program
# once each, which ends as File > Exit does (a second one stops it at once); the screen goes after the program.
# One that comes before the program has started ends the script there, with 128 and the signal's number.
set -euo pipefail
if [ $# -eq 0 ]; then
    echo "usage: on-virtual-screen.sh PROGRAM [ARGUMENTS...]" >&2
    exit 2
fi
folder=""
screen=""
program=""
# The signals that came before the program had started, in their order.
pending=""
# Where the run is, for a signal that comes: "setting up" (it is kept, and ends the script at the next step, before
# the program starts), "starting" (the program is being started: kept, and passed on once its number is known),
# "running" (passed on at once) or "ended" (nobody left to pass it to; the script ends with the program's status).
phase="setting up"

# Every road out (the program's end, a failure of the script's own, a signal before the program has started, the screen
# gone first or never started) passes here: the screen goes, then the folder (cookie, pipe, the screen's log). Nothing
# in here may stop it half-way: a signal would end bash in the middle of its exit trap, and under set -e so would a
# failed command, leaving the folder (or the screen) for good. With no exit in here the script keeps the status it was
# ending with. A screen that has ended is no longer a running job; its number is not signalled then, since it may
# already belong to another process.
leave() {
    trap '' INT TERM HUP
    set +e
    if [ -n "$screen" ]; then
        jobs -rp | grep -qx "$screen" && kill "$screen" 2>/dev/null
        wait "$screen" 2>/dev/null
    fi
    [ -z "$folder" ] || rm -rf "$folder"
}
trap leave EXIT

# A signal only leaves a mark here: bash runs a trap between two commands, and one that ended the script from in here
# could come while a process (the program itself) has been started but its number is not known yet.
signalled() {
    case $phase in
    "setting up" | starting) pending+=" $1" ;;
    running) kill -s "$1" "$program" 2>/dev/null || : ;;
    esac
}
for signal in INT TERM HUP; do
    trap "signalled $signal" "$signal"
done
# Ends the script when a signal has come while it set up: with 128 and the first one's number.
endIfSignalled() {
    if [ -n "$pending" ]; then
        set -- $pending
        exit $((128 + $(kill -l "$1")))
    fi
}

# The commands of the set-up ignore the signals, Ctrl-C in the terminal too: the script answers each once they are done
# (bash holds a trap until the command it waits for ends), and a folder that mktemp has made always has its name here,
# for the exit trap to remove.
folder=$(trap '' INT TERM HUP && exec mktemp -d)
endIfSignalled
# One cookie for any display number (family "wild", no number), so that Xvfb may take the first free number
# itself: two scripts started together then never share one. The server takes every cookie of its file.
touch "$folder/cookie" # (xauth warns of a file it makes)
(
    trap '' INT TERM HUP
    echo "ffff 0000  0000  0012 $(printf MIT-MAGIC-COOKIE-1 | od -An -tx1 | tr -d ' \n') 0010 $(mcookie)" |
        xauth -q -f "$folder/cookie" nmerge -
)
endIfSignalled
# Xvfb writes the number it took to the pipe once it accepts clients. In a session of its own, no signal sent to
# the terminal's process group or to this script reaches it (xvfb-run's screen ends at the terminal's Ctrl-C, and
# the program with it, at once). The script holds the pipe open for reading and writing first, so that neither side
# waits for the other to open it; a screen that ends without its number is seen as a process that no longer runs.
mkfifo "$folder/display"
exec 4<>"$folder/display"
setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -auth "$folder/cookie" 3>"$folder/display" 4<&- \
    >"$folder/screen.log" 2>&1 &
screen=$!
# Bash 5.2 reads and waits unreliably while a signal's trap may come: a trap during "read -t" can leave the read
# waiting for good, past its time, and one that cuts a wait short just as that wait collects its process loses the
# process's status, so that the next wait waits for good. So the script looks at what it waits for in slices,
# between which it runs a short sleep (bash holds a trap until the command it waits for ends, then runs it).
number=""
deadline=$((SECONDS + 30))
while endIfSignalled && ! read -r -t 0 -u 4; do
    if ! kill -0 "$screen" 2>/dev/null || ((SECONDS >= deadline)); then
        echo "on-virtual-screen.sh: Xvfb did not start:" >&2
        cat "$folder/screen.log" >&2
        exit 1
    fi
    sleep 0.1 || : # (Ctrl-C in the terminal ends it too)
done
read -r -u 4 number # written at once, as one line
exec 4<&-
endIfSignalled
echo "on-virtual-screen.sh: $1 runs on the virtual screen :$number" >&2

# The program in a process group of its own (job control for this one job; bash would otherwise start it with
# SIGINT ignored, and the program keeps an ignored signal ignored): the terminal's Ctrl-C reaches this script
# alone, which passes each signal on once, so that one Ctrl-C is not taken for two.
phase=starting
set -m
DISPLAY=":$number" XAUTHORITY="$folder/cookie" "$@" &
program=$!
set +m
phase=running
for signal in $pending; do
    kill -s "$signal" "$program" 2>/dev/null || :
done
# Bash collects the program as it ends; the loop sees that within a slice.
while kill -0 "$program" 2>/dev/null; do
    sleep 0.1 || :
done
phase=ended
trap '' INT TERM HUP
status=0
wait "$program" || status=$?
exit "$status"
