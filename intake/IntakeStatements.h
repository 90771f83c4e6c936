#pragma once
// The intake window's statements and code values, without widgets: the window runs them, and
// the tests run these same texts against the schema. User values are always bound parameters.

#include <QString>
#include <QVariant>

namespace IntakeStatements {

// The complaint already has its handling record: MariaDB's duplicate key, or on a Galera cluster
// a certification conflict with a save on another node, which it reports as a deadlock.
constexpr unsigned kDuplicateKey = 1062;
constexpr unsigned kDeadlock = 1213;
constexpr bool takenMeanwhile(unsigned code) { return code == kDuplicateKey || code == kDeadlock; }
// What a receiving officer reads when the complaint turned out received already: by another
// officer, or by this same officer (an earlier save of the same complaint), on `date` at `time`.
QString takenByAnother();
QString receivedByYou(const QVariant &date, const QVariant &time);
// Rights levels (mn_items.mm_id): 1 intake and processing, 2 intake, 3 processing. Only 1 and 2
// may receive; the officers a complaint can be handed to are those of level 3.
constexpr int kIntakeAndProcessing = 1;
constexpr int kIntakeOnly = 2;
constexpr int kProcessingOnly = 3;

// The waiting list: complaints without a handling record, oldest first.
QString waitingList();
// The list searched: every complaint (`all`) or the waiting ones, narrowed (`narrowed`) to those
// whose filing date, name, citizen number or subject contains :pattern (see searchPattern()).
QString searchList(bool all, bool narrowed);
// The :pattern value for a search text, taken as typed.
QString searchPattern(const QString &text);
// Counts the rows of a list statement.
QString countOf(const QString &listSql);
// A row when the member :cid may receive complaints.
QString receivingRight();
// The handling record of complaint :id (none before it is received).
QString handlingRecord();

// The lists of the drop-downs.
QString typeList();
QString problemList();
QString actionList();
QString officerList();
QString statusList();

// The address cascade (also used by processing): provinces, the districts of :chw_id, the
// sub-districts of :chw_id and :amp_id.
QString provinceList();
QString districtList();
QString subDistrictList();

} // namespace IntakeStatements
