#!/usr/bin/env bash
# The tracking window's whole-range list over TLS against plain TCP, on one server holding N
# complaints: the same data folder is served once without TLS and once with it, and our Query
# reads the list RUNS times over each link as the desk account (data/schema/grants.sql). Prints
# the connect times, the best read of each link and their ratio. The server is stopped at the end.
#
#   bench/tls.sh [N] [DIR] [RUNS]     default 200000 complaints, /work/benchtls, 3 runs
#                                     (build first: scripts/build; DIR is loaded again when N changes)
set -euo pipefail
n=${1:-200000}; dir=${2:-/work/benchtls}; runs=${3:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$root/build}
tool=$build/bench-tls-list
[ -x "$tool" ] || { echo "missing $tool: run scripts/build first" >&2; exit 1; }
db() { "$root/scripts/db" "$@"; }
trap 'db stop "$dir" >/dev/null 2>&1 || true' EXIT

mkdir -p "$dir"
if [ "$(cat "$dir/loaded" 2>/dev/null)" != "$n" ]; then
  db stop "$dir" >/dev/null 2>&1 || true
  rm -f "$dir/loaded"
  VELMORA_DB_TLS=on "$root/bench/load_complaints.sh" "$n" "$dir"
  echo "$n" >"$dir/loaded"
fi

pass=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
best() { sed -n 's/^best_ms=//p' "$1"; }

for link in off on; do
  db stop "$dir" >/dev/null
  VELMORA_DB_TLS=$link db start "$dir" >/dev/null
  { echo "SET @desk_user='bench_desk', @desk_password='$pass';"; cat "$root/data/schema/grants.sql"; } \
    | db client "$dir" velmora_db >/dev/null
  read -r from to < <(db client "$dir" -N -B velmora_db -e "SELECT MIN(date_key), MAX(date_key) FROM data_inc")
  port=$(sed -n 's/^VELMORA_DB_PORT=//p' "$dir/conn.env")
  if [ "$link" = on ]; then
    mode=verify; ca=$(sed -n 's/^VELMORA_DB_CA=//p' "$dir/conn.env")
  else
    mode=preferred; ca=-
  fi
  # One read first, so that both links start from a warm server.
  "$tool" 127.0.0.1 "$port" bench_desk "$pass" velmora_db "$mode" "$ca" "$from" "$to" 1 >/dev/null
  "$tool" 127.0.0.1 "$port" bench_desk "$pass" velmora_db "$mode" "$ca" "$from" "$to" "$runs" >"$dir/$link.out"
  rows=$(sed -n 's/^run=1 rows=\([0-9]*\).*/\1/p' "$dir/$link.out")
  echo "$(sed -n 's/^link=//p' "$dir/$link.out" | sed 's/ connect_ms=/, connect /') ms:" \
       "$rows rows ($from .. $to), best of $runs reads $(best "$dir/$link.out") ms"
done
awk -v tls="$(best "$dir/on.out")" -v plain="$(best "$dir/off.out")" \
  'BEGIN { printf "ratio TLS / plain = %.2f\n", (plain > 0 ? tls / plain : 0) }'
