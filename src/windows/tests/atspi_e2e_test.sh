#!/usr/bin/env bash
# The program as a screen reader sees it: started on the demo bank under a virtual display with
# a session bus and the accessibility bus, and read back over that bus by atspi_read.py, which
# also takes one test by keyboard. Exits 77 (skipped) when a tool for this is missing.
# Usage: atspi_e2e_test.sh PROGRAM DEMO_DIR
set -euo pipefail
program=$(realpath "$1")
demo=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)

skip() {
    echo "SKIPPED: $1 (packages: xvfb openbox x11-utils dbus-x11 at-spi2-core python3-pyatspi xdotool)"
    exit 77
}
for tool in Xvfb openbox xprop dbus-launch xdotool; do
    command -v "$tool" >/dev/null || skip "$tool is missing"
done
launcher=""
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    [[ -x $candidate ]] && launcher=$candidate
done
[[ -n $launcher ]] || skip "at-spi-bus-launcher is missing"
# The system's Python, which holds Debian's pyatspi, before any other on the path.
python=""
for candidate in /usr/bin/python3 "$(command -v python3 || true)"; do
    if [[ -n $candidate && -x $candidate ]] && "$candidate" -c 'import pyatspi' 2>/dev/null; then
        python=$candidate
        break
    fi
done
[[ -n $python ]] || skip "pyatspi cannot be imported"

work=$(mktemp -d)
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

cp -r "$demo"/. "$work"/
log=$(sed -n 3p "$work/tavelin.ini" | tr -d '\r')
: >"$work/$log"
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime HOME=$work

display=""
for n in $(seq 91 150); do
    if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then
        display=$n
        break
    fi
done
[[ -n $display ]] || { echo "FAILED: no free display number"; exit 1; }
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    [[ -e /tmp/.X11-unix/X$display ]] && break
    sleep 0.1
done
export DISPLAY=:$display
# A window manager, as on a desktop: it gives the focus back to the registration window when a
# message box closes, as a pupil's desktop does.
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
done

eval "$(dbus-launch --sh-syntax)"
pids+=("$DBUS_SESSION_BUS_PID")
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb

(cd "$work" && exec "$program") >"$work/program.log" 2>&1 &
app=$!
pids+=("$app")

status=0
"$python" "$here/atspi_read.py" "$app" "$work" || status=$?
if ((status != 0)); then
    echo "--- program output"
    cat "$work/program.log"
    exit "$status"
fi
# The record of the test reached the results log.
grep -q "Ф.И.О.: Иванов" <(iconv -f cp1251 -t utf-8 "$work/$log") ||
    { echo "FAILED: no record in the results log"; exit 1; }
echo "The results log holds the record."
