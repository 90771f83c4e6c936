#!/usr/bin/env bash
# The processing window's list on a loaded benchmark server: one officer (the demo's admin)
# holds 20,000 complaints. Times, side by side in each run,
#   - the search with "ทั้งหมด" ticked and an empty text until its list is usable, against the
#     same statement read by the mariadb client in batch mode to /dev/null;
#   - the ribbon command until the default (pending) list is usable, against its statement.
#
#   bench/processing.sh [DIR] [RUNS]      (default /work/bench1m, 3 runs)
#
# DIR is a server loaded by bench/load_complaints.sh. Its data is changed in one way only, and
# idempotently: the officer column (a_user) of 20,000 handling records, spread over the two
# years (every 45th complaint number), is set to the admin's citizen number.
set -euo pipefail
dir=${1:-/work/bench1m}; runs=${2:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$root/build}
[ -x "$build/bench-processing-list" ] || "$root/scripts/build"
. "$dir/conn.env"
client() { "$root/scripts/db" client "$dir" "$@"; }

officer=$(client --batch --skip-column-names velmora_db -e "SELECT user_cid FROM user_regist WHERE username = 'admin'")
[ -n "$officer" ] || { echo "no member 'admin' in $dir" >&2; exit 1; }
changed=$(client --batch --skip-column-names velmora_db -e "
  UPDATE data_level_detail SET a_user = '$officer'
   WHERE id IN (SELECT id FROM (SELECT id FROM data_level_detail WHERE id % 45 = 0 ORDER BY id LIMIT 20000) t)
     AND NOT (a_user <=> '$officer');
  SELECT ROW_COUNT();")
held=$(client --batch --skip-column-names velmora_db -e "SELECT COUNT(*) FROM data_level_detail WHERE a_user = '$officer'")
echo "officer $officer (admin) holds $held complaints ($changed handling records changed now)"

all_sql=$("$build/bench-processing-list" --sql all "$officer")
pending_sql=$("$build/bench-processing-list" --sql pending "$officer")
ms_client() {
  local t0; t0=$(date +%s%N)
  client --batch --default-character-set=tis620 velmora_db -e "$1" >/dev/null
  echo $(( ($(date +%s%N) - t0) / 1000000 ))
}

best() { [ -z "$1" ] || [ "$2" -lt "$1" ] && echo "$2" || echo "$1"; }
b_all_cli=""; b_all_win=""; b_pen_cli=""; b_pen_win=""
for i in $(seq "$runs"); do
  all_cli=$(ms_client "$all_sql")
  pen_cli=$(ms_client "$pending_sql")
  out=$("$build/bench-processing-list" "$VELMORA_DB_HOST" "$VELMORA_DB_PORT" "$VELMORA_DB_USER" \
        "$VELMORA_DB_PASSWORD" velmora_db "$officer" 1 2>/dev/null)
  all_win=$(sed -E 's/.*all_ms=([0-9]+).*/\1/' <<<"$out")
  pen_win=$(sed -E 's/.*pending_ms=([0-9]+).*/\1/' <<<"$out")
  awk -v i="$i" -v aw="$all_win" -v ac="$all_cli" -v pw="$pen_win" -v pc="$pen_cli" -v out="$out" 'BEGIN {
    printf "run %d: all: window %d ms, client %d ms, ratio %.2f | pending: window %d ms, client %d ms, ratio %.2f (%s)\n",
           i, aw, ac, aw / ac, pw, pc, pw / pc, out }'
  b_all_cli=$(best "$b_all_cli" "$all_cli"); b_all_win=$(best "$b_all_win" "$all_win")
  b_pen_cli=$(best "$b_pen_cli" "$pen_cli"); b_pen_win=$(best "$b_pen_win" "$pen_win")
done
rows_all=$(sed -E 's/.*all_rows=([0-9]+).*/\1/' <<<"$out")
rows_pen=$(sed -E 's/.*pending_rows=([0-9]+).*/\1/' <<<"$out")
echo "\"ทั้งหมด\", empty text: $rows_all rows; window best ${b_all_win} ms, mariadb client best ${b_all_cli} ms"
awk -v a="$b_all_win" -v b="$b_all_cli" 'BEGIN { printf "ratio window / client = %.2f (goal <= 1.5)\n", a / b }'
echo "pending list from the command: $rows_pen rows; window best ${b_pen_win} ms, mariadb client best ${b_pen_cli} ms"
awk -v a="$b_pen_win" -v b="$b_pen_cli" 'BEGIN { printf "ratio window / client = %.2f\n", a / b }'
