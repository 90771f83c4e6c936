#pragma once
// The age of open complaints in the lists: the limit from the settings file, the list column
// that shows the age with its mark, its colour, and the count of overdue complaints.

#include "platform/models/DataSetModel.h"

class QAbstractItemView;
class Query;
class SettingsFile;

namespace Aging {

// [aging] OverdueDays of the settings file; 15 when missing or not a positive whole number.
// A section of its own, so that programs reading the connection keys are not affected.
int overdueDays();
int overdueDays(const SettingsFile &settings);

// The list column over age_days (HistoryStatements::ageColumn()): the days, and "เกินกำหนด"
// after them past the limit.
GridColumn column(int overdueDays);
// Draws the overdue cells of a view's column in red with white bold text (the text mark says
// the same for those who cannot tell the colour).
void markOverdue(QAbstractItemView *view, int column);
// Rows of a list whose age_days is past the limit.
qint64 overdueCount(const Query &list, int overdueDays);

} // namespace Aging
