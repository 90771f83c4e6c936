/*
 * Builds the SQL texts and Thai messages as plain strings; no query runs here. The list statements
 * are joined from a shared head, a WHERE part, an optional text filter and an order, so the spaces
 * at the ends of the pieces matter. Rights levels and the open and excluded statuses are written
 * in from the header's constants, while :cid, :pattern and :id stay for the caller to bind.
 */
#include "ProcessingStatements.h"

#include <QDate>
#include <QStringList>

#include "intake/IntakeStatements.h"

namespace ProcessingStatements {

namespace {
// The select list and join that every reading of the complaint list shares, up to WHERE.
const QString kListHead = QStringLiteral(
    " SELECT s.* ,    IF(s.a_date IS NOT NULL,1,0) a_chk ,    IF(s.b_date IS NOT NULL,1,0) b_chk ,     "
    "IF(s.c_date IS NOT NULL,1,0) c_chk ,    IF(s.d_date IS NOT NULL,1,0) d_chk ,e.end_status_name      "
    "FROM show_data_inc s        LEFT JOIN end_status e ON s.end_status=e.end_status_id      ");

// The leading space is needed: the conditions before it may end in ":cid", and without it the
// placeholder would read ":cidORDER".
const QString kListOrder = QStringLiteral(" ORDER BY s.DATE_TIME_UPPART ASC  ");

// Received, assigned to the member; the pending list adds "open" and "not of intake status 4".
QString receivedAndAssigned() { return QStringLiteral("WHERE s.a_status = 1    "); }

// The test on e.end_status_id undoes the LEFT JOIN here: a complaint without a matching end_status
// row drops out. So does one whose complaint_status_id is NULL, since NULL <> 4 is not true.
QString pendingConditions()
{
    return receivedAndAssigned()
           + QStringLiteral("AND e.end_status_id = %1  AND s.complaint_status_id <> %2     AND s.a_user=:cid")
                 .arg(kEndStatusOpen)
                 .arg(kIntakeStatusExcluded);
}

// Any of the four texts contains the typed text; one bound pattern.
const QString kTextFilter = QStringLiteral(
    " AND (DATE_FORMAT(s.DATE_TIME_UPPART,'%Y-%m-%d') LIKE :pattern OR s.full_name LIKE :pattern"
    " OR s.cid LIKE :pattern OR s.memo_name LIKE :pattern)");
} // namespace

QString rightsCheck()
{
    // Gives mm_id IN (1,3).
    return QStringLiteral("select *  from user_regist      WHERE mm_id IN (%1,%2)    AND user_cid=:cid")
        .arg(kRightsIntakeAndProcessing)
        .arg(kRightsProcessing);
}

QString pendingList() { return kListHead + pendingConditions() + kListOrder; }

QString searchList(bool all, bool textEmpty)
{
    // textEmpty is not looked at here, so :pattern must be bound even for an empty text. It is
    // then "%%", which matches any row with at least one of the four texts not NULL.
    if (all)
        return kListHead + receivedAndAssigned() + QStringLiteral("AND s.a_user=:cid") + kTextFilter + kListOrder;
    // This statement has no :pattern, so only :cid is to be bound.
    if (textEmpty)
        return pendingList();
    return kListHead + pendingConditions() + kTextFilter + kListOrder;
}

// A % or _ in the typed text keeps its LIKE meaning: "a_c" becomes "%a_c%" and also finds "abc".
QString searchPattern(const QString &typed) { return u'%' + typed + u'%'; }

QString handlingRecordCheck() { return QStringLiteral("select * from data_level_detail where id=:id"); }

// The check already selects whole rows, so one statement serves both uses.
QString handlingRecord() { return handlingRecordCheck(); }

QString complaintCheck() { return QStringLiteral("SELECT id FROM show_data_inc WHERE id = :id"); }

QString formRow()
{
    // Repeats the columns and join of kListHead, so a change to the flags there belongs here too.
    // It has no condition on a_status or a_user: the id alone decides.
    return QStringLiteral("SELECT s.*,\n"
                          "IF(s.a_date IS NOT NULL,1,0) a_chk ,\n"
                          "IF(s.b_date IS NOT NULL,1,0) b_chk ,\n"
                          "IF(s.c_date IS NOT NULL,1,0) c_chk ,\n"
                          "IF(s.d_date IS NOT NULL,1,0) d_chk ,e.end_status_name \n"
                          "FROM show_data_inc s\n"
                          "LEFT JOIN end_status e ON s.end_status=e.end_status_id\n"
                          "WHERE s.id= :id\n"
                          "ORDER BY s.DATE_TIME_UPPART ASC");
}

// The drop-down lists are the ones intake shows for the same record.
QString typeList() { return IntakeStatements::typeList(); }
QString problemList() { return IntakeStatements::problemList(); }
QString actionList() { return IntakeStatements::actionList(); }
QString officerList() { return IntakeStatements::officerList(); }

QString endStatusList() { return QStringLiteral("SELECT * FROM end_status"); }

QString deniedAtOpening() { return QStringLiteral("ไม่มีสิทธิในการลงรับเรื่องเรียน!!!"); }
QString deniedAtSearch() { return QStringLiteral("ไม่มีสิทธิเข้าใช้งาน!!!"); }

QString countText(qint64 rows)
{
    return QStringLiteral("รอลงรับ : ") + QString::number(rows) + QStringLiteral(" เรื่อง");
}

QString stepSaved(int step) { return QStringLiteral("บันทึกขั้นที่ %1 สำเร็จ").arg(step); }

QString noFormRow() { return QStringLiteral("ไม่มีข้อมูล!!!"); }

QString noComplaintSelected() { return QStringLiteral("กรุณาเลือกเรื่องร้องเรียนจากรายการก่อน"); }

// The text says that nothing was saved, so it fits only a save given up before anything is kept.
QString complaintWithdrawn(const QString &id)
{
    return QStringLiteral("เรื่องร้องเรียนเลขที่ %1 ไม่มีอยู่ในฐานข้อมูลแล้ว (อาจถูกถอนเรื่องระหว่างที่ท่านกำลังดำเนินการ)"
                          " จึงไม่ได้บันทึกข้อมูลใด ๆ")
        .arg(id);
}

QString noHandlingRecord()
{
    return QStringLiteral("ยังไม่ได้เปิดข้อมูลการดำเนินการของเรื่องร้องเรียน กรุณากด \"ดำเนินการต่อ\" ก่อน");
}

} // namespace ProcessingStatements

// Lines follow the order of the captions, not of stored. Fields without a caption are left out,
// and an empty stored leaves just the heading.
QString ProcessingStatements::savedFirstByAnother(const QList<QPair<QString, QVariant>> &stored)
{
    // The step fields under their captions on the window.
    static const QList<QPair<QString, QString>> captions = {
        {QStringLiteral("a_date"), QStringLiteral("วันที่รับเรื่องส่งต่อ")}, {QStringLiteral("a_memo"), QStringLiteral("ขั้นที่ 1")},
        {QStringLiteral("b_date"), QStringLiteral("วันที่เสนอ")},            {QStringLiteral("b_memo"), QStringLiteral("ขั้นที่ 2")},
        {QStringLiteral("c_date"), QStringLiteral("วันที่ประสาน")},          {QStringLiteral("c_memo"), QStringLiteral("ขั้นที่ 3")},
        {QStringLiteral("d_date"), QStringLiteral("วันที่แจ้งผล")},          {QStringLiteral("d_memo"), QStringLiteral("ขั้นที่ 4")},
        {QStringLiteral("end_status"), QStringLiteral("สถานะการดำเนินการ")}};
    QStringList lines;
    for (const auto &c : captions) {
        for (const auto &v : stored) {
            if (v.first.compare(c.first, Qt::CaseInsensitive) != 0)
                continue;
            // Null is tested first because a null value can still carry the date type and would
            // print as nothing. A date on the 5th of March begins "05/03/".
            const QString shown = v.second.isNull() ? QStringLiteral("(ว่าง)")
                                  : v.second.typeId() == QMetaType::QDate ? v.second.toDate().toString(QStringLiteral("dd/MM/yyyy"))
                                                                           : v.second.toString();
            lines << QStringLiteral("  %1: %2").arg(c.second, shown);
        }
    }
    return QStringLiteral("มีผู้อื่นบันทึกเรื่องร้องเรียนนี้ไปก่อนท่าน การบันทึกครั้งนี้จึงไม่ได้ถูกเก็บไว้เลย (ไม่มีส่วนใดบันทึกไปครึ่งเดียว)"
                          " ข้อมูลที่ท่านกรอกยังอยู่บนหน้าจอ\nค่าที่บันทึกไว้ในฐานข้อมูลขณะนี้:\n")
           + lines.join(u'\n');
}
