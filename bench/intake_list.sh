#!/usr/bin/env bash
# How long the intake window takes from its creation to a usable list of N waiting complaints,
# against the same statement read by the mariadb client in batch mode to /dev/null.
#
#   bench/intake_list.sh [N] [RUNS]      (default 100000 complaints, 3 runs; best run of each)
#
# Uses a private server in $VELMORA_BUILD_DIR/benchdb (started and stopped here) and the
# bench-intake-list program of the build. Prints the figures and their ratio.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$root/build}
n=${1:-100000}; runs=${2:-3}
dir=$build/benchdb; db=velmora_bench
member=2000000000002
[ -x "$build/bench-intake-list" ] || { echo "build first: scripts/build (no $build/bench-intake-list)" >&2; exit 1; }

started=0
if ! "$root/scripts/db" client "$dir" -e 'SELECT 1' >/dev/null 2>&1; then
  "$root/scripts/db" start "$dir" >/dev/null; started=1
fi
cleanup() { [ "$started" = 1 ] && "$root/scripts/db" stop "$dir" >/dev/null 2>&1 || true; }
trap cleanup EXIT

# Complaints of realistic width: Thai names, subjects and a few lines of text each.
gen=$(mktemp); trap 'rm -f "$gen"; cleanup' EXIT
cat >"$gen" <<SQL
SET NAMES utf8mb4;
INSERT INTO user_regist (user_cid, user_fullname, username, user_chk, user_status, mm_id)
  VALUES ('$member', 'นายวัดเวลา ลงรับ', 'bench', 'staff', 'Y', 2);
INSERT INTO data_inc (full_name, cid, age, sex, occupation, numb, moo, tmb, amp, chw, telephone,
                      memo_name, memo_list_user, call_status_id, type_org_id, DATE_TIME_UPPART, a_year, a_numb_id)
SELECT CONCAT('นายสมชาย ทดสอบระบบ ', seq), LPAD(seq, 13, '1'), 20 + seq % 60, 1 + seq % 2, LPAD(1 + seq % 10, 2, '0'),
       CONCAT(seq % 300, '/', seq % 7), seq % 15, 'ในเมือง', 'เมืองบ้านเรา', 'บ้านเรา', CONCAT('08', LPAD(seq, 8, '0')),
       CONCAT('ร้องเรียนเรื่องถนนชำรุดและไฟฟ้าส่องสว่างดับ หมู่ที่ ', seq % 15, ' เลขที่ ', seq),
       REPEAT('ถนนในหมู่บ้านชำรุดเป็นหลุมเป็นบ่อ ไฟฟ้าส่องสว่างดับหลายจุด ขอให้หน่วยงานเข้าตรวจสอบ ', 3),
       1 + seq % 10, 1 + seq % 6, '2020-01-01 08:00:00' + INTERVAL seq * 17 MINUTE, '2567', CONCAT('TVN-', LPAD(seq, 8, '0'))
FROM seq_1_to_$n;
ANALYZE TABLE data_inc, data_level_detail, user_regist;
SQL
echo "loading $n waiting complaints ..." >&2
"$root/scripts/db" load "$dir" "$db" "$root/data/schema/schema.sql" "$gen" >/dev/null

# shellcheck disable=SC1091
. "$dir/conn.env"
stmt=$'SELECT * FROM show_data_inc\nWHERE a_status = 0\norder by DATE_TIME_UPPART ASC'
client_bin=$(command -v mariadb || command -v mysql)

ms() { echo $(( ($(date +%s%N) - $1) / 1000000 )); }
best_client=""; best_window=""
for i in $(seq 1 "$runs"); do
  t=$(date +%s%N)
  "$client_bin" --no-defaults -h "$VELMORA_DB_HOST" -P "$VELMORA_DB_PORT" -u "$VELMORA_DB_USER" \
    -p"$VELMORA_DB_PASSWORD" --default-character-set=tis620 -B "$db" -e "$stmt" >/dev/null
  c=$(ms "$t")
  out=$("$build/bench-intake-list" "$VELMORA_DB_HOST" "$VELMORA_DB_PORT" "$VELMORA_DB_USER" \
    "$VELMORA_DB_PASSWORD" "$db" "$member" 1 2>/dev/null)
  w=$(sed -n 's/.*window_ms=\([0-9]*\).*/\1/p' <<<"$out")
  rows=$(sed -n 's/.*rows=\([0-9]*\).*/\1/p' <<<"$out")
  echo "run $i: client ${c} ms, window ${w} ms ($out)"
  [ "$rows" = "$n" ] || { echo "the window listed $rows rows, expected $n" >&2; exit 1; }
  { [ -z "$best_client" ] || [ "$c" -lt "$best_client" ]; } && best_client=$c
  { [ -z "$best_window" ] || [ "$w" -lt "$best_window" ]; } && best_window=$w
done
echo "complaints=$n client_ms=$best_client window_ms=$best_window" \
     "ratio=$(awk -v w="$best_window" -v c="$best_client" 'BEGIN { printf "%.2f", w / c }')"
