#!/usr/bin/env bash
# The five chart statements of the tracking window over the whole range of a loaded database,
# through our Query (each statement, then TrackingCharts::process() with its drawing) and through
# the mariadb command-line client in batch mode to /dev/null, in one run; prints both and the ratio.
#   bench/charts.sh [DIR]        DIR: a server started by bench/load_complaints.sh (default /work/bench1m)
set -euo pipefail
dir=${1:-/work/bench1m}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$root/build}
[ -x "$build/bench-charts" ] || cmake --build "$build" --target bench-charts
. "$dir/conn.env"
client() { "$root/scripts/db" client "$dir" --batch --default-character-set=tis620 velmora_db "$@"; }
read -r from to < <(client -N -e 'SELECT MIN(date_key), MAX(date_key) FROM data_inc')
echo "range $from .. $to, $(client -N -e 'SELECT COUNT(*) FROM data_inc') complaints"

cli_total=0
for n in 1 2 3 4 5; do
  sql=$(QT_QPA_PLATFORM=offscreen "$build/bench-charts" --sql "$n" "$from" "$to")
  t0=$(date +%s%N)
  client -e "$sql" >/dev/null
  t1=$(date +%s%N)
  ms=$(( (t1 - t0) / 1000000 ))
  cli_total=$(( cli_total + ms ))
  echo "mariadb client chart $n: ${ms} ms"
done
ours=$("$build/bench-charts" "$VELMORA_DB_HOST" "$VELMORA_DB_PORT" "$VELMORA_DB_USER" "$VELMORA_DB_PASSWORD" velmora_db "$from" "$to")
echo "$ours"
echo "mariadb client, five statements: ${cli_total} ms"
st=$(sed -nE 's/.*statements_ms=([0-9.]+).*/\1/p' <<<"$ours")
pr=$(sed -nE 's/.*process_ms=([0-9.]+).*/\1/p' <<<"$ours")
awk -v s="$st" -v p="$pr" -v c="$cli_total" 'BEGIN {
  printf "ratio statements through Query / client = %.2f\n", s / c
  printf "ratio TrackingCharts::process() / client = %.2f (goal <= 1.5)\n", p / c }'
