#pragma once
// The statements, captions and rules of a complaint's history, of the complainant's earlier
// complaints and of the age of open complaints, shared by the windows and their tests. Every
// value reaches the statements as a bound parameter.

#include <QList>
#include <QString>
#include <QVariant>

namespace HistoryStatements {

// What the program saved, as the history line keeps it (@velmora_action).
inline constexpr char kActionIntake[] = "intake";
QString stepAction(int step); // "step1".."step4"

// Names the member and the action for the triggers that write the history line of the next
// save on this connection (:member, :action); cleared again after the save.
QString setStamp();
QString clearStamp();

// One field of a handling record as history shows it.
struct Field {
    QString name;         // column of data_level_detail
    QString caption;      // Thai
    QString lookupTable;  // a code's table, empty for none
    QString lookupKey;
    QString lookupName;
};
const QList<Field> &fields();
QString fieldCaption(const QString &name);

// Every line of a complaint's history with its fields, newest line first (:id): history_id,
// changed_at, member_cid, member_name, action, operation, field, old_value, new_value, old_name,
// new_name (the code's name where the field is a code).
QString historyList();
// The caption of a line: what was saved, by the program or outside it.
QString actionCaption(const QVariant &action, const QString &operation);
// A value with its code's name: "name (value)", the value alone when there is no name.
QString valueText(const QVariant &value, const QVariant &name);
QString outsideMember(); // the member column of a line written outside the program

// The complainant's earlier complaints. A citizen number counts when it holds 13 digits and is
// not all zeros; lacking one, a telephone number with at least 9 digits.
struct Complainant {
    QString column; // "cid" or "telephone"; empty when neither is usable
    QString value;  // as stored, so that the index finds it
};
Complainant complainant(const QVariant &cid, const QVariant &telephone);
// How many other complaints (:value, :id); the list of the newest 100 of them.
QString earlierCount(const QString &column);
QString earlierList(const QString &column);
inline constexpr int kEarlierListLimit = 100;
// The status a complaint of the list shows: waiting, refused at intake, or its end status.
QString earlierStatus(const QVariant &aStatus, const QVariant &intakeStatus, const QVariant &intakeStatusName,
                      const QVariant &endStatusName);
QString earlierText(const Complainant &who, qint64 count); // the bar's label
QString earlierButton();                                    // "ดูเรื่องเดิม"
QString earlierTitle();                                     // the list's window title

// Age of an open complaint in days since it was received (its intake date; a complaint still
// waiting for intake counts from its filing), by the server's date; NULL for a closed complaint
// (end status other than 1) and for intake status 4. An SQL expression over alias s of
// show_data_inc or show_check_all, named age_days.
QString ageColumn();
inline constexpr int kDefaultOverdueDays = 15;
bool isOverdue(const QVariant &ageDays, int overdueDays);
QString ageText(const QVariant &ageDays, int overdueDays); // "18 วัน เกินกำหนด"
QString overdueMark();                                      // "เกินกำหนด"
QString ageCaption();                                       // "อายุเรื่อง (วัน)"
QString overdueCountText(qint64 count);                     // the processing window's status bar

} // namespace HistoryStatements
