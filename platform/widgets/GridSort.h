#pragma once
// The one place where grids decide how values compare: text by the Thai collation (leading
// vowels sort by the consonant that follows them, as in a Thai dictionary), numbers, dates and
// times by value, NULL before any value.

#include <QCollator>
#include <QVariant>
#include <QVector>

class Query;

namespace GridSort {

// The collator grids sort text with. Thai rules: the program's data is Thai, and ICU's Thai
// tailoring orders Latin text as the root collation does.
QCollator collator();

// <0, 0, >0; NULL is less than any value.
int compare(const QVariant &a, const QVariant &b, const QCollator &collator);

// Source rows of the query in the order of one result column (a stable permutation).
QVector<int> sortedRows(const Query &query, int column, Qt::SortOrder order, const QCollator &collator);

} // namespace GridSort
