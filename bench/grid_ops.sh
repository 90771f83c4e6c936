#!/usr/bin/env bash
# Reads the tracking list over the whole range from a loaded benchmark server (default
# /work/bench1m, see bench/load_complaints.sh) into the data grid and times sort, group and filter
# through it; beside it, the same statement read by the mariadb client in batch mode.
#   bench/grid_ops.sh [SERVER_DIR]
set -euo pipefail
dir=${1:-/work/bench1m}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$root/build}
[ -x "$build/bench-grid-ops" ] || cmake --build "$build" --target bench-grid-ops
. "$dir/conn.env"
sql="SELECT s.*,s1.name as amp_name FROM show_check_all s LEFT JOIN show_amp_101 s1 ON s1.c_amp=concat(chw_code,amp_code) WHERE s.date_key BETWEEN '1900-01-01' AND '2999-12-31' AND s.complaint_status_id <> 4 ORDER BY s.id ASC"
t0=$(date +%s%N)
"$root/scripts/db" client "$dir" --batch --default-character-set=tis620 velmora_db -e "$sql" >/dev/null
t1=$(date +%s%N)
echo "mariadb client (batch, to /dev/null): $(( (t1 - t0) / 1000000 )) ms"
/usr/bin/time -f "peak rss %M KiB" "$build/bench-grid-ops" "$VELMORA_DB_HOST" "$VELMORA_DB_PORT" "$VELMORA_DB_USER" \
  "$VELMORA_DB_PASSWORD" velmora_db "$sql"
