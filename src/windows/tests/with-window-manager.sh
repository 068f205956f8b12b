#!/bin/sh
# Runs a command on a private virtual X server under a window manager, which frames and
# maximises windows as a desktop does: openbox, or the one WINDOW_MANAGER names (xfwm4 is XFCE's).
# Exits 77 (skipped) when a program it needs is missing.
wm_name=${WINDOW_MANAGER:-openbox}
case $wm_name in
openbox) wm_command="openbox --sm-disable" ;;
xfwm4) wm_command="xfwm4 --compositor=off" ;;
*)
    echo "unknown window manager: $wm_name" >&2
    exit 2
    ;;
esac
for program in Xvfb "$wm_name" xprop; do
    if ! command -v "$program" >/dev/null 2>&1; then
        echo "skipped: $program is not installed"
        exit 77
    fi
done

work=$(mktemp -d)
cleanup() {
    [ -n "$wm" ] && kill "$wm" 2>/dev/null
    [ -n "$server" ] && kill "$server" 2>/dev/null
    [ -n "$DBUS_SESSION_BUS_PID" ] && kill "$DBUS_SESSION_BUS_PID" 2>/dev/null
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

# The server accepts clients once it answers one.
tries=0
until xprop -root >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ]; then
        cat "$work/xvfb.log"
        echo "the virtual X server on $DISPLAY does not answer" >&2
        exit 1
    fi
    sleep 0.05
done

# xfwm4 waits seconds for a session bus that is not there; a private one answers at once.
if [ "$wm_name" = xfwm4 ] && command -v dbus-launch >/dev/null 2>&1; then
    eval "$(dbus-launch --sh-syntax)"
fi
# The window manager owns the selection of screen 0's window manager once it runs. A window
# manager that gave up at once (xfwm4 once could not open a display that xprop had just reached)
# is started again, twice at most.
start_window_manager() {
    # NO_AT_BRIDGE: a GTK window manager would start an accessibility bus of its own.
    HOME="$work" NO_AT_BRIDGE=1 $wm_command >>"$work/wm.log" 2>&1 &
    wm=$!
}
start_window_manager
starts=1
tries=0
while ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    tries=$((tries + 1))
    if ! kill -0 "$wm" 2>/dev/null && [ "$starts" -lt 3 ]; then
        wait "$wm" 2>/dev/null
        echo "the window manager ended at once; starting it again" >>"$work/wm.log"
        start_window_manager
        starts=$((starts + 1))
    elif [ "$tries" -gt 200 ]; then
        cat "$work/wm.log" "$work/xvfb.log"
        echo "the window manager did not start" >&2
        exit 1
    fi
    sleep 0.05
done

"$@"
