#!/usr/bin/env bash
# A centre's day: DESKS desks for SECONDS on a three-node Galera cluster with both faults (a node
# killed and brought back, later a node cut off from the others), then the same workload on a
# single server beside it, so that the cost of the cluster per save shows.
#
#   bench/cluster_day.sh [DESKS] [SECONDS] [WORKDIR]      (build first: scripts/build)
# Defaults: 24 desks, 600 s, a fresh folder under /tmp (removed at the end).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$root/build}
desks=${1:-24}; seconds=${2:-600}
work=${3:-$(mktemp -d /tmp/velmora-cluster-day.XXXXXX)}
tool=$build/bench-cluster-day
[ -x "$tool" ] || { echo "missing $tool: run scripts/build first" >&2; exit 1; }
# The cluster's nodes may keep their files outside WORKDIR (as root, in a folder their user owns):
# removing the cluster takes those too.
cleanup() { "$root/scripts/db" cluster stop "$work/cluster" || true; "$root/scripts/db" stop "$work/single" || true
            [ -n "${3:-}" ] || { "$root/scripts/db" cluster remove "$work/cluster" || true; rm -rf "$work"; }; }
trap cleanup EXIT

"$root/scripts/db" cluster start "$work/cluster" 3 >/dev/null
echo "== cluster of three nodes, kill and isolate"
rc=0
"$tool" "$work/cluster" "$desks" "$seconds" kill,isolate || rc=$?
"$root/scripts/db" cluster stop "$work/cluster"

"$root/scripts/db" start "$work/single" >/dev/null
echo
echo "== single server, same workload"
"$tool" "$work/single" "$desks" "$seconds" none || rc=$?
exit $rc
