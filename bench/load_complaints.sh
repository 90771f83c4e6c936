#!/usr/bin/env bash
# Starts a private MariaDB in DIR (scripts/db start) and loads database velmora_db with the
# schema and N generated complaints; prints how long generating and loading took. The server
# keeps running for the measurements that follow: stop it with `scripts/db stop DIR`.
#
#   bench/load_complaints.sh N DIR [demo-data options, e.g. --seed 7 --today 2025-06-30]
set -euo pipefail
n=${1:?usage: bench/load_complaints.sh N DIR [demo-data options]}
dir=${2:?usage: bench/load_complaints.sh N DIR [demo-data options]}
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$root/build}
[ -x "$build/demo-data" ] || "$root/scripts/build"
# A buffer pool that holds a million complaints (about 1 GiB), as a centre's server would have.
VELMORA_DB_BUFFER_POOL=${VELMORA_DB_BUFFER_POOL:-2G} "$root/scripts/db" start "$dir"

t0=$(date +%s.%N)
"$build/demo-data" --complaints "$n" --today 2025-06-30 "$@" \
  | "$root/scripts/db" load "$dir" velmora_db "$root/data/schema/schema.sql" /dev/stdin
t1=$(date +%s.%N)

rows=$("$root/scripts/db" client "$dir" -N -B velmora_db -e 'SELECT COUNT(*) FROM data_inc')
size=$("$root/scripts/db" client "$dir" -N -B -e "SELECT ROUND(SUM(data_length+index_length)/1048576)
  FROM information_schema.tables WHERE table_schema='velmora_db'")
printf 'loaded %s complaints into velmora_db in %.1f s (generate + load), %s MiB on disk\n' \
  "$rows" "$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')" "$size"
echo "server: $dir (see $dir/conn.env); stop it with scripts/db stop $dir"
