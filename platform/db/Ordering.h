#pragma once
// The one ordering of values in the program: text by the Thai collation (leading vowels sort by
// the consonant that follows them, as in a Thai dictionary), numbers, dates and times by value,
// NULL before any value (so first in ascending order, last in descending). Equal values keep
// their rows' order in both directions. Qt Core only: the data layer sorts with it too.

#include <QCollator>
#include <QVariant>
#include <QVector>
#include <algorithm>
#include <utility>
#include <type_traits>
#include <vector>

namespace Ordering {

// The collator grids sort text with. Thai rules: the program's data is Thai, and ICU's Thai
// tailoring orders Latin text as the root collation does.
QCollator collator();

// <0, 0, >0; NULL is less than any value.
int compare(const QVariant &a, const QVariant &b, const QCollator &collator);

// Rank of each text in collation order (equal texts share a rank), and the number of ranks.
std::pair<std::vector<quint32>, quint32> rankTexts(const std::vector<QString> &texts, const QCollator &collator);

// Rows 0..n-1 ordered by keys[row] (any array of a type with <), the rows in nullRows (ascending) placed
// as NULL; stable for equal keys in both directions.
template<typename Keys>
QVector<int> sortByKey(const Keys &keys, const std::vector<int> &nullRows, int n, Qt::SortOrder order)
{
    using Key = std::decay_t<decltype(keys[0])>;
    std::vector<std::pair<Key, int>> pairs;
    pairs.reserve(std::size_t(n) - nullRows.size());
    std::size_t nr = 0;
    for (int r = 0; r < n; ++r) {
        if (nr < nullRows.size() && nullRows[nr] == r) {
            ++nr;
            continue;
        }
        pairs.emplace_back(keys[std::size_t(r)], r);
    }
    if (order == Qt::AscendingOrder)
        std::sort(pairs.begin(), pairs.end());
    else
        std::sort(pairs.begin(), pairs.end(), [](const auto &a, const auto &b) {
            return b.first < a.first || (!(a.first < b.first) && a.second < b.second);
        });
    QVector<int> out;
    out.reserve(n);
    if (order == Qt::AscendingOrder)
        out.append(QVector<int>(nullRows.begin(), nullRows.end()));
    for (const auto &p : pairs)
        out.append(p.second);
    if (order == Qt::DescendingOrder)
        out.append(QVector<int>(nullRows.begin(), nullRows.end()));
    return out;
}

// Rows 0..n-1 ordered by value(row) with compare() above; stable in both directions.
template<typename ValueOf>
QVector<int> sortByValue(int n, Qt::SortOrder order, const QCollator &collator, ValueOf valueOf)
{
    std::vector<QVariant> keys(static_cast<std::size_t>(n));
    QVector<int> rows(n);
    for (int r = 0; r < n; ++r) {
        keys[std::size_t(r)] = valueOf(r);
        rows[r] = r;
    }
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        const int c = compare(keys[std::size_t(a)], keys[std::size_t(b)], collator);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    return rows;
}

} // namespace Ordering
