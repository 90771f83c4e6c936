#!/usr/bin/env bash
# The lists at a million complaints: for each list, our read (Query::open) against the mariadb
# client reading the same statement in batch mode, both under /usr/bin/time -v, printing both
# times, the ratio and both peak memories; then the time of sorting the whole-range tracking list
# by a text and by a date-time column.
#   bench/million.sh [DIR]   (default /work/bench1m; loaded with 1,000,000 complaints when empty)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$root/build}
dir=${1:-/work/bench1m}
[ -x "$build/bench-million" ] || cmake --build "$build" --target bench-million demo-data >/dev/null
if [ ! -f "$dir/conn.env" ]; then
  "$root/bench/load_complaints.sh" 1000000 "$dir"
elif ! "$root/scripts/db" client "$dir" velmora_db -e 'SELECT 1' >/dev/null 2>&1; then
  "$root/scripts/db" start "$dir" >/dev/null
fi
. "$dir/conn.env"
client() { "$root/scripts/db" client "$dir" -N -B velmora_db -e "$1"; }

# The busiest officer (most received complaints) and the last month of the data.
officer=$(client "SELECT a_user FROM show_data_inc WHERE a_status = 1 GROUP BY a_user ORDER BY COUNT(*) DESC LIMIT 1")
last=$(client "SELECT MAX(date_key) FROM show_check_all")
first=$(client "SELECT MIN(date_key) FROM show_check_all")
month_from=$(client "SELECT DATE_FORMAT('$last', '%Y-%m-01')")

tracking() {
  echo "SELECT s.*,s1.name as amp_name FROM show_check_all s LEFT JOIN show_amp_101 s1 ON s1.c_amp=concat(chw_code,amp_code) WHERE s.date_key BETWEEN '$1' AND '$2' AND s.complaint_status_id <> 4 ORDER BY s.id ASC"
}
declare -a names sqls
names+=("intake waiting list");       sqls+=("SELECT * FROM show_data_inc WHERE a_status = 0 order by DATE_TIME_UPPART ASC")
names+=("processing, busy officer");  sqls+=("SELECT s.*, IF(s.a_date IS NOT NULL,1,0) a_chk, IF(s.b_date IS NOT NULL,1,0) b_chk, IF(s.c_date IS NOT NULL,1,0) c_chk, IF(s.d_date IS NOT NULL,1,0) d_chk, e.end_status_name FROM show_data_inc s LEFT JOIN end_status e ON s.end_status=e.end_status_id WHERE s.a_status = 1 AND s.a_user='$officer' ORDER BY s.DATE_TIME_UPPART ASC")
names+=("tracking, one month");       sqls+=("$(tracking "$month_from" "$last")")
names+=("tracking, whole range");     sqls+=("$(tracking "$first" "$last")")

peak_kb() { sed -n 's/.*Maximum resident set size (kbytes): //p' "$1"; }
secs() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b - a) / 1e9 }'; }
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
printf '%-26s %9s %9s %9s %6s %11s %11s %9s\n' list rows client_s ours_s ratio client_MiB ours_MiB ours_B/row
for i in "${!names[@]}"; do
  sql=${sqls[$i]}
  t0=$(date +%s%N)
  /usr/bin/time -v -o "$tmp/client.time" "$root/scripts/db" client "$dir" --batch --default-character-set=tis620 velmora_db -e "$sql" >/dev/null
  t1=$(date +%s%N)
  sortcols=()
  [ "$i" = 3 ] && sortcols=(full_name DATE_TIME_UPPART)
  t2=$(date +%s%N)
  /usr/bin/time -v -o "$tmp/ours.time" "$build/bench-million" "$VELMORA_DB_HOST" "$VELMORA_DB_PORT" "$VELMORA_DB_USER" \
    "$VELMORA_DB_PASSWORD" velmora_db "$sql" "${sortcols[@]}" >"$tmp/ours.out"
  ours_open=$(sed -n 's/.*open_ms=\([0-9]*\).*/\1/p' "$tmp/ours.out")
  rows=$(sed -n 's/^rows=\([0-9]*\).*/\1/p' "$tmp/ours.out")
  cs=$(secs "$t0" "$t1"); os=$(awk -v m="$ours_open" 'BEGIN { printf "%.2f", m / 1000 }')
  ck=$(peak_kb "$tmp/client.time"); ok=$(peak_kb "$tmp/ours.time")
  printf '%-26s %9s %9s %9s %6.2f %11.0f %11.0f %9.0f\n' "${names[$i]}" "$rows" "$cs" "$os" \
    "$(awk -v a="$os" -v b="$cs" 'BEGIN { print a / b }')" "$((ck / 1024))" "$((ok / 1024))" \
    "$(awk -v k="$ok" -v r="$rows" 'BEGIN { print r ? k * 1024 / r : 0 }')"
  grep '^sort' "$tmp/ours.out" | sed 's/^/    whole-range /' || true
done
