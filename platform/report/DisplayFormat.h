#pragma once
// How a report field shows its value: plain text for numbers and texts, and date/time display
// formats in the notation the layouts use ("d mmmm yyyy", "dd/mm/yy", "h:nn:ss").

#include <QLocale>
#include <QString>
#include <QVariant>

namespace DisplayFormat {

// Numbers in plain decimal digits without group separators, texts as stored, NULL as "".
QString plain(const QVariant &value);

// d, dd: day; ddd, dddd: weekday name; m, mm: month; mmm, mmmm: month name (from `locale`);
// yy, yyyy: year of the common era; h, hh: hour (24-hour clock); n, nn: minute; s, ss: second;
// m or mm right after an hour is a minute, as the notation has it. Text in "..." or '...' is
// copied. A value that is no date or time (texts in ISO form are read) falls back to plain();
// an empty format also gives plain().
QString format(const QVariant &value, const QString &format, const QLocale &locale);

} // namespace DisplayFormat
