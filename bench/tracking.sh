#!/usr/bin/env bash
# The tracking window on a loaded benchmark database (default /work/bench1m, see
# bench/load_complaints.sh): "ประมวลผลข้อมูล" over one month and over the whole range, the list
# part timed against the same statement read by the mariadb client in batch mode (to /dev/null),
# with the ratio and both peak memories; the first rows on screen, the whole press against the
# list alone and against the client running the same six statements (one after another, and all
# at once), and the longest time the event loop did not answer during the press; then "ส่งออกข้อมูล Excel" of the whole range against
# LibreOffice headless converting the same rows from CSV (in 65,535-row files: an xls sheet
# holds no more).
#
#   bench/tracking.sh [DIR] [MONTH_FROM MONTH_TO] [LO_FILES]      (build first: scripts/build)
# LO_FILES limits LibreOffice to the first files (it takes minutes per file); the ratio is then
# taken per row. The window's list alone and press take VELMORA_BENCH_ROUNDS turns (default 3), the
# best of each kept.
set -euo pipefail
export VELMORA_BENCH_ROUNDS=${VELMORA_BENCH_ROUNDS:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$root/build}
dir=${1:-/work/bench1m}
month_from=${2:-2025-03-01}; month_to=${3:-2025-03-31}; lo_files=${4:-0}
tool=$build/bench-tracking
[ -x "$tool" ] || { echo "missing $tool: run scripts/build first" >&2; exit 1; }
. "$dir/conn.env"
work=$(mktemp -d /tmp/velmora-bench-tracking.XXXXXX)
trap 'rm -rf "$work"' EXIT

client() { "$root/scripts/db" client "$dir" --batch --default-character-set=tis620 velmora_db "$@"; }

# Runs a command; prints "wall-seconds peak-KiB" (peak over the command and what it waited for).
measure() {
    /usr/bin/python3 -c '
import resource, subprocess, sys, time
t = time.monotonic()
subprocess.run(sys.argv[1:], check=True, stdout=open("'"$work"'/out", "w"), stderr=subprocess.DEVNULL)
r = resource.getrusage(resource.RUSAGE_CHILDREN)
print("%.2f %d" % (time.monotonic() - t, r.ru_maxrss))
' "$@"
}

read -r first last < <(client -N -e "SELECT MIN(date_key), MAX(date_key) FROM data_inc")
echo "database: $dir, complaints filed $first .. $last"

run_range() { # label from to [export_dir]
    local label=$1 from=$2 to=$3 exp=${4:-}
    "$tool" --sql "$from" "$to" > "$work/stmt.sql"
    read -r cli_s cli_kb < <(measure "$root/scripts/db" client "$dir" --batch --default-character-set=tis620 \
                             velmora_db -e "$(cat "$work/stmt.sql")")
    local cli_rows=$(( $(wc -l < "$work/out") - 1 ))
    read -r _ our_kb < <(measure "$tool" "$VELMORA_DB_HOST" "$VELMORA_DB_PORT" "$VELMORA_DB_USER" \
                         "$VELMORA_DB_PASSWORD" velmora_db "$from" "$to" $exp)
    local out; out=$(cat "$work/out")
    local charts_seq=0 charts_par
    for n in 1 2 3 4 5; do
        "$tool" --chart-sql "$n" "$from" "$to" > "$work/chart$n.sql"
        read -r s _ < <(measure "$root/scripts/db" client "$dir" --batch --default-character-set=tis620 \
                        velmora_db -e "$(cat "$work/chart$n.sql")")
        charts_seq=$(awk -v a="$charts_seq" -v b="$s" 'BEGIN { print a + b }')
    done
    read -r charts_par _ < <(measure bash -c '
        for f in "$@"; do "'"$root"'/scripts/db" client "'"$dir"'" --batch --default-character-set=tis620 velmora_db -e "$(cat "$f")" >/dev/null & done; wait' \
        _ "$work/stmt.sql" "$work"/chart[1-5].sql)
    local rows list press shown list_peak first alone late
    list_peak=$(sed -nE '1s/.*peak_mib=([0-9]+).*/\1/p' <<<"$out")
    rows=$(sed -nE 's/.*rows=([0-9]+).*/\1/p' <<<"$out")
    list=$(sed -nE 's/.*list_ms=([0-9]+).*/\1/p' <<<"$out")
    press=$(sed -nE 's/.*press_ms=([0-9]+).*/\1/p' <<<"$out")
    shown=$(sed -nE 's/.*shown_ms=([0-9]+).*/\1/p' <<<"$out")
    first=$(sed -nE 's/.*first_ms=(-?[0-9]+).*/\1/p' <<<"$out")
    alone=$(sed -nE 's/.*list_alone_ms=([0-9]+).*/\1/p' <<<"$out")
    late=$(sed -nE 's/.*press_late_ms=([0-9]+).*/\1/p' <<<"$out")
    [ "$rows" = "$cli_rows" ] || { echo "$label: window listed $rows rows, client $cli_rows" >&2; exit 1; }
    echo "$label ($from .. $to): $rows rows"
    echo "  mariadb client --batch: ${cli_s} s, peak memory $(awk -v k="$cli_kb" 'BEGIN{printf "%.0f MiB", k/1024}')"
    echo "  window, list part:      $(awk -v m="$list" 'BEGIN{printf "%.2f s", m/1000}') (whole press $(awk -v m="$press" 'BEGIN{printf "%.2f s", m/1000}'), grid painted at $(awk -v m="$shown" 'BEGIN{printf "%.2f s", m/1000}')), peak memory ${list_peak} MiB"
    awk -v a="$list" -v b="$cli_s" 'BEGIN { printf "  ratio list part / client = %.2f (goal <= 1.5)\n", a / 1000 / b }'
    echo "  first rows on screen:   $(awk -v m="$first" 'BEGIN{printf "%.2f s", m/1000}') (goal <= 1 s)"
    awk -v p="$press" -v l="$alone" 'BEGIN { printf "  whole press / list alone (%.2f s) = %.2f (goal <= 1.1)\n", l/1000, p / l }'
    echo "  list alone / whole press, each turn: $(sed -nE 's/.*rounds_ms=([0-9,\/]+).*/\1/p' <<<"$out") ms (best of each compared)"
    awk -v p="$press" -v a="$cli_s" -v s="$charts_seq" -v q="$charts_par" 'BEGIN {
        printf "  mariadb client, the six statements: %.2f s one after another, %.2f s all at once; whole press / those = %.2f, %.2f\n",
               a + s, q, p / 1000 / (a + s), p / 1000 / q }'
    echo "  event loop late by at most ${late} ms during the press (goal <= 100); the window's own longest stretch of work $(sed -nE 's/.*press_late_cpu_ms=([0-9]+).*/\1/p' <<<"$out") ms of CPU (at $(sed -nE 's/.*press_late_at_ms=([0-9]+).*/\1/p' <<<"$out") and $(sed -nE 's/.*press_cpu_at_ms=([0-9]+).*/\1/p' <<<"$out") ms into the press)"
    if [ -n "$exp" ]; then
        whole_rows=$rows
        export_ms=$(sed -nE 's/.*export_ms=([0-9]+).*/\1/p' <<<"$out")
        export_late=$(sed -nE 's/.*export_late_ms=([0-9]+).*/\1/p' <<<"$out")
        echo "  export of the grid:     $(awk -v m="$export_ms" 'BEGIN{printf "%.2f s", m/1000}'), workbook $(awk -v b="$(stat -c %s "$exp/สรุปข้อมูล TVN.xls")" 'BEGIN{printf "%.1f MiB", b/1048576}'), $(/usr/bin/python3 -c 'import sys, xlrd; b = xlrd.open_workbook(sys.argv[1], on_demand=True); print(b.nsheets, "sheets")' "$exp/สรุปข้อมูล TVN.xls"), peak memory of the whole run $(awk -v k="$our_kb" 'BEGIN{printf "%.0f MiB", k/1024}'), event loop late by at most ${export_late} ms"
    fi
}

run_range "one month" "$month_from" "$month_to"
mkdir -p "$work/export"
run_range "whole range" "$first" "$last" "$work/export"

# LibreOffice on the same rows: the 34 shown fields as CSV, in files of one sheet each.
command -v soffice >/dev/null || { echo "LibreOffice (soffice) is not installed: export comparison skipped"; exit 0; }
fields="id,a_year,a_numb_id,date_key,memo_name,memo_list_user,sex_name,type_org_name,call_status_name,occupation_name,a_status,admin1,chkdate,chktime,chk_a,complaint_status_name,chw_code,amp_code,tmb_code,in_action_id,admin2,a_chk,a_date,chk_b,b_chk,b_date,c_chk,c_date,d_chk,d_date,chk_c,end_status,end_status_name,chk_d"
"$tool" --sql "$first" "$last" | sed "s/SELECT s\.\*,s1\.name as amp_name/SELECT $fields/" > "$work/csv.sql"
client --default-character-set=utf8mb4 -e "$(cat "$work/csv.sql")" | /usr/bin/python3 -c '
import csv, sys
out, n, w, f = sys.argv[1], 0, None, None
head = sys.stdin.readline().rstrip("\n").split("\t")
for line in sys.stdin:
    if n % 65535 == 0:
        if f: f.close()
        f = open("%s/part%02d.csv" % (out, n // 65535), "w", newline="", encoding="utf-8")
        w = csv.writer(f); w.writerow(head)
    w.writerow(["" if v == "NULL" else v.replace("\\n", "\n") for v in line.rstrip("\n").split("\t")])
    n += 1
if f: f.close()
' "$work"
if [ "$lo_files" -gt 0 ]; then
    ls "$work"/part*.csv | tail -n +$(( lo_files + 1 )) | xargs -r rm -f
fi
parts=$(ls "$work"/part*.csv | wc -l)
lo_rows=$(( $(cat "$work"/part*.csv | /usr/bin/python3 -c 'import csv, sys; print(sum(1 for _ in csv.reader(sys.stdin)))') - parts ))
profile="-env:UserInstallation=file://$work/lo-profile"
printf 'a\n1\n' > "$work/warm.csv"
soffice "$profile" --headless --convert-to xls --outdir "$work/warm" "$work/warm.csv" >/dev/null 2>&1
read -r lo_s lo_kb < <(measure soffice "$profile" --headless --infilter="CSV:44,34,76,1" \
    --convert-to 'xls:MS Excel 97' --outdir "$work/lo" "$work"/part*.csv)
echo "LibreOffice, the same rows from CSV ($parts files, $lo_rows rows): ${lo_s} s, peak memory $(awk -v k="$lo_kb" 'BEGIN{printf "%.0f MiB", k/1024}')"
awk -v a="$lo_s" -v ar="$lo_rows" -v b="$export_ms" -v br="$whole_rows" \
    'BEGIN { printf "ratio LibreOffice / our export, per row = %.1f (goal >= 10)\n", (a / ar) / (b / 1000 / br) }'
