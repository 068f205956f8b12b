#!/usr/bin/env bash
# The teacher's window following a class folder on a real network file system: one GlusterFS
# volume served on the loopback and mounted twice, as by two computers (each mount its own client
# process, with its own caches). The pupils' computer appends through one mount, the teacher's
# window reads through the other; a new record must be in its table within 2 s (the median of 20).
#   latency_glusterfs_test.sh LATENCY_TEST DEMO_DIR
# Needs root, /dev/fuse and GlusterFS; exits 77 (skipped) where one is missing. Everything it
# starts is stopped again, even on failure. The volume is set up as sharedlog_test.sh sets it up.
set -uo pipefail

latency_test=${1:?usage: latency_glusterfs_test.sh LATENCY_TEST DEMO_DIR}
demo=${2:?usage: latency_glusterfs_test.sh LATENCY_TEST DEMO_DIR}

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

work=$(mktemp -d /tmp/tavelin-teacher-gluster.XXXXXX)
volume=tavelinteacher$$
mounts=("$work/pc0" "$work/teacher")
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
for m in "${mounts[@]}"; do
    mount -t glusterfs "127.0.0.1:/$volume" "$m" || fail "cannot mount the volume on $m"
done

# The class folder, made through the pupils' mount; the teacher's mount sees it once it is there.
cp -r "$demo" "${mounts[0]}/7A" || fail "cannot copy the class folder"
: >"${mounts[0]}/7A/results.txt"
for _ in $(seq 50); do
    [[ -e ${mounts[1]}/7A/results.txt ]] && break
    sleep 0.1
done

QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} TAVELIN_LATENCY_WRITE_FOLDER="${mounts[0]}/7A" \
    TAVELIN_LATENCY_FOLDER="${mounts[1]}/7A" timeout 100 "$latency_test"
