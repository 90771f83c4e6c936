/*
 * Builds the two SQL statements behind the list and holds the table of its columns, which the
 * Excel export reads as well. Both statements take the same columns, source and date range.
 * processSql() turns the search text into an extra column and keeps the rows that do not match,
 * while searchSql() filters by it. Callers bind :date1, :date2 and :pattern, for which dateKey()
 * and likePattern() give the text forms.
 */
#include "TrackingStatements.h"

#include "complaint/HistoryStatements.h"

#include <QPair>

namespace Tracking {

namespace {
// Both statements share their columns, source and date range; the dates are bound values.
// The complaint's age (in days, for the overdue mark) follows the columns of the view.
const QString kColumns = QStringLiteral(" SELECT s.*,s1.name as amp_name, ") + HistoryStatements::ageColumn();
// The left join keeps complaints without a matching district row, with amp_name NULL. The join key
// is both codes run together, so 45 and 01 look up 4501. BETWEEN includes both dates. The
// statements append their further conditions to this WHERE.
const QString kSource = QStringLiteral("   FROM show_check_all s"
                                       "   LEFT JOIN show_amp_101 s1 ON s1.c_amp=concat(chw_code,amp_code)"
                                       "    WHERE s.date_key BETWEEN :date1  "
                                       "               AND :date2    ");
} // namespace

// The order by id matters beyond the display: chart 4 shows its groups in the order their first
// rows arrive, and each group is named by that row. A NULL status is dropped together with the
// excluded one, because a comparison with NULL is never true.
QString processSql()
{
    // search_match is chart 4's test of the search text, made by the server so that the chart can
    // be counted from these rows.
    return kColumns + QStringLiteral(", (s.a_numb_id LIKE :pattern OR s.memo_name LIKE :pattern) AS search_match")
           + kSource
           + QStringLiteral(" AND s.complaint_status_id <> %1  ORDER BY s.id ASC  ").arg(kRefusedIntakeStatus);
}

QString searchSql()
{
    // The two alternatives are grouped, so the range and the exclusion hold for both.
    return kColumns + kSource
           + QStringLiteral(" AND complaint_status_id <> %1 "
                                    " AND (a_numb_id LIKE :pattern OR memo_name LIKE :pattern) "
                                    "ORDER BY id ASC")
                         .arg(kRefusedIntakeStatus);
}

// Zero-padded with the year first, as in 2024-03-05, so comparing as text gives the same order as
// comparing dates. An invalid date gives an empty text.
QString dateKey(const QDate &date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

// The text goes in unchanged, so a % or _ typed by the user acts as a wildcard.
QString likePattern(const QString &text) { return QLatin1Char('%') + text + QLatin1Char('%'); }

QString successMessage() { return QStringLiteral("ประมวลผลข้อมูลสำเร็จ"); }

QString emptyDateMessage(const QString &caption)
{
    return QStringLiteral("กรุณาระบุวันที่ในช่อง \"%1\" ก่อน").arg(caption);
}

QString exportFileName() { return QStringLiteral("สรุปข้อมูล TVN.xls"); }

QString exportSheetName() { return QStringLiteral("ข้อมูลร้องเรียน"); }

// A column's position in this list is its number: the export takes the grid's visible column
// numbers straight into it, so an inserted entry shifts those after it. An empty field name marks
// a column that the query does not supply. The list is built on the first call and the reference
// stays valid.
const QList<Column> &columns()
{
    using K = ColumnKind;
    static const QList<Column> list = {
        {QString(), QStringLiteral("##"), K::RowNumber, 64},
        {QStringLiteral("a_year"), QStringLiteral("ข้อมูลปี"), K::Text, 60},
        {QStringLiteral("a_numb_id"), QStringLiteral("รหัส"), K::Text, 130},
        {QStringLiteral("date_key"), QStringLiteral("วันที่แจ้งเรื่อง"), K::Text, 95},
        {QStringLiteral("memo_name"), QStringLiteral("เรื่องร้องเรียน"), K::Text, 220},
        {QStringLiteral("memo_list_user"), QStringLiteral("รายละเอียด"), K::MultiLine, 320},
        {QStringLiteral("sex_name"), QStringLiteral("เพศ"), K::Text, 50},
        {QStringLiteral("type_org_name"), QStringLiteral("ประเภท"), K::Text, 140},
        {QStringLiteral("call_status_name"), QStringLiteral("ปัญหา"), K::Text, 180},
        {QStringLiteral("occupation_name"), QStringLiteral("อาชีพ"), K::Text, 120},
        {QStringLiteral("a_status"), QStringLiteral("สถานะลงรับ"), K::StepIcon, 72},
        {QStringLiteral("admin1"), QStringLiteral("จนท.ลงรับ"), K::Text, 150},
        {QStringLiteral("chkdate"), QStringLiteral("วันที่ลงรับ"), K::Date, 90},
        {QStringLiteral("chktime"), QStringLiteral("เวลาลงรับ"), K::Time, 75},
        {QStringLiteral("chk_a"), QStringLiteral("ระยะเวลาลงรับ"), K::AsView, 95},
        {QStringLiteral("complaint_status_name"), QStringLiteral("ประเภทการลงรับ"), K::Text, 200},
        {QStringLiteral("chw_code"), QStringLiteral("จังหวัด"), K::Text, 60},
        {QStringLiteral("amp_code"), QStringLiteral("อำเภอ"), K::Text, 55},
        {QStringLiteral("tmb_code"), QStringLiteral("ตำบล"), K::Text, 55},
        {QStringLiteral("in_action_id"), QStringLiteral("อยู่ในอำนาจ"), K::Number, 80},
        {QStringLiteral("admin2"), QStringLiteral("จนท. ผู้รับผิดชอบ"), K::Text, 150},
        {QStringLiteral("a_chk"), QString(), K::StepIcon, 30},
        {QStringLiteral("a_date"), QStringLiteral("วันที่รับเรื่อง"), K::Date, 95},
        {QStringLiteral("chk_b"), QStringLiteral("ระยะเวลาดำเนินการ"), K::AsView, 120},
        {QStringLiteral("b_chk"), QString(), K::StepIcon, 30},
        {QStringLiteral("b_date"), QStringLiteral("เสนอผู้บังคับบัญชา"), K::Date, 120},
        {QStringLiteral("c_chk"), QString(), K::StepIcon, 30},
        {QStringLiteral("c_date"), QStringLiteral("แจ้งหน่วยงานที่เกี่ยวข้อง"), K::Date, 150},
        {QStringLiteral("d_chk"), QString(), K::StepIcon, 30},
        {QStringLiteral("d_date"), QStringLiteral("แจ้งผลการพิจารณา"), K::Date, 120},
        {QStringLiteral("chk_c"), QStringLiteral("ระยะเวลาดำเนินงาน"), K::AsView, 120},
        {QStringLiteral("end_status"), QString(), K::EndIcon, 30},
        {QStringLiteral("end_status_name"), QStringLiteral("สถานะเรื่องร้องเรียน"), K::Text, 200},
        {QStringLiteral("chk_d"), QStringLiteral("ระยะเวลาทั้งสิ้น"), K::AsView, 105},
        {QStringLiteral("age_days"), HistoryStatements::ageCaption(), K::Age, 120},
    };
    return list;
}

// Ignores letter case and gives -1 for an unknown name. Entries without a field name are passed
// over, so an empty name finds nothing instead of the row number column.
int columnIndex(const QString &field)
{
    const QList<Column> &list = columns();
    for (int i = 0; i < list.size(); ++i)
        if (!list.at(i).field.isEmpty() && list.at(i).field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Pairs a value's text with a picture name that TrackingIcons::icon() has to know. Other column
// kinds give an empty list.
QList<QPair<QString, QString>> iconValues(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::StepIcon:
        return {{QStringLiteral("1"), QStringLiteral("tick")}, {QStringLiteral("0"), QStringLiteral("cross")}};
    case ColumnKind::EndIcon:
        // A complaint without an end status (no handling record yet) reads empty.
        return {{QStringLiteral("3"), QStringLiteral("done")},
                {QStringLiteral("1"), QStringLiteral("in_hand")},
                {QStringLiteral("2"), QStringLiteral("forwarded")},
                {QStringLiteral("0"), QStringLiteral("no_entry")},
                {QString(), QStringLiteral("no_entry")}};
    default:
        return {};
    }
}

// Values are compared as text, so the number 1 and the text "1" both find "tick" in a step column.
// NULL is compared as empty text: an end column shows "no_entry" for it, while a step column has
// no such pair and gets an empty name, as for any unlisted value.
QString iconName(ColumnKind kind, const QVariant &value)
{
    const QString text = value.isNull() ? QString() : value.toString();
    for (const auto &[v, name] : iconValues(kind))
        if (v == text)
            return name;
    return {};
}

} // namespace Tracking
