#!/usr/bin/env bash
# How long the intake window takes from its creation to a usable list of N waiting complaints,
# against the same statement read by the mariadb client in batch mode to /dev/null; prints both
# (best of RUNS each) and their ratio.
#
#   bench/intake_list.sh [N] [RUNS]      (default 100,000 complaints, 3 runs)
#
# The demo generator fills a private server; every handling record is then removed so that all N
# complaints wait, and a member of rights level 2 signs in.
set -euo pipefail
n=${1:-100000}; runs=${2:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$root/build}
[ -x "$build/bench-intake-list" ] && [ -x "$build/demo-data" ] || "$root/scripts/build"
dir=$(mktemp -d /tmp/velmora-bench.XXXXXX)
trap '"$root/scripts/db" stop "$dir" >/dev/null 2>&1; rm -rf "$dir"' EXIT
"$root/bench/load_complaints.sh" "$n" "$dir" >/dev/null
. "$dir/conn.env"
member=2000000000002
"$root/scripts/db" client "$dir" velmora_db >/dev/null <<SQL
SET NAMES utf8mb4;
DELETE FROM data_level_detail;
INSERT INTO user_regist (user_cid, user_fullname, username, user_chk, user_status, mm_id)
  VALUES ('$member', 'นายวัดเวลา ลงรับ', 'bench-intake', 'staff', 'Y', 2);
ANALYZE TABLE data_inc, data_level_detail;
SQL
stmt=$'SELECT * FROM show_data_inc\nWHERE a_status = 0\norder by DATE_TIME_UPPART ASC'

best_cli=""; best_win=""; rows=""
for i in $(seq "$runs"); do
  t0=$(date +%s%N)
  "$root/scripts/db" client "$dir" --batch --default-character-set=tis620 velmora_db -e "$stmt" >/dev/null
  cli=$(( ($(date +%s%N) - t0) / 1000000 ))
  out=$("$build/bench-intake-list" "$VELMORA_DB_HOST" "$VELMORA_DB_PORT" "$VELMORA_DB_USER" \
        "$VELMORA_DB_PASSWORD" velmora_db "$member" 1 2>/dev/null)
  win=$(sed -E 's/.*window_ms=([0-9]+).*/\1/' <<<"$out")
  rows=$(sed -E 's/.*rows=([0-9]+).*/\1/' <<<"$out")
  echo "run $i: mariadb client ${cli} ms, intake window ${win} ms ($out)"
  { [ -z "$best_cli" ] || [ "$cli" -lt "$best_cli" ]; } && best_cli=$cli
  { [ -z "$best_win" ] || [ "$win" -lt "$best_win" ]; } && best_win=$win
done
[ "$rows" = "$n" ] || { echo "the window listed $rows complaints, $n wait" >&2; exit 1; }
echo "waiting complaints: $n"
echo "mariadb client (batch, to /dev/null): best of $runs = ${best_cli} ms"
echo "intake window, creation to usable list: best of $runs = ${best_win} ms"
echo "last run: first rows on screen at $(sed -E 's/.*first_ms=(-?[0-9]+).*/\1/' <<<"$out") ms, event loop late by at most $(sed -E 's/.* late_ms=([0-9]+).*/\1/' <<<"$out") ms while the list was read (goal <= 100), the window's own longest stretch of work $(sed -E 's/.*late_cpu_ms=([0-9]+).*/\1/' <<<"$out") ms of CPU"
awk -v a="$best_win" -v b="$best_cli" 'BEGIN { printf "ratio window / client = %.2f (goal <= 2)\n", a / b }'
