#!/usr/bin/env bash
# A centre's database through scripts/db on a server of its own: the upgrade refuses a database
# it does not know and changes nothing, refuses to run without a recent backup, changes nothing
# when run twice, and a restore of the backup taken before it gives every table back with the
# checksum it had; the account check names anonymous accounts and accounts without a password.
set -euo pipefail
root=${VELMORA_SOURCE_DIR:?}
here=$root/tests/upgrade
work=$(mktemp -d)
srv=$work/server
cleanup() { "$root/scripts/db" stop "$srv" >/dev/null 2>&1 || true; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
db() { "$root/scripts/db" "$@"; }
q() { db client "$srv" -N -B "$@"; }

VELMORA_DB_TLS=off db start "$srv" >/dev/null

legacy() { db load "$srv" "$1" "$here/legacy_schema.sql" "$here/legacy_data.sql"; }

# Every object of a database as the server describes it, and every table's checksum.
snapshot() {
  local d=$1
  q -e "SELECT TABLE_NAME, TABLE_TYPE, ENGINE FROM information_schema.TABLES WHERE TABLE_SCHEMA='$d' ORDER BY 1;
        SELECT TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION, COLUMN_TYPE, IS_NULLABLE, COLUMN_DEFAULT, EXTRA,
               GENERATION_EXPRESSION, COLLATION_NAME
          FROM information_schema.COLUMNS WHERE TABLE_SCHEMA='$d' ORDER BY 1, 3;
        SELECT TABLE_NAME, INDEX_NAME, SEQ_IN_INDEX, COLUMN_NAME, NON_UNIQUE
          FROM information_schema.STATISTICS WHERE TABLE_SCHEMA='$d' ORDER BY 1, 2, 3;
        SELECT TRIGGER_NAME, EVENT_OBJECT_TABLE, ACTION_TIMING, EVENT_MANIPULATION, ACTION_ORDER, ACTION_STATEMENT
          FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA='$d' ORDER BY 1;
        SELECT TABLE_NAME, VIEW_DEFINITION FROM information_schema.VIEWS WHERE TABLE_SCHEMA='$d' ORDER BY 1;
        SELECT ROUTINE_NAME, ROUTINE_DEFINITION FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA='$d' ORDER BY 1;"
  checksums "$d"
}
checksums() {
  local tables
  tables=$(q -e "SELECT GROUP_CONCAT(CONCAT('\`', TABLE_NAME, '\`') ORDER BY TABLE_NAME) FROM information_schema.TABLES
                 WHERE TABLE_SCHEMA='$1' AND TABLE_TYPE='BASE TABLE'")
  q "$1" -e "CHECKSUM TABLE $tables EXTENDED"
}

# 1. Databases it does not know: refused with the finding named, nothing changed.
while IFS='|' read -r name change expect; do
  legacy refused
  q refused -e "SET SESSION sql_mode=''; $change"
  before=$(snapshot refused)
  if out=$(db upgrade "$srv" refused --without-backup 2>&1); then fail "$name: upgraded"; fi
  grep -qF "nothing was changed" <<<"$out" || fail "$name: no clear message: $out"
  grep -qF "$expect" <<<"$out" || fail "$name: '$expect' not named in: $out"
  [ "$(snapshot refused)" = "$before" ] || fail "$name: the refused upgrade changed the database"
done <<'CASES'
a missing table|DROP TABLE log_chk|missing table log_chk
a missing column|ALTER TABLE data_level_detail DROP COLUMN d_memo|missing column data_level_detail.d_memo
a date kept as text|ALTER TABLE data_inc MODIFY DATE_TIME_UPPART VARCHAR(30)|data_inc.DATE_TIME_UPPART is varchar
a number kept as text|ALTER TABLE data_level_detail MODIFY end_status VARCHAR(5)|data_level_detail.end_status is varchar
a view where a table was|DROP TABLE sex_list; CREATE VIEW sex_list AS SELECT 1 AS sex_id, 'x' AS sex_name|sex_list is a view
a table of another engine|ALTER TABLE organize_list ENGINE=MyISAM|organize_list uses MyISAM
a flag column of our name but not ours|ALTER TABLE data_inc ADD COLUMN a_status CHAR(1)|data_inc.a_status exists as char(1)
two handling records of one complaint|ALTER TABLE data_level_detail DROP PRIMARY KEY; INSERT INTO data_level_detail (id) VALUES (4)|more than one handling record (4)
CASES

# 2. Without a backup within the hour the upgrade does not start.
legacy centre
before=$(snapshot centre)
if out=$(db upgrade "$srv" centre --backups "$work/backups" 2>&1); then fail "upgraded without a backup"; fi
grep -qF "no backup of centre" <<<"$out" || fail "refusal without a backup unclear: $out"
[ "$(snapshot centre)" = "$before" ] || fail "the refused upgrade changed the database"

# 3. Backup, upgrade, upgrade again: the second run changes nothing.
db backup "$srv" centre --backups "$work/backups" >/dev/null
backup=$(ls "$work/backups"/centre-*.sql.gz)
[ "$(stat -c %a "$backup")" = 600 ] || fail "backup readable by others"
db upgrade "$srv" centre --backups "$work/backups" >"$work/first.log" || fail "upgrade failed: $(cat "$work/first.log")"
grep -q '^upgraded centre in ' "$work/first.log" || fail "no time reported"
[ "$(q centre -e 'SELECT COUNT(*) FROM complaint_history')" = 0 ] || fail "the upgrade wrote history lines"
once=$(snapshot centre)
[ "$once" != "$before" ] || fail "the upgrade changed nothing"
db upgrade "$srv" centre --backups "$work/backups" >/dev/null
[ "$(snapshot centre)" = "$once" ] || { diff <(echo "$once") <(snapshot centre) >&2; fail "the second upgrade changed the database"; }

# It only added: every stored value of the old tables is as it was.
legacy pristine
for t in data_inc data_level_detail user_regist thaiaddress; do
  cols=$(q -e "SELECT GROUP_CONCAT(CONCAT('\`', COLUMN_NAME, '\`') ORDER BY ORDINAL_POSITION) FROM information_schema.COLUMNS
               WHERE TABLE_SCHEMA='pristine' AND TABLE_NAME='$t'")
  [ "$(q centre -e "SELECT MD5(GROUP_CONCAT(MD5(CONCAT_WS('|', $cols)) ORDER BY MD5(CONCAT_WS('|', $cols)))) FROM $t")" \
    = "$(q pristine -e "SELECT MD5(GROUP_CONCAT(MD5(CONCAT_WS('|', $cols)) ORDER BY MD5(CONCAT_WS('|', $cols)))) FROM $t")" ] \
    || fail "stored values of $t changed"
done

# 4. The restore gives the database back as it was before the upgrade, checksums and all.
db restore "$srv" centre "$backup" >/dev/null 2>&1 && fail "restore replaced a database without --replace"
db restore "$srv" centre "$backup" --replace >/dev/null
[ "$(snapshot centre)" = "$before" ] || { diff <(echo "$before") <(snapshot centre) >&2; fail "restored database differs"; }
# Thai text came back as the same TIS-620 bytes ("นาย" of the first complaint's name).
[ "$(q centre -e 'SELECT HEX(LEFT(full_name, 3)) FROM data_inc WHERE id = 1')" = "B9D2C2" ] || fail "text not TIS-620 after restore"

# 5. The account check: an anonymous account and one without a password are named, and the
#    upgrade reports them too (and still runs).
db check "$srv" >/dev/null || fail "a fresh private server has accounts to mend"
q -e "CREATE USER ''@'localhost'; CREATE USER 'nopass'@'%'"
if out=$(db check "$srv"); then fail "check found nothing"; fi
grep -qF "''@'localhost': anonymous account" <<<"$out" || fail "anonymous account not named: $out"
grep -qF "'nopass'@'%': signs in without a password" <<<"$out" || fail "account without password not named: $out"
out=$(db upgrade "$srv" centre --without-backup)
grep -qF "''@'localhost': anonymous account" <<<"$out" || fail "upgrade did not report the accounts: $out"
echo ok
