#!/usr/bin/env bash
# The complainant's earlier complaints at N complaints, and a processing save with its history
# line against the same save without one.
#
#   bench/history.sh [N] [SAVES] [DIR]     (default 1,000,000 complaints, 200 saves per run)
#
# Without DIR a private server is loaded with N complaints in a temporary folder and stopped at
# the end; with DIR, a server loaded by bench/load_complaints.sh is used (and left running).
# The data is changed idempotently: complaint 2 shares complaint 1's citizen number, every
# 1000th complaint has one citizen number, and complaint 3 has none (found by telephone).
# The saves change step 1's note of handling records. For the runs without history the trigger
# that writes the line is dropped and then created again from data/schema/schema.sql.
set -euo pipefail
n=${1:-1000000}; saves=${2:-200}; dir=${3:-}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$root/build}
[ -x "$build/bench-history" ] && [ -x "$build/demo-data" ] || "$root/scripts/build"
if [ -z "$dir" ]; then
  dir=$(mktemp -d /tmp/velmora-bench.XXXXXX)
  trap '"$root/scripts/db" stop "$dir" >/dev/null 2>&1; rm -rf "$dir"' EXIT
  "$root/bench/load_complaints.sh" "$n" "$dir"
fi
. "$dir/conn.env"
client() { "$root/scripts/db" client "$dir" "$@"; }
client velmora_db <<'SQL'
UPDATE data_inc SET cid = (SELECT c FROM (SELECT cid AS c FROM data_inc WHERE id = 1) t) WHERE id = 2;
UPDATE data_inc SET cid = '1999999999999' WHERE id % 1000 = 0 AND NOT (cid <=> '1999999999999');
UPDATE data_inc SET cid = NULL WHERE id = 3;
UPDATE data_inc SET telephone = (SELECT t FROM (SELECT telephone AS t FROM data_inc WHERE id = 3) x)
  WHERE id = 4 AND (SELECT COUNT(*) FROM (SELECT 1 FROM data_inc WHERE id = 3) y) = 1;
SQL
rows=$(client -N -B velmora_db -e 'SELECT COUNT(*) FROM data_inc')
many=$(client -N -B velmora_db -e 'SELECT COALESCE(MIN(id), 5) FROM data_inc WHERE id % 1000 = 0')
member=$(client -N -B velmora_db -e 'SELECT user_cid FROM user_regist WHERE mm_id IN (1,3) LIMIT 1')
args=("$VELMORA_DB_HOST" "$VELMORA_DB_PORT" "$VELMORA_DB_USER" "$VELMORA_DB_PASSWORD" velmora_db)

echo "earlier complaints at $rows complaints (median of 20 reads, through the window's own code):"
"$build/bench-history" lookup "${args[@]}" 20 1 "$many" 3 5 2>/dev/null

trigger() {
  sed -n '/^CREATE TRIGGER data_level_detail_history_changed/,/^END;;/p' "$root/data/schema/schema.sql"
}
save() { "$build/bench-history" save "${args[@]}" "$member" "$1" "$saves" "$2" 2>/dev/null | sed -E 's/.*mean_ms=([0-9.]+).*/\1/'; }
with1=$(save 0 1)
client velmora_db -e 'DROP TRIGGER data_level_detail_history_changed'
without=$(save "$saves" 0)
{ echo 'DELIMITER ;;'; trigger; echo 'DELIMITER ;'; } | client velmora_db
with2=$(save $((2 * saves)) 1)
awk -v a="$with1" -v b="$with2" -v c="$without" -v s="$saves" 'BEGIN {
  w = (a + b) / 2
  printf "processing save (step 1 note, %d saves a run): with history %.3f ms (runs %.3f, %.3f), without %.3f ms\n", s, w, a, b, c
  printf "ratio with / without = %.2f\n", w / c }'
