#pragma once
// The five summary charts of the tracking window: their titles, label columns and statements.
// Widget-free, so the window and the tests use the very same texts. Each statement counts the
// complaints of a date range as `total` beside its label column; the dates are bound as
// :date1 and :date2 ("yyyy-mm-dd", compared with date_key as text), chart 4's search text as
// the LIKE pattern :pattern.

#include <QDate>
#include <QString>

namespace ChartStatements {

constexpr int kCharts = 5;

// Province whose complaints chart 5 counts.
inline const char *const kHomeProvince = "99";

QString title(int chart);       // 1..5
QString labelColumn(int chart); // the column that names each slice or bar
QString statement(int chart);

// Ranks codes as the server's collation orders them, codes that compare equal sharing a rank:
// rows (n, rank) for codes 0..codes-1, each of `parts` text parts bound as rankParam(n, part).
// The tracking window counts charts 3 and 4 from its list and merges their codes with this.
QString collationRanks(int codes, int parts);
QString rankParam(int code, int part);

// Values of the parameters: the date as date_key holds it, the search text inside "%...%"
// (not trimmed; "%" and "_" typed by the user stay wildcards).
QString dateText(const QDate &date);
QString searchPattern(const QString &searchText);

} // namespace ChartStatements
