#pragma once
// The statements, code values and messages of the processing window, kept apart from its widgets
// so that the window and its tests use the very same texts. Every value a user types or a member
// number reaches these statements as a bound parameter (:cid, :pattern, :id).

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace ProcessingStatements {

// Rights levels that may work in the processing window (mm_id of user_regist).
inline constexpr int kRightsIntakeAndProcessing = 1;
inline constexpr int kRightsProcessing = 3;
// End status of a complaint still in hand; every other value closes it.
inline constexpr int kEndStatusOpen = 1;
// End statuses that the list shows as closed (a green tick).
inline constexpr int kEndStatusClosedA = 2;
inline constexpr int kEndStatusClosedB = 3;
// Intake statuses: 2 shows a tick, 1 a cross, and 4 keeps a complaint out of the default list.
inline constexpr int kIntakeStatusRefused = 1;
inline constexpr int kIntakeStatusAccepted = 2;
inline constexpr int kIntakeStatusExcluded = 4;

// The rights check; :cid the signed-in member's number. A row back means the right.
QString rightsCheck();

// The officer's received, open complaints that are not of intake status 4, oldest first; :cid.
QString pendingList();
// The list a search reads: with `all` the officer's received complaints whatever their end and
// intake status, filtered by the text; otherwise the pending list, filtered when the text is not
// empty. :cid, and :pattern (the text with % on both sides) when filtered.
QString searchList(bool all, bool textEmpty);
// The search pattern for a typed text: % before and after, the text as typed.
QString searchPattern(const QString &typed);

// Existence of a complaint's handling record, and the record itself; :id the complaint number.
QString handlingRecordCheck();
QString handlingRecord();
// The complaint still filed (the filing channel may withdraw it); :id.
QString complaintCheck();

// The one complaint the form prints; :id bound as text (NULL: no row).
QString formRow();

// Lookup lists.
QString typeList();      // type_org
QString problemList();   // call_status
QString actionList();    // in_action
QString officerList();   // members of rights level 3
QString endStatusList(); // end_status

// Messages.
QString deniedAtOpening();         // "ไม่มีสิทธิในการลงรับเรื่องเรียน!!!"
QString deniedAtSearch();          // "ไม่มีสิทธิเข้าใช้งาน!!!"
QString countText(qint64 rows);    // "รอลงรับ : N เรื่อง"
QString stepSaved(int step);       // "บันทึกขั้นที่ N สำเร็จ"
QString noFormRow();               // "ไม่มีข้อมูล!!!"
QString noComplaintSelected();     // continue without a selected complaint
QString complaintWithdrawn(const QString &id); // the complaint is gone from the database
QString noHandlingRecord();        // a save with no record open
// A step's save that lost to another desk's save of the same complaint: nothing of it was
// written; `stored` the handling record as it is now (field name, value).
QString savedFirstByAnother(const QList<QPair<QString, QVariant>> &stored);

} // namespace ProcessingStatements
