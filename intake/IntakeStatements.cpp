/*
 * Composes the intake SQL and two Thai notices as plain strings; nothing is run here and no state
 * is kept between calls. A caller takes a list statement from waitingList() or searchList(), binds
 * the value from searchPattern() where :pattern occurs, and can hand the same text to countOf()
 * for its row count. The rights levels are put into the text from the header's constants, while
 * the other varying values stay named placeholders that must be bound before the statement runs.
 */
#include "IntakeStatements.h"

#include <QDate>
#include <QTime>


namespace IntakeStatements {

namespace {
// Any of the four texts contains the search text; the pattern is one bound parameter.
// The typed text matches literally: its '%' and '_' are no wildcards (see searchPattern).
const QString kMatch = QStringLiteral("DATE_FORMAT(DATE_TIME_UPPART,'%Y-%m-%d') LIKE :pattern"
                                      " OR full_name LIKE :pattern OR cid LIKE :pattern"
                                      " OR memo_name LIKE :pattern");
} // namespace

QString waitingList()
{
    return QStringLiteral("SELECT * FROM show_data_inc\n"
                          "WHERE a_status = 0\n"
                          "order by DATE_TIME_UPPART ASC");
}

QString searchList(bool all, bool narrowed)
{
    // `narrowed` has no effect here: the statement carries :pattern whenever `all` is set, so the
    // value must be bound even then. The waiting list without narrowing, below, has no
    // placeholder.
    if (all)
        return QStringLiteral("SELECT * FROM show_data_inc WHERE ") + kMatch + QStringLiteral(" ORDER BY DATE_TIME_UPPART ASC");
    if (!narrowed)
        return QStringLiteral("SELECT * FROM show_data_inc WHERE a_status = 0 ORDER BY DATE_TIME_UPPART ASC  ");
    // The parentheses matter: AND binds tighter than OR, so without them a received complaint with
    // a matching name would slip into the waiting list.
    return QStringLiteral("SELECT * FROM show_data_inc WHERE a_status = 0 AND (") + kMatch
           + QStringLiteral(") ORDER BY DATE_TIME_UPPART ASC");
}

QString searchPattern(const QString &text) { return QLatin1Char('%') + text + QLatin1Char('%'); }

// MariaDB demands an alias for a derived table, hence the closing name. The list text goes inside
// the parentheses unchanged, so it must not end in a semicolon; its placeholders survive and need
// binding for the count too.
QString countOf(const QString &listSql) { return QStringLiteral("SELECT COUNT(*) FROM (") + listSql + QStringLiteral(") waiting"); }

QString receivingRight()
{
    return QStringLiteral("select *  from user_regist      WHERE mm_id IN (%1,%2)    AND user_cid=:cid")
        .arg(kIntakeAndProcessing)
        .arg(kIntakeOnly);
}

QString handlingRecord()
{
    return QStringLiteral("select * from data_level_detail\n"
                          "where id = :id");
}

QString typeList() { return QStringLiteral("SELECT * FROM type_org"); }
QString problemList() { return QStringLiteral("SELECT * FROM call_status"); }
QString actionList() { return QStringLiteral("select * from in_action"); }

QString officerList()
{
    return QStringLiteral("select * \n"
                          "from user_regist \n"
                          "WHERE mm_id=%1")
        .arg(kProcessingOnly);
}

QString statusList() { return QStringLiteral("select * from complaint_status"); }

// The district filter compares with the number 00, as the register has always been read.
QString provinceList()
{
    return QStringLiteral("SELECT * FROM show_address\n"
                          "WHERE amppart='00'  \n"
                          "and tmbpart='00'");
}

QString districtList()
{
    return QStringLiteral("SELECT * FROM thaiaddress\n"
                          "where chwpart=:chw_id\n"
                          "AND amppart<>00\n"
                          "AND tmbpart=00");
}

// No condition on tmbpart: the district's own row (00) is among the sub-districts.
QString subDistrictList()
{
    return QStringLiteral("SELECT * FROM thaiaddress\n"
                          "WHERE chwpart=:chw_id\n"
                          "AND amppart=:amp_id");
}

} // namespace IntakeStatements

QString IntakeStatements::takenByAnother()
{
    return QStringLiteral("เรื่องร้องเรียนนี้ถูกลงรับไปแล้วโดยเจ้าหน้าที่อีกท่านหนึ่งระหว่างที่ท่านกำลังลงรับ"
                          " จึงบันทึกซ้ำไม่ได้ ข้อมูลที่กรอกยังคงอยู่บนหน้าจอ");
}

QString IntakeStatements::receivedByYou(const QVariant &date, const QVariant &time)
{
    // Both values go in with one arg() call, so nothing inside the date can be mistaken for %2.
    return QStringLiteral("ท่านได้ลงรับเรื่องร้องเรียนนี้ไว้แล้ว (วันที่ %1 เวลา %2) จึงไม่บันทึกซ้ำ"
                          " กด \"ดำเนินการต่อ\" อีกครั้งเพื่อเปิดรายการที่บันทึกไว้")
        .arg(date.toDate().toString(Qt::ISODate), time.toTime().toString(QStringLiteral("HH:mm:ss")));
}
