#!/usr/bin/env bash
# The in-place upgrade of a centre's database of N complaints, while desks work on it.
# Starts a private MariaDB in DIR, builds the database the program we replace would have left
# (tests/upgrade/legacy_schema.sql, N complaints of which 2 % wait for intake), then times
#   the backup (scripts/db backup), the upgrade (scripts/db upgrade) and the restore,
# while, during the upgrade, one old desk reads the intake list and a month of tracking (the
# windows' own statements), another saves handling records and a filing channel files new
# complaints. Prints each phase's time and, per kind of work done during the upgrade, how many
# ran, how many failed and the longest one took; then checks that every complaint's intake flag
# matches its handling record (the saves made during the upgrade included). Stops the server
# at the end unless --keep.
#
#   bench/upgrade.sh N DIR [--keep]
set -euo pipefail
n=${1:?usage: bench/upgrade.sh N DIR [--keep]}
dir=${2:?usage: bench/upgrade.sh N DIR [--keep]}
keep=${3:-}
root=$(cd "$(dirname "$0")/.." && pwd)
db() { "$root/scripts/db" "$@"; }
q() { db client "$dir" -N -B velmora_db "$@"; }
now() { date +%s.%N; }
secs() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }

VELMORA_DB_BUFFER_POOL=${VELMORA_DB_BUFFER_POOL:-2G} VELMORA_DB_TLS=off db start "$dir" >/dev/null
[ "$keep" = --keep ] || trap 'db stop "$dir"' EXIT
. "$dir/conn.env"

# Kept from an earlier run (--keep; the restore at its end leaves the old program's database):
# VELMORA_BENCH_REUSE=1 starts from it.
if [ "${VELMORA_BENCH_REUSE:-}" = 1 ] && [ "$(q -e 'SELECT COUNT(*) FROM data_inc' 2>/dev/null)" = "$n" ]; then
  echo "reusing the old program's database of $n complaints in $dir"
else
t0=$(now)
db load "$dir" velmora_db "$root/tests/upgrade/legacy_schema.sql"
q <<SQL
SET NAMES utf8mb4;
SET SESSION sql_mode = '';
INSERT INTO thaiaddress VALUES ('99','00','00','เวลโมรา'), ('99','01','00','เมืองเวลโมรา'), ('99','01','01','ในเมือง');
INSERT INTO user_regist (user_cid, user_fullname, username, password, user_chk, user_status, mm_id)
  SELECT CONCAT('39000000000', LPAD(seq, 2, '0')), CONCAT('เจ้าหน้าที่ ', seq), CONCAT('officer', seq),
         CONCAT('officer', seq, '-1234'), 'staff', 'Y', IF(seq < 3, 2, 3)
    FROM seq_1_to_12;
INSERT INTO data_inc (id, full_name, cid, age, sex, occupation, numb, moo, tmb, amp, chw, telephone, memo_name,
                      memo_list_user, email, call_status_id, type_org_id, ACTIVE, DATE_TIME_UPPART, a_year, a_numb_id)
  SELECT seq, CONCAT(ELT(1 + seq % 2, 'นาย', 'นาง'), ELT(1 + seq % 5, 'สมชาย', 'สมหญิง', 'มานะ', 'มานี', 'ปิติ'), ' ผู้ร้อง', seq),
         LPAD(3100000000000 + seq % 400000, 13, '0'), 18 + seq % 60, 1 + seq % 2, LPAD(1 + seq % 10, 2, '0'),
         seq % 200, seq % 12, 'ในเมือง', 'เมืองเวลโมรา', 'เวลโมรา', CONCAT('08', LPAD(seq % 99999999, 8, '0')),
         CONCAT(ELT(1 + seq % 5, 'ถนนชำรุด', 'ไฟฟ้าดับ', 'น้ำประปาไม่ไหล', 'ขยะไม่มีคนเก็บ', 'เสียงดัง'), ' ', seq),
         REPEAT('รายละเอียดของเรื่องร้องเรียน ', 1 + seq % 8), '', 1 + seq % 10, 1 + seq % 6, 'Y',
         TIMESTAMP'2019-01-01 08:00:00' + INTERVAL (seq * (189000000 DIV $n)) SECOND, '', CONCAT('TVN-', seq)
    FROM seq_1_to_$n;
UPDATE data_inc SET a_year = YEAR(DATE_TIME_UPPART) + 543;
INSERT INTO data_level_detail (id, chkdate, chktime, chk_admin, type_org_id, call_status_id, chw_code, amp_code, tmb_code,
                               in_action_id, complaint_status_id, a_user, a_date, a_memo, d_date, d_memo, end_status)
  SELECT i.id, DATE(i.DATE_TIME_UPPART) + INTERVAL i.id % 3 DAY, '09:00:00', '3900000000001', i.type_org_id,
         i.call_status_id, '99', '01', '01', 1 + i.id % 3, 1 + i.id % 4, CONCAT('39000000000', LPAD(3 + i.id % 10, 2, '0')),
         IF(i.id % 5 = 0, NULL, DATE(i.DATE_TIME_UPPART) + INTERVAL 4 DAY), IF(i.id % 5 = 0, NULL, 'ส่งต่อหน่วยงาน'),
         IF(i.id % 5 < 2, NULL, DATE(i.DATE_TIME_UPPART) + INTERVAL 20 DAY), IF(i.id % 5 < 2, NULL, 'แจ้งผลแล้ว'),
         IF(i.id % 5 < 2, 1, 2 + i.id % 2)
    FROM data_inc i WHERE i.id % 50 <> 0;
SQL
t1=$(now)
rows=$(q -e "SELECT COUNT(*) FROM data_inc")
echo "built the old program's database: $rows complaints, $(secs "$t0" "$t1") s"
fi

t0=$(now); db backup "$dir" velmora_db >/dev/null; t1=$(now)
backup=$(ls -t "$dir"/backups/velmora_db-*.sql.gz | sed -n 1p)
echo "backup (scripts/db backup $dir velmora_db): $(secs "$t0" "$t1") s, $(du -h "$backup" | cut -f1)"

# The desks, over TCP as the program connects; each line of $dir/work.log: kind start end status.
desk() { MYSQL_PWD=$VELMORA_DB_PASSWORD mariadb --no-defaults --protocol=TCP -h127.0.0.1 -P"$VELMORA_DB_PORT" \
           -uvelmora --default-character-set=tis620 -N -B velmora_db "$@"; }
run() {
  local kind=$1 sql=$2 s e st=0
  s=$(now); desk -e "$sql" >/dev/null 2>>"$dir/work.err" || st=1; e=$(now)
  echo "$kind $s $e $st" >>"$dir/work.log"
}
rm -f "$dir/work.log" "$dir/work.err" "$dir/stop"
reader() {
  while [ ! -e "$dir/stop" ]; do
    run intake-list "SELECT * FROM show_data_inc WHERE a_status = 0 order by DATE_TIME_UPPART ASC"
    run tracking-month " SELECT s.*,s1.name as amp_name   FROM show_check_all s   LEFT JOIN show_amp_101 s1 ON s1.c_amp=concat(chw_code,amp_code)    WHERE s.date_key BETWEEN '2023-03-01'                 AND '2023-03-31'     AND s.complaint_status_id <> 4  ORDER BY s.id ASC  "
  done
}
saver() {
  local id=50
  while [ ! -e "$dir/stop" ]; do
    run intake-save "INSERT INTO data_level_detail (id, chkdate, chktime, chk_admin, type_org_id, call_status_id, a_user)
                     VALUES ($id, CURDATE(), CURTIME(), '3900000000001', 1, 1, '3900000000003')"
    run step-save "UPDATE data_level_detail SET a_date = CURDATE(), a_memo = 'รับเรื่องแล้ว' WHERE id = $id"
    run filing "INSERT INTO data_inc (full_name, memo_name, DATE_TIME_UPPART, type_org_id, call_status_id)
                VALUES ('นายยื่นใหม่ ระหว่างปรับ', 'เรื่องใหม่', NOW(), 1, 1)"
    id=$((id + 50))
    sleep 0.2
  done
}
reader & r=$!; saver & s=$!
sleep 3
t0=$(now); db upgrade "$dir" velmora_db >"$dir/upgrade.log"; t1=$(now)
sleep 3
touch "$dir/stop"; wait "$r" "$s"
echo "upgrade (scripts/db upgrade $dir velmora_db): $(secs "$t0" "$t1") s"
echo "work during the upgrade ($(secs "$t0" "$t1") s), from 3 s before to 3 s after:"
awk '{ d = $3 - $2; n[$1]++; f[$1] += $4; if (d > m[$1]) m[$1] = d; t[$1] += d }
     END { for (k in n) printf "  %-15s %5d done, %d failed, longest %.2f s, mean %.2f s\n", k, n[k], f[k], m[k], t[k] / n[k] }' \
  "$dir/work.log" | sort
[ ! -s "$dir/work.err" ] || { echo "errors:"; sort "$dir/work.err" | uniq -c | head; }
echo "complaints whose intake flag disagrees with their handling record: $(q -e 'SELECT COUNT(*) FROM data_inc i
  WHERE a_status <> EXISTS (SELECT 1 FROM data_level_detail d WHERE d.id = i.id)')"

t0=$(now); run after-intake-list "SELECT * FROM show_data_inc WHERE a_status = 0 order by DATE_TIME_UPPART ASC"; t1=$(now)
echo "intake list after the upgrade: $(secs "$t0" "$t1") s"
t0=$(now); db restore "$dir" velmora_db "$backup" --replace >/dev/null; t1=$(now)
echo "restore (scripts/db restore $dir velmora_db BACKUP --replace): $(secs "$t0" "$t1") s"
