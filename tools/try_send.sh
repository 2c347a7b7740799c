#!/bin/bash
# Sends examples/Demo.cpz from the real main window to a listener on 127.0.0.1:10056, driven with key presses
# under xvfb-run, and checks that the listener received the file's bytes exactly and saw the connection close.
# Usage: tools/try_send.sh [build folder]   (default: build-sanitize, then build)
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:+$(cd "$1" && pwd)}
[ -z "$build" ] && for b in build-sanitize build; do [ -x "$here/$b/code/VeltraneRemote" ] && build=$here/$b && break; done
app=$build/code/VeltraneRemote
design=$here/examples/Demo.cpz
[ -x "$app" ] || { echo "no VeltraneRemote in '$build'"; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The other installation: takes one connection, keeps its bytes, reports when the sender closed.
python3 - "$work/received.bin" > "$work/listener.log" 2>&1 <<'PY' &
import socket, sys
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", 10056))
server.listen(1)
server.settimeout(90)
peer, address = server.accept()
peer.settimeout(30)
data = b""
while True:
    chunk = peer.recv(65536)
    if not chunk:
        break
    data += chunk
open(sys.argv[1], "wb").write(data)
print("closed by", address[0], "after", len(data), "bytes", flush=True)
PY
listener=$!
sleep 1

cat > "$work/drive.sh" <<DRIVE
#!/bin/bash
export HOME="$work" QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0
"$app" > "$work/app.log" 2>&1 &
app=\$!
win=\$(xdotool search --sync --name "Veltrane Remote admin" | head -1)
sleep 3
xdotool windowfocus --sync \$win
xdotool key alt+f; sleep 1; xdotool key o
dlg=\$(xdotool search --sync --name "Open Control Panel File" | head -1)
xdotool windowfocus --sync \$dlg; sleep 1
xdotool type --delay 20 "$design"; xdotool key Return
sleep 4
xdotool windowfocus --sync \$win
xdotool key alt+t; sleep 1; xdotool key s
send=\$(xdotool search --sync --name "Send to Mobile Device" | head -1)
xdotool windowfocus --sync \$send; sleep 1
for octet in 127 0 0; do xdotool type --delay 50 \$octet; xdotool key Tab; done
xdotool type --delay 50 1; xdotool key Return
sleep 5
xdotool windowfocus --sync \$win
xdotool key alt+f; sleep 1; xdotool key x
wait \$app
DRIVE
chmod +x "$work/drive.sh"
timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" "$work/drive.sh"
wait $listener
cat "$work/listener.log"
if cmp -s "$design" "$work/received.bin"; then
    echo "OK: the listener received $(stat -c %s "$design") bytes, identical to $design"
    exit 0
fi
echo "FAILED: what arrived differs from $design"; tail -20 "$work/app.log"
exit 1
