#pragma once
// The tracking window's statements, code values and its 34 list columns, without widgets: the
// window and its tests use the same texts, so a test never carries a copy of a statement.

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

namespace Tracking {

// Intake status that keeps a complaint out of every tracking statement.
constexpr int kRefusedIntakeStatus = 4;

// The list of a date range ("ประมวลผลข้อมูล"); parameters :date1 and :date2, and :pattern, the
// search text that chart 4 counts by.
QString processSql();
// The same range narrowed to the rows whose code or title matches :pattern ("ค้นหา").
QString searchSql();

// A date as the statements compare it with date_key: yyyy-MM-dd whatever the locale.
QString dateKey(const QDate &date);
// The LIKE pattern of a search text as typed: % and _ typed by the user stay wildcards.
QString likePattern(const QString &text);

// Texts the window shows.
QString successMessage();                        // after "ประมวลผลข้อมูล"
QString emptyDateMessage(const QString &caption); // a date field left empty
QString exportFileName();                        // "สรุปข้อมูล TVN.xls", in the working folder
QString exportSheetName();

// How a list column shows its value, and how the export writes it.
enum class ColumnKind {
    RowNumber,  // position in the result + 1, with the locale's group separator
    Text,
    MultiLine,  // text that wraps over several lines
    Date,       // a date cell in the export
    Time,       // a time cell in the export
    Number,     // shown (and exported) as its text
    AsView,     // a duration, as the view gives it
    StepIcon,   // 1 green tick, 0 blue cross in a circle
    EndIcon,    // 3 done, 1 in hand, 2 forwarded, 0 or empty no entry
    Age,        // days an open complaint has been in hand, marked past the limit
};

struct Column {
    QString field;   // empty for the row number
    QString caption; // empty for the icon columns that have none
    ColumnKind kind;
    int width;       // in pixels at the default font
};

// The 35 columns of the list, in their order: the 34 of the tracking list and the age.
const QList<Column> &columns();
// Index of a column by field in columns(), -1 when none.
int columnIndex(const QString &field);

// The picture an icon column shows for a value: "tick", "cross", "done", "in_hand",
// "forwarded", "no_entry", or empty for a value outside the listed ones.
QString iconName(ColumnKind kind, const QVariant &value);
// The values an icon column knows, as text, each with iconName() of it.
QList<QPair<QString, QString>> iconValues(ColumnKind kind);

} // namespace Tracking
