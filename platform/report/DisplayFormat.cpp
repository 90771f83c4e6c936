/*
 * Turns a stored value into the text a report shows for it. format() asks toDateTime() to read the
 * value as a date, a time or both, then walks the pattern from left to right, one quoted text or
 * one run of equal letters at a time. A value that cannot be read that way, or a pattern that
 * needs a date the value lacks, goes to plain() instead. Nothing is kept between calls.
 */
#include "DisplayFormat.h"

#include <QDateTime>

#include <cmath>

namespace {

// A QDateTime (date possibly null for a bare time) from the value, or nothing.
bool toDateTime(const QVariant &value, QDate &date, QTime &time)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        date = value.toDateTime().date();
        time = value.toDateTime().time();
        return date.isValid();
    case QMetaType::QDate:
        date = value.toDate();
        // A bare date counts as midnight, so an hour in the pattern prints 0.
        time = QTime(0, 0);
        return date.isValid();
    case QMetaType::QTime:
        // `date` is left untouched: the caller's null date is what tells format() that only a time
        // is known.
        time = value.toTime();
        return time.isValid();
    case QMetaType::QString: {
        const QString s = value.toString().trimmed();
        // fromString() needs the whole text to match, so "2024-03-05 14:30" fails the two forms
        // with seconds and is read by the third.
        for (const char *f : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
            const QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
            if (dt.isValid()) {
                date = dt.date();
                time = dt.time();
                return true;
            }
        }
        for (const char *f : {"HH:mm:ss", "HH:mm"}) {
            time = QTime::fromString(s, QLatin1String(f));
            if (time.isValid())
                return true;
        }
        return false;
    }
    default:
        return false;
    }
}

QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

} // namespace

namespace DisplayFormat {

QString plain(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // The size limit keeps the cast well inside the range of qint64. 1200.0 prints as "1200",
        // and -0.0 as "0" because the integer has no sign to show.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
            return QString::number(static_cast<qint64>(d));
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 prints as "0.3".
        return QString::number(d, 'g', 15);
    }
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

QString format(const QVariant &value, const QString &fmt, const QLocale &locale)
{
    QDate date;
    QTime time;
    if (fmt.isEmpty() || !toDateTime(value, date, time))
        return plain(value);

    QString out;
    bool afterHour = false; // "m" right after an hour means minutes
    for (qsizetype i = 0; i < fmt.size();) {
        const QChar c = fmt.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // Only the same quote character closes the text; without one, the rest of the pattern
            // is copied. `afterHour` stays as it is, so in h"."mm the mm is still the minute.
            const qsizetype end = fmt.indexOf(c, i + 1);
            out += fmt.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? fmt.size() : end + 1;
            continue;
        }
        const QChar lower = c.toLower();
        qsizetype run = 1;
        while (i + run < fmt.size() && fmt.at(i + run).toLower() == lower)
            ++run;
        const int n = int(qMin<qsizetype>(run, 4));
        bool token = true;
        const bool datePart = lower == QLatin1Char('d') || lower == QLatin1Char('y')
                              || (lower == QLatin1Char('m') && !(afterHour && n <= 2));
        // A bare time passes with "h:mm", but "mm:ss" asks for a month first, so the value falls
        // back to plain() and what `out` holds is dropped.
        if (datePart && !date.isValid())
            return plain(value);
        if (lower == QLatin1Char('d')) {
            if (n == 1)
                out += QString::number(date.day());
            else if (n == 2)
                out += twoDigits(date.day());
            else
                out += locale.dayName(date.dayOfWeek(), n == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
        } else if (lower == QLatin1Char('m') && afterHour && n <= 2) {
            out += n == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
        } else if (lower == QLatin1Char('m')) {
            if (n == 1)
                out += QString::number(date.month());
            else if (n == 2)
                out += twoDigits(date.month());
            else
                out += locale.monthName(date.month(), n == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
        } else if (lower == QLatin1Char('y')) {
            out += n <= 2 ? twoDigits(date.year() % 100) : QString::number(date.year());
        } else if (lower == QLatin1Char('h')) {
            out += n == 1 ? QString::number(time.hour()) : twoDigits(time.hour());
        } else if (lower == QLatin1Char('n')) {
            out += n == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
        } else if (lower == QLatin1Char('s')) {
            out += n == 1 ? QString::number(time.second()) : twoDigits(time.second());
        } else {
            out += fmt.mid(i, run);
            token = false;
        }
        // Separators leave `afterHour` alone, while another date or time letter clears it: for 3
        // July at 14:05, "h:mm d/mm" gives "14:05 3/07", the first mm being the minute and the
        // second the month.
        if (token)
            afterHour = lower == QLatin1Char('h');
        i += run;
    }
    return out;
}

} // namespace DisplayFormat
