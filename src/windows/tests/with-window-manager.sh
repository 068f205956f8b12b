#!/bin/sh
# Runs a command on a private virtual X server under the openbox window manager, which frames
# and maximises windows as a desktop does. Exits 77 (skipped) when either program is missing.
for program in Xvfb openbox xprop; do
    if ! command -v "$program" >/dev/null 2>&1; then
        echo "skipped: $program is not installed"
        exit 77
    fi
done

work=$(mktemp -d)
cleanup() {
    [ -n "$wm" ] && kill "$wm" 2>/dev/null
    [ -n "$server" ] && kill "$server" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# The server picks a free display number and writes it to the pipe once it is ready.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
server=$!
read -r number <"$work/display"
if [ -z "$number" ]; then
    cat "$work/xvfb.log"
    echo "the virtual X server did not start" >&2
    exit 1
fi
export DISPLAY=":$number"

HOME="$work" openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm=$!
# openbox owns the selection of screen 0's window manager once it runs.
tries=0
while ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ]; then
        cat "$work/openbox.log"
        echo "the window manager did not start" >&2
        exit 1
    fi
    sleep 0.05
done

"$@"
