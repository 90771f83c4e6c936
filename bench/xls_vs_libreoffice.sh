#!/usr/bin/env bash
# Our xls-from-csv against LibreOffice headless, both turning the same CSV file of 65,536 lines
# (a header and 65,535 rows) x 34 columns of tracking-like data (Thai texts, dates, times,
# numbers) into an Excel 97-2003 workbook. Prints wall times, their ratio and peak memory.
#   bench/xls_vs_libreoffice.sh [ROWS]      (build first: scripts/build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BUILD_DIR:-$root/build}
rows=${1:-65535}
tool=$build/xls-from-csv
[ -x "$tool" ] || { echo "missing $tool: run scripts/build first" >&2; exit 1; }
command -v soffice >/dev/null || { echo "LibreOffice (soffice) is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work/tracking.csv" "$rows" <<'PY'
import csv, datetime, random, sys
path, rows = sys.argv[1], int(sys.argv[2])
rnd = random.Random(7)
titles = ["ถนนชำรุดเป็นหลุมบ่อ", "ไฟฟ้าส่องสว่างดับทั้งซอย", "ขยะไม่ได้รับการจัดเก็บ", "น้ำประปาไม่ไหล",
          "เสียงดังรบกวนยามวิกาล", "ขอความช่วยเหลือค่าครองชีพ", "ร้องเรียนเจ้าหน้าที่", "น้ำท่วมขัง"]
names = ["สมชาย ใจดี", "มาลี ศรีสุข", "ประเสริฐ วงศ์ไทย", "วิภา แก้วมณี", "John Smith", "อรุณี ทองคำ"]
places = ["เมือง", "บ้านโป่ง", "โพธาราม", "ดำเนินสะดวก", "บางแพ", "ปากท่อ", "วัดเพลง", "จอมบึง"]
status = ["รับเรื่องแล้ว", "อยู่ระหว่างดำเนินการ", "ยุติเรื่อง", "ส่งต่อหน่วยงาน"]
head = (["ลำดับ:number", "เลขที่เรื่อง", "เรื่อง", "รายละเอียด", "ผู้ร้องเรียน", "โทรศัพท์", "จังหวัด", "อำเภอ",
         "ตำบล", "ช่องทาง", "ประเภท", "ปัญหา", "วันที่ร้องเรียน:date", "เวลา:time", "วันที่รับเรื่อง:date",
         "เวลารับ:time", "ผู้รับเรื่อง", "สถานะรับ", "หน่วยงาน", "ผู้รับผิดชอบ"]
        + ["ขั้นที่ %d:date" % i for i in range(1, 5)]
        + ["บันทึกขั้นที่ %d" % i for i in range(1, 5)]
        + ["สถานะสุดท้าย", "บันทึกเมื่อ:datetime"]
        + ["ระยะ %s:number" % c for c in "ABCD"])
assert len(head) == 34, len(head)
start = datetime.date(2023, 10, 1)
with open(path, "w", newline="", encoding="utf-8") as f:
    w = csv.writer(f)
    w.writerow(head)
    for i in range(rows):
        d = start + datetime.timedelta(days=rnd.randrange(365))
        steps = [d + datetime.timedelta(days=rnd.randrange(1, 30) * k) for k in range(1, 5)]
        t = "%02d:%02d:%02d" % (rnd.randrange(8, 18), rnd.randrange(60), rnd.randrange(60))
        w.writerow([i + 1, "TVN-%06d" % (i + 1), rnd.choice(titles),
                    "%s บริเวณหมู่ %d %s เรื่องที่ %d" % (rnd.choice(titles), rnd.randrange(1, 15),
                                                      rnd.choice(places), i + 1),
                    rnd.choice(names), "08%08d" % rnd.randrange(10**8), "ราชบุรี", rnd.choice(places),
                    rnd.choice(places), rnd.choice(["โทรศัพท์", "เว็บไซต์", "จดหมาย", "มาด้วยตนเอง"]),
                    rnd.choice(["ร้องเรียน", "ร้องทุกข์", "ขอความช่วยเหลือ"]), rnd.choice(titles),
                    d.isoformat(), t, d.isoformat(), t, rnd.choice(names), rnd.choice(status),
                    "อบต.%s" % rnd.choice(places), rnd.choice(names)]
                   + [s.isoformat() for s in steps]
                   + ["ดำเนินการขั้นที่ %d เรื่อง %d" % (k, i + 1) for k in range(1, 5)]
                   + [rnd.choice(status), "%s %s" % (steps[3].isoformat(), t)]
                   + [rnd.randrange(40) for _ in range(4)])
PY

# Runs a command; prints "wall-seconds cpu-seconds peak-KiB" (CPU and peak over the command and
# everything it waited for).
measure() {
    /usr/bin/python3 -c '
import resource, subprocess, sys, time
t = time.monotonic()
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
r = resource.getrusage(resource.RUSAGE_CHILDREN)
print("%.2f %.2f %d" % (time.monotonic() - t, r.ru_utime + r.ru_stime, r.ru_maxrss))
' "$@"
}

profile="-env:UserInstallation=file://$work/lo-profile"
# LibreOffice builds its profile on the first start: do that before timing.
printf 'a\n1\n' > "$work/warm.csv"
soffice "$profile" --headless --convert-to xls --outdir "$work" "$work/warm.csv" >/dev/null 2>&1

read -r ours_s ours_cpu ours_kb < <(measure "$tool" "$work/tracking.csv" "$work/ours.xls")
read -r lo_s lo_cpu lo_kb < <(measure soffice "$profile" --headless --infilter="CSV:44,34,76,1" \
    --convert-to 'xls:MS Excel 97' --outdir "$work/lo" "$work/tracking.csv")

mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }
size() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.1f MiB", b / 1048576 }'; }
echo "input:        $(( rows + 1 )) lines x 34 columns, $(size "$work/tracking.csv") of CSV"
echo "xls-from-csv: ${ours_s} s (CPU ${ours_cpu} s), peak memory $(mib "$ours_kb"), workbook $(size "$work/ours.xls")"
echo "LibreOffice:  ${lo_s} s (CPU ${lo_cpu} s), peak memory $(mib "$lo_kb"), workbook $(size "$work/lo/tracking.xls")"
awk -v a="$lo_s" -v b="$ours_s" 'BEGIN { printf "ratio:        xls-from-csv is %.1fx faster\n", a / b }'
