/*
 * Builds the SQL text, captions and display strings for complaint history, earlier complaints and
 * complaint age; nothing here runs a query or keeps changing state. The table returned by fields()
 * drives the history part: its order, captions and code lookups all flow into historyList() and
 * fieldCaption(). For earlier complaints, complainant() first picks the search column, which the
 * caller then passes to earlierCount(), earlierList() and earlierText(). Column and table names
 * are pasted into the SQL as text, so they must come from the constants here, while values stay as
 * named parameters.
 */
#include "HistoryStatements.h"

#include <QDate>

namespace HistoryStatements {

// actionCaption() recognises a stored action by rebuilding these same strings, so with another
// format the lines already stored would be captioned as changes made outside the program.
QString stepAction(int step) { return QStringLiteral("step%1").arg(step); }

// User variables live in one database session, so setting and clearing must run on the same
// connection as the save between them.
QString setStamp() { return QStringLiteral("SET @velmora_member = :member, @velmora_action = :action"); }
QString clearStamp() { return QStringLiteral("SET @velmora_member = NULL, @velmora_action = NULL"); }

// The order of the entries is also the order of fields within a history line, through
// fieldOrder(). Names go between SQL quotes unescaped, so an entry must not contain a quote.
const QList<Field> &fields()
{
    // The last three values are table, key column and name column. Where they are empty, as for
    // chw_code, history shows the bare stored value.
    static const QList<Field> list = {
        {QStringLiteral("id"), QStringLiteral("รหัส"), {}, {}, {}},
        {QStringLiteral("chkdate"), QStringLiteral("วันที่รับเรื่อง"), {}, {}, {}},
        {QStringLiteral("chktime"), QStringLiteral("เวลา"), {}, {}, {}},
        {QStringLiteral("chk_admin"), QStringLiteral("เจ้าหน้าที่รับเรื่อง"), QStringLiteral("user_regist"),
         QStringLiteral("user_cid"), QStringLiteral("user_fullname")},
        {QStringLiteral("type_org_id"), QStringLiteral("จัดกลุ่มตามประเภท"), QStringLiteral("type_org"),
         QStringLiteral("type_org_id"), QStringLiteral("type_org_name")},
        {QStringLiteral("call_status_id"), QStringLiteral("จัดกลุ่มตามปัญหา"), QStringLiteral("call_status"),
         QStringLiteral("call_status_id"), QStringLiteral("call_status_name")},
        {QStringLiteral("chw_code"), QStringLiteral("จังหวัด"), {}, {}, {}},
        {QStringLiteral("amp_code"), QStringLiteral("อำเภอ"), {}, {}, {}},
        {QStringLiteral("tmb_code"), QStringLiteral("ตำบล"), {}, {}, {}},
        {QStringLiteral("in_action_id"), QStringLiteral("การจัดกลุ่ม"), QStringLiteral("in_action"),
         QStringLiteral("in_action_id"), QStringLiteral("in_action_name")},
        {QStringLiteral("complaint_status_id"), QStringLiteral("สถานะการรับเรื่อง"), QStringLiteral("complaint_status"),
         QStringLiteral("complaint_status_id"), QStringLiteral("complaint_status_name")},
        {QStringLiteral("a_user"), QStringLiteral("ส่งเรื่องให้เจ้าหน้าที่"), QStringLiteral("user_regist"),
         QStringLiteral("user_cid"), QStringLiteral("user_fullname")},
        {QStringLiteral("a_date"), QStringLiteral("วันที่รับเรื่องส่งต่อ"), {}, {}, {}},
        {QStringLiteral("a_memo"), QStringLiteral("รายละเอียด ขั้นที่ 1"), {}, {}, {}},
        {QStringLiteral("b_date"), QStringLiteral("วันที่เสนอ"), {}, {}, {}},
        {QStringLiteral("b_memo"), QStringLiteral("รายละเอียด ขั้นที่ 2"), {}, {}, {}},
        {QStringLiteral("c_date"), QStringLiteral("วันที่ประสาน"), {}, {}, {}},
        {QStringLiteral("c_memo"), QStringLiteral("รายละเอียด ขั้นที่ 3"), {}, {}, {}},
        {QStringLiteral("d_date"), QStringLiteral("วันที่แจ้งผล"), {}, {}, {}},
        {QStringLiteral("d_memo"), QStringLiteral("รายละเอียด ขั้นที่ 4"), {}, {}, {}},
        {QStringLiteral("end_status"), QStringLiteral("สถานะการดำเนินการ"), QStringLiteral("end_status"),
         QStringLiteral("end_status_id"), QStringLiteral("end_status_name")},
    };
    return list;
}

QString fieldCaption(const QString &name)
{
    // A column missing from the table is shown under its own name instead of a blank caption.
    for (const Field &f : fields())
        if (f.name == name)
            return f.caption;
    return name;
}

namespace {
// The name of a code value of the line's field, from the field's own table.
QString nameOf(const QString &valueColumn)
{
    // For old_value, the chk_admin entry adds WHEN 'chk_admin' THEN (SELECT l.user_fullname FROM
    // user_regist l WHERE l.user_cid = f.old_value LIMIT 1). LIMIT 1 keeps the subquery to a
    // single value if a key occurs twice. With no ELSE, fields without a lookup table yield NULL,
    // which valueText() takes as "no name".
    QString sql = QStringLiteral("CASE f.field");
    for (const Field &f : fields()) {
        if (f.lookupTable.isEmpty())
            continue;
        sql += QStringLiteral(" WHEN '%1' THEN (SELECT l.%2 FROM %3 l WHERE l.%4 = f.%5 LIMIT 1)")
                   .arg(f.name, f.lookupName, f.lookupTable, f.lookupKey, valueColumn);
    }
    return sql + QStringLiteral(" END");
}

QString fieldOrder()
{
    QStringList names;
    for (const Field &f : fields())
        names << u'\'' + f.name + u'\'';
    // FIELD() gives the position counted from 1, and 0 for a name not in the list, so unknown
    // fields sort ahead of the known ones.
    return QStringLiteral("FIELD(f.field, %1)").arg(names.join(u','));
}
} // namespace

QString historyList()
{
    // Gives one row per field, repeating the line's own columns. The inner join drops a line that
    // has no field rows, while the left join keeps lines whose member is NULL or unknown.
    return QStringLiteral("SELECT h.history_id, h.changed_at, h.member_cid, u.user_fullname AS member_name, h.action,"
                          " h.operation, f.field, f.old_value, f.new_value, %1 AS old_name, %2 AS new_name"
                          " FROM complaint_history h"
                          " JOIN complaint_history_field f ON f.history_id = h.history_id"
                          " LEFT JOIN user_regist u ON u.user_cid = h.member_cid"
                          " WHERE h.id = :id"
                          " ORDER BY h.history_id DESC, %3")
        .arg(nameOf(QStringLiteral("old_value")), nameOf(QStringLiteral("new_value")), fieldOrder());
}

QString actionCaption(const QVariant &action, const QString &operation)
{
    // A NULL action becomes an empty string, matches neither the intake nor a step, and so ends at
    // the captions for changes made outside the program.
    const QString a = action.toString();
    if (a == QLatin1String(kActionIntake))
        return operation == u"I" ? QStringLiteral("รับเรื่อง") : QStringLiteral("แก้ไขการรับเรื่อง");
    for (int step = 1; step <= 4; ++step)
        if (a == stepAction(step))
            return QStringLiteral("บันทึกขั้นที่ %1").arg(step);
    return operation == u"I" ? QStringLiteral("เพิ่มจากภายนอกโปรแกรม") : QStringLiteral("แก้ไขจากภายนอกโปรแกรม");
}

QString valueText(const QVariant &value, const QVariant &name)
{
    if (value.isNull())
        return QStringLiteral("(ว่าง)");
    // Dates as the windows show them.
    const QDate date = QDate::fromString(value.toString(), QStringLiteral("yyyy-MM-dd"));
    // The date test comes before the name test and needs the whole text to match: "2024-03-05"
    // becomes "05/03/2024", while a value with a time part falls through unchanged.
    if (date.isValid())
        return date.toString(QStringLiteral("dd/MM/yyyy"));
    if (name.isNull() || name.toString().isEmpty())
        return value.toString();
    // Both texts are filled in by one arg() call, so a name that itself contains "%2" is not
    // expanded again.
    return QStringLiteral("%1 (%2)").arg(name.toString(), value.toString());
}

QString outsideMember() { return QStringLiteral("(ไม่ระบุ: ภายนอกโปรแกรม)"); }

namespace {
// Counts digits and skips separators, so "1-2345-67890-12-3" counts as 13.
int digits(const QString &s)
{
    int n = 0;
    for (const QChar c : s)
        n += c.isDigit() ? 1 : 0;
    return n;
}
} // namespace

// "0000000000000" has 13 digits but leaves zeros true, so the telephone is tried next;
// "02-123-4567" has 9 digits and qualifies. The text is returned with its separators untouched.
Complainant complainant(const QVariant &cid, const QVariant &telephone)
{
    const QString c = cid.toString();
    const QString t = telephone.toString();
    bool zeros = true;
    for (const QChar ch : c)
        if (ch.isDigit() && ch != u'0')
            zeros = false;
    if (digits(c) == 13 && !zeros)
        return {QStringLiteral("cid"), c};
    if (digits(t) >= 9)
        return {QStringLiteral("telephone"), t};
    // The empty column means no search is possible; callers must test it before building a
    // statement, or the SQL would read "s. = :value".
    return {};
}

QString earlierCount(const QString &column)
{
    // Excluding :id keeps the complaint being viewed out of its own history.
    return QStringLiteral("SELECT COUNT(*) AS n FROM show_data_inc s WHERE s.%1 = :value AND s.id <> :id").arg(column);
}

QString earlierList(const QString &column)
{
    // The id breaks ties between equal times, which keeps the order stable. Only this list is
    // limited: with 130 other complaints the count says 130 and the list holds 100.
    return QStringLiteral("SELECT s.id, s.a_numb_id, s.date_key, s.memo_name, s.a_status, s.complaint_status_id,"
                          " s.complaint_status_name, e.end_status_name, s.admin2"
                          " FROM show_data_inc s LEFT JOIN end_status e ON e.end_status_id = s.end_status"
                          " WHERE s.%1 = :value AND s.id <> :id"
                          " ORDER BY s.DATE_TIME_UPPART DESC, s.id DESC LIMIT %2")
        .arg(column)
        .arg(kEarlierListLimit);
}

QString earlierStatus(const QVariant &aStatus, const QVariant &intakeStatus, const QVariant &intakeStatusName,
                      const QVariant &endStatusName)
{
    // toInt() turns NULL into 0, so a complaint without a_status also counts as waiting. This test
    // comes first, so the other statuses matter only once a_status is non-zero.
    if (aStatus.toInt() == 0)
        return QStringLiteral("รอลงรับ");
    if (intakeStatus.toInt() == 4)
        return intakeStatusName.toString();
    return endStatusName.toString();
}

QString earlierText(const Complainant &who, qint64 count)
{
    // Kept apart from a count of zero, so that "could not search" is not read as "nothing found".
    if (who.column.isEmpty())
        return QStringLiteral("ไม่มีเลขบัตรประชาชนหรือเบอร์โทรสำหรับค้นเรื่องเดิม");
    const QString by = who.column == u"cid" ? QStringLiteral("เลขบัตรประชาชน") : QStringLiteral("เบอร์โทร");
    if (count == 0)
        return QStringLiteral("ไม่พบเรื่องร้องเรียนอื่นของผู้ร้อง (ตาม%1)").arg(by);
    return QStringLiteral("ผู้ร้องเคยร้องเรียนเรื่องอื่น %1 เรื่อง (ตาม%2)").arg(count).arg(by);
}

QString earlierButton() { return QStringLiteral("ดูเรื่องเดิม"); }
QString earlierTitle() { return QStringLiteral("เรื่องร้องเรียนอื่นของผู้ร้อง"); }

QString ageColumn()
{
    // A missing end status counts as 1 and a missing intake status as 0, so incomplete rows are
    // treated as open. DATEDIFF compares calendar dates only, so the time of day has no effect.
    return QStringLiteral("IF(COALESCE(s.end_status, 1) = 1 AND COALESCE(s.complaint_status_id, 0) <> 4,"
                          " DATEDIFF(CURDATE(), COALESCE(s.chkdate, s.DATE_TIME_UPPART)), NULL) AS age_days");
}

bool isOverdue(const QVariant &ageDays, int overdueDays)
{
    // The limit itself is still in time: with 15 allowed days, 15 is not overdue and 16 is. A NULL
    // age is never overdue.
    return !ageDays.isNull() && ageDays.toLongLong() > overdueDays;
}

// With a limit of 15, 18 gives "18 เกินกำหนด" and 12 gives "12"; NULL gives an empty string. The
// unit stands in ageCaption().
QString ageText(const QVariant &ageDays, int overdueDays)
{
    if (ageDays.isNull())
        return {};
    const QString days = QString::number(ageDays.toLongLong());
    return isOverdue(ageDays, overdueDays) ? days + u' ' + overdueMark() : days;
}

QString overdueMark() { return QStringLiteral("เกินกำหนด"); }

QString ageCaption() { return QStringLiteral("อายุเรื่อง (วัน)"); }

QString overdueCountText(qint64 count) { return QStringLiteral("เกินกำหนด : %1 เรื่อง").arg(count); }

} // namespace HistoryStatements
