#!/usr/bin/env bash
# Runs the programs against a local test cluster: a temporary configuration
# directory with a sample vqd.conf and cluster files, and the project's
# loopback test peer playing the information daemon and the master batch
# daemon. Shows a configuration check and a reconfiguration, queue and host
# control, the history of a queue in a sample event file, the reservation
# and policy listings, the host partitions, a job resize release and the
# restart of a checkpointed job, then stops what it started.
#   scripts/demo.sh [BUILD_DIR]      (default build-main)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-main}
qzctl=$PWD/$build/cmd/qzctl
bin=$PWD/$build/cmd
peer=$PWD/$build/tests/peers/vqpeer
for p in "$qzctl" "$bin/qzrevive" "$bin/qzgrow" "$bin/qzbook" "$bin/qzzones" "$peer"; do
  [ -x "$p" ] || { echo "demo: $p is not built" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/qzdemo.XXXXXX")
peer_pid=
cleanup() {
  [ -n "$peer_pid" ] && kill "$peer_pid" 2>/dev/null && wait "$peer_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The daemons, on a loopback port the peer picks.
"$peer" --tcp --udp --port 0 --time-limit 120 --script scripts/demo/peer.script \
  --log "$work/requests.log" >"$work/peer.out" 2>"$work/peer.err" &
peer_pid=$!
port=
for _ in $(seq 100); do
  port=$(sed -n 's/^PORT tcp=\([0-9]*\).*/\1/p' "$work/peer.out")
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || { cat "$work/peer.err" >&2; echo "demo: the test peer did not start" >&2; exit 1; }

# The cluster's configuration.
mkdir -p "$work/srv"
cp scripts/demo/hubd "$work/srv/hubd"
cat >"$work/vqd.conf" <<CONF
VQD_CONFDIR=$work
VQD_SERVERDIR=$work/srv
VQD_ENABLE_RUK=N
VQB_SHAREDIR=$work
VQB_CONFDIR=$work
VQD_KIO_PORT=$port
VQB_HBD_PORT=$port
VQD_API_RECVTIMEOUT=5
VQD_API_CONNTIMEOUT=5
VQB_API_CONNTIMEOUT=5
VQB_API_RECVTIMEOUT=5
CONF
cat >"$work/hosts" <<CONF
127.0.0.1   localhost
CONF
cat >"$work/vqd.shared" <<CONF
Begin HostType
TYPENAME
LINUX
End HostType

Begin HostModel
MODELNAME  CPUFACTOR  ARCHITECTURE
PC         1.0        (x86_64)
End HostModel

Begin Resource
RESOURCENAME  TYPE     INTERVAL  INCREASING  DESCRIPTION
demo          Boolean  ()        ()          (demo hosts)
End Resource

Begin Cluster
ClusterName
clA
End Cluster
CONF
cat >"$work/vqd.cluster.clA" <<CONF
Begin ClusterAdmins
Administrators = $(id -un)
End ClusterAdmins

Begin Host
HOSTNAME   model   type   server  RESOURCES
localhost  !       !      1       ()
End Host
CONF

export VQD_ENVDIR=$work
run() {
  echo "\$ ${*##*/}"
  set +e
  "$@"
  local rc=$?
  set -e
  echo "(exit status $rc)"
  echo
}

echo "Local test cluster in $work (daemons on 127.0.0.1:$port)"
echo
run "$qzctl" ckconfig
run "$qzctl" reconfig </dev/null
run "$qzctl" qclose queue1
run "$qzctl" qopen queue1
run "$qzctl" hclose localhost
run "$qzctl" qhist -f "$PWD/scripts/demo/vqb.events" normal
run "$bin/qzbook"
run "$bin/qzbook" -c
run "$bin/qzzones" -r
run "$bin/qzgrow" release "hostA 2*hostB" "1234"
# A checkpointed job restarted from its checkpoint log.
cp -r scripts/demo/ckpt "$work/ckpt"
run "$bin/qzrevive" -f "$work/ckpt" 123

kill "$peer_pid" 2>/dev/null && wait "$peer_pid" 2>/dev/null || true
peer_pid=
echo "Requests the test daemons received (protocol and request code):"
while read -r kind _ proto _ _ _ hex _; do
  if [ "$kind" = req ]; then
    printf '  %s request %d\n' "$proto" "$((16#${hex:0:4}))"
  fi
done <"$work/requests.log"
