#!/usr/bin/env bash
# Loads N complaints (default 100,000) into a private server, then reads
# "SELECT * FROM show_data_inc" once through our Query and once through the mariadb command-line
# client in batch mode to /dev/null, each the best of a few runs, and prints both times, the
# ratio and our peak memory.
#   bench/query_load.sh [N]
set -euo pipefail
n=${1:-100000}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$root/build}
[ -x "$build/bench-query-load" ] && [ -x "$build/demo-data" ] || "$root/scripts/build"
dir=$(mktemp -d /tmp/velmora-bench.XXXXXX)
trap '"$root/scripts/db" stop "$dir" >/dev/null 2>&1; rm -rf "$dir"' EXIT
"$root/bench/load_complaints.sh" "$n" "$dir"
. "$dir/conn.env"
sql='SELECT * FROM show_data_inc'
runs=3

best_cli=""
for _ in $(seq $runs); do
  t0=$(date +%s%N)
  "$root/scripts/db" client "$dir" --batch --default-character-set=tis620 velmora_db -e "$sql" >/dev/null
  t1=$(date +%s%N)
  ms=$(( (t1 - t0) / 1000000 ))
  [ -z "$best_cli" ] || [ "$ms" -lt "$best_cli" ] && best_cli=$ms
done
ours=$("$build/bench-query-load" "$VELMORA_DB_HOST" "$VELMORA_DB_PORT" "$VELMORA_DB_USER" "$VELMORA_DB_PASSWORD" velmora_db "$sql" $runs)
echo "mariadb client (batch, to /dev/null): best of $runs = ${best_cli} ms"
echo "Query::open():                        $ours"
ours_ms=$(sed -E 's/.*best_ms=([0-9.]+).*/\1/' <<<"$ours")
awk -v a="$ours_ms" -v b="$best_cli" 'BEGIN { printf "ratio ours / client = %.2f (goal <= 1.5)\n", a / b }'
