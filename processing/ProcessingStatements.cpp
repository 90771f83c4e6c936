#include "ProcessingStatements.h"

#include "complaint/ComplaintStatements.h"
#include "complaint/HistoryStatements.h"

namespace ProcessingStatements {

namespace {
// The select list and join that every reading of the complaint list shares, up to WHERE; the
// complaint's age (in days, for the overdue mark) follows the columns the window has always read.
const QString kListHead = QStringLiteral(
    " SELECT s.* ,    IF(s.a_date IS NOT NULL,1,0) a_chk ,    IF(s.b_date IS NOT NULL,1,0) b_chk ,     "
    "IF(s.c_date IS NOT NULL,1,0) c_chk ,    IF(s.d_date IS NOT NULL,1,0) d_chk ,e.end_status_name , ")
    + HistoryStatements::ageColumn() + QStringLiteral("      "
    "FROM show_data_inc s        LEFT JOIN end_status e ON s.end_status=e.end_status_id      ");

const QString kListOrder = QStringLiteral(" ORDER BY s.DATE_TIME_UPPART ASC  ");

// Received, assigned to the member; the pending list adds "open" and "not of intake status 4".
QString receivedAndAssigned() { return QStringLiteral("WHERE s.a_status = 1    "); }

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
    return QStringLiteral("select *  from user_regist      WHERE mm_id IN (%1,%2)    AND user_cid=:cid")
        .arg(ComplaintStatements::kIntakeAndProcessing)
        .arg(ComplaintStatements::kProcessingOnly);
}

QString pendingList() { return kListHead + pendingConditions() + kListOrder; }

QString searchList(bool all, bool textEmpty)
{
    if (all)
        return kListHead + receivedAndAssigned() + QStringLiteral("AND s.a_user=:cid") + kTextFilter + kListOrder;
    if (textEmpty)
        return pendingList();
    return kListHead + pendingConditions() + kTextFilter + kListOrder;
}

QString searchPattern(const QString &typed) { return u'%' + typed + u'%'; }

QString handlingRecordCheck() { return QStringLiteral("select * from data_level_detail where id=:id"); }

QString handlingRecord() { return handlingRecordCheck(); }

QString complaintCheck() { return QStringLiteral("SELECT id FROM show_data_inc WHERE id = :id"); }

QString formRow()
{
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
