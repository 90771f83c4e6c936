/*
 * Orders single values and ranks whole text columns with one collator. compare() settles NULL
 * first, then values of the same type by that type, then numbers as double, and falls back to
 * collated text. rankTexts() replaces each text by an integer, so that later sorting needs no
 * collation; like compare(), it takes the collator from its caller, and the results agree only
 * when both are given the same one.
 */
#include "Ordering.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <numeric>

namespace Ordering {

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
        case QMetaType::QByteArray:
            return cmp(a.toByteArray(), b.toByteArray());
        default:
            break;
        }
    }
    // Reached by differing types and by types the switch does not list. An int 10 against the text
    // "9" compares as numbers and gives 1, where collation would put "10" first.
    bool okA = false, okB = false;
    const double da = a.toDouble(&okA), db = b.toDouble(&okB);
    if (okA && okB)
        return cmp(da, db);
    return collator.compare(a.toString(), b.toString());
}

// For {"b", "a", "b"} the sorted rows are 1, 0, 2, the ranks {1, 0, 1} and the count 2. The sort
// need not be stable, since equal texts share a rank.
std::pair<std::vector<quint32>, quint32> rankTexts(const std::vector<QString> &texts, const QCollator &collator)
{
    const std::size_t n = texts.size();
    std::vector<quint32> byText(n);
    std::iota(byText.begin(), byText.end(), 0u);
    std::vector<quint32> rank(n, 0);
    quint32 ranks = 0;
    // Texts of digits only (identity and telephone numbers) collate as their code units do:
    // the same order, without building a sort key for each.
    bool digitsOnly = !collator.numericMode();
    // Numeric mode skips this scan: it puts "9" before "10", while code units put "10" first. An
    // empty text passes as digits.
    for (std::size_t i = 0; digitsOnly && i < n; ++i)
        for (QChar ch : texts[i])
            if (ch < u'0' || ch > u'9') {
                digitsOnly = false;
                break;
            }
    if (!digitsOnly) {
        std::vector<QCollatorSortKey> keys;
        keys.reserve(n);
        for (const QString &t : texts)
            keys.push_back(collator.sortKey(t));
        std::sort(byText.begin(), byText.end(), [&](quint32 a, quint32 b) { return keys[a].compare(keys[b]) < 0; });
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0 && keys[byText[i - 1]].compare(keys[byText[i]]) != 0)
                ++ranks;
            rank[byText[i]] = ranks;
        }
    } else {
        std::sort(byText.begin(), byText.end(), [&](quint32 a, quint32 b) { return texts[a] < texts[b]; });
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0 && texts[byText[i - 1]] != texts[byText[i]])
                ++ranks;
            rank[byText[i]] = ranks;
        }
    }
    // ranks holds the highest rank given, hence the one added; no texts means no ranks.
    return {std::move(rank), n ? ranks + 1 : 0};
}

} // namespace Ordering
