/*
 * Orders the rows of a query by one column without moving any data: sortedRows builds a list of
 * row numbers and sorts it through compare, which settles NULLs first, then values of the same
 * type, then pairs that both read as numbers, and last text through the collator.
 */
#include "GridSort.h"

#include "platform/db/Query.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <algorithm>
#include <numeric>

namespace GridSort {

QCollator collator()
{
    QCollator c{QLocale(QLocale::Thai, QLocale::Thailand)};
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
}

template <class T>
static int cmp(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compare(const QVariant &a, const QVariant &b, const QCollator &collator)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    const int ta = a.typeId(), tb = b.typeId();
    if (ta == tb) {
        switch (ta) {
        case QMetaType::QString:
            return collator.compare(a.toString(), b.toString());
        case QMetaType::QDate:
            return cmp(a.toDate(), b.toDate());
        case QMetaType::QTime:
            return cmp(a.toTime(), b.toTime());
        case QMetaType::QDateTime:
            return cmp(a.toDateTime(), b.toDateTime());
        case QMetaType::Int:
            return cmp(a.toInt(), b.toInt());
        case QMetaType::LongLong:
            return cmp(a.toLongLong(), b.toLongLong());
        case QMetaType::ULongLong:
            return cmp(a.toULongLong(), b.toULongLong());
        case QMetaType::Double:
            return cmp(a.toDouble(), b.toDouble());
        default:
            break;
        }
    }
    // Mixed types, and same types without a case above, compare as numbers when both convert: the
    // Int 2 and the text "10" give -1. Two texts do not get this far, so "10" sorts before "2".
    bool okA = false, okB = false;
    const double da = a.toDouble(&okA), db = b.toDouble(&okB);
    if (okA && okB)
        return cmp(da, db);
    return collator.compare(a.toString(), b.toString());
}

QVector<int> sortedRows(const Query &query, int column, Qt::SortOrder order, const QCollator &collator)
{
    QVector<int> rows(query.recordCount());
    std::iota(rows.begin(), rows.end(), 0);
    if (column < 0 || column >= query.fieldCount())
        return rows;
    // Temporary: Query::sortedRows takes this place once it is on main.
    std::stable_sort(rows.begin(), rows.end(), [&](int x, int y) {
        const int c = compare(query.value(x, column), query.value(y, column), collator);
        // Descending flips the test instead of reversing the result, so equal rows keep their
        // source order both ways and NULLs come last.
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    return rows;
}

} // namespace GridSort
