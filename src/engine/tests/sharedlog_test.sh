#!/usr/bin/env bash
# The results log in a class folder on a real network file system: one GlusterFS volume served on
# the loopback, mounted once per computer (each mount its own client process, with its own
# caches), several writers on each appending through the program's own WriteResultRecord.
#   sharedlog_test.sh HARNESS [TRIALS]
# TRIALS (default 30) is the number of Ctrl-Z trials. Needs root, /dev/fuse and GlusterFS;
# exits 77 (skipped) where one is missing. Everything it starts is stopped again, even on failure.
set -uo pipefail

harness=${1:?usage: sharedlog_test.sh HARNESS [TRIALS]}
trials=${2:-30}

skip() {
    echo "skipped: $*"
    exit 77
}
[[ $(id -u) -eq 0 ]] || skip "needs root (glusterd and FUSE mounts)"
[[ -c /dev/fuse ]] || skip "no /dev/fuse"
for program in glusterd gluster glusterfs; do
    command -v "$program" >/dev/null || PATH=$PATH:/usr/sbin:/sbin
    command -v "$program" >/dev/null || skip "$program is not installed"
done
# A brick's host must be a name, not an address; one that resolves to this machine.
host=$(hostname)
getent hosts "$host" >/dev/null || skip "the host name $host does not resolve"
for comm in /proc/[0-9]*/comm; do
    if [[ $(cat "$comm" 2>/dev/null) == glusterd ]]; then
        skip "a glusterd runs already; this test brings its own"
    fi
done

work=$(mktemp -d /tmp/tavelin-sharedlog.XXXXXX)
volume=tavelin$$
mounts=("$work/pc0" "$work/pc1")
glusterd_pid=""

# shellcheck disable=SC2317 # called by the trap
teardown() {
    local m
    for m in "${mounts[@]}"; do
        mountpoint -q "$m" && umount -l "$m"
    done
    if [[ -n $glusterd_pid ]]; then
        timeout 20 gluster --mode=script volume stop "$volume" force >/dev/null 2>&1
        timeout 20 gluster --mode=script volume delete "$volume" >/dev/null 2>&1
        kill "$glusterd_pid" 2>/dev/null
    fi
    # A brick that outlived its stop, by its pid file.
    local pidfile
    for pidfile in /var/run/gluster/vols/"$volume"/*.pid; do
        [[ -s $pidfile ]] && kill "$(cat "$pidfile")" 2>/dev/null
    done
    rm -rf /var/run/gluster/vols/"$volume"
    sleep 0.2
    rm -rf "$work"
}
trap teardown EXIT
trap 'exit 1' INT TERM

fail() {
    echo "FAILED: $*"
    echo "--- glusterd log (last lines)"
    tail -n 20 "$work/log/glusterd.log" 2>/dev/null
    exit 1
}

# glusterd of its own, on the loopback only, its state in the work folder.
mkdir -p "$work/glusterd" "$work/log" "$work/brick" "${mounts[@]}"
sed -e "s#option working-directory .*#option working-directory $work/glusterd#" \
    -e "s#^end-volume#    option transport.socket.bind-address 127.0.0.1\nend-volume#" \
    /etc/glusterfs/glusterd.vol >"$work/glusterd.vol"
glusterd -f "$work/glusterd.vol" -p "$work/glusterd.pid" --log-file="$work/log/glusterd.log" ||
    skip "glusterd does not start here"
glusterd_pid=$(cat "$work/glusterd.pid")
for _ in $(seq 50); do
    gluster --mode=script volume list >/dev/null 2>&1 && break
    sleep 0.1
done
gluster --mode=script volume create "$volume" "$host:$work/brick" force >/dev/null ||
    fail "cannot create the volume"
gluster --mode=script volume start "$volume" >/dev/null || fail "cannot start the volume"

mount_pc() { # mount point
    mount -t glusterfs "127.0.0.1:/$volume" "$1" || fail "cannot mount the volume on $1"
}
for m in "${mounts[@]}"; do
    mount_pc "$m"
done
logs=("${mounts[0]}/results.txt" "${mounts[1]}/results.txt")
brick_pid() {
    cat /var/run/gluster/vols/"$volume"/*.pid
}

status=0
step() { # name, then the command
    local name=$1
    shift
    echo "== $name"
    if ! "$@"; then
        echo "-- $name: FAILED"
        status=1
    fi
}

# 1. The Ctrl-Z trials: a log that ends in a Ctrl-Z, the first appends through both computers
#    at once; with the volume's default settings, whatever the caches say.
step "ctrl-z trials" timeout 60 "$harness" ctrlz "$work/ctrlz" "$trials" "${logs[@]}"

# 2. Writers on both computers for a while, one killed half way, into a log that starts with a
#    final Ctrl-Z.
state=$work/writers
"$harness" oldlog "$state" "${logs[0]}" || fail "cannot write the log"
step "writers, one killed" timeout 30 "$harness" run "$state" 2 4 "${logs[@]}"

# 3. The brick stopped and started again while the writers write: what the log cannot take
#    waits in the pending files.
(
    sleep 1
    pid=$(brick_pid)
    echo "stopping the brick ($pid)"
    kill -9 "$pid"
    sleep 2
    gluster --mode=script volume start "$volume" force >/dev/null
    echo "brick started again"
) &
step "brick stopped and started" timeout 30 "$harness" run "$state" 5 4 "${logs[@]}"
wait
for _ in $(seq 50); do # until both computers see the brick again
    [[ -e ${logs[0]} && -e ${logs[1]} ]] && break
    sleep 0.1
done

# 4. One computer's mount dropped while its writers write, and mounted again: the log is then
#    missing for them, their records wait in its pending file.
(
    sleep 1
    echo "dropping the mount of pc1"
    umount -l "${mounts[1]}"
    sleep 1
    mount_pc "${mounts[1]}"
    echo "pc1 mounted again"
) &
step "a mount dropped" timeout 30 "$harness" run "$state" 3 4 "${logs[@]}"
wait

step "pending records moved" timeout 30 "$harness" flush "$state" "${logs[@]}"
step "the log, through both computers" timeout 30 "$harness" check "$state" "${logs[@]}" \
    "$work/brick/results.txt"

exit $status
