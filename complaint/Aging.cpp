/*
 * Turns an age in days into a marked, coloured list cell and a count of overdue rows. The limit is
 * read from the settings once by the caller and handed to both column() and overdueCount(), which
 * have to get the same number to agree. The colour follows the text that column() produces, so
 * markOverdue() needs no limit.
 */
#include "Aging.h"

#include "HistoryStatements.h"

#include "data/SettingsFile.h"
#include "platform/db/Query.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace H = HistoryStatements;

namespace Aging {

namespace {
const QString kAgeField = QStringLiteral("age_days");

class OverdueDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Judges by the finished text, after the base class has filled it in: the mark has to stay at
    // the end of the cell's text for the colour to appear.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!option->text.endsWith(H::overdueMark()))
            return;
        option->backgroundBrush = QColor(0xc6, 0x28, 0x28);
        // Both text roles turn white and the highlight a darker red, so a selected overdue cell
        // stays readable and still looks selected.
        option->palette.setColor(QPalette::Text, Qt::white);
        option->palette.setColor(QPalette::HighlightedText, Qt::white);
        option->palette.setColor(QPalette::Highlight, QColor(0x8e, 0x0f, 0x0f));
        option->font.setBold(true);
    }
};
} // namespace

int overdueDays(const SettingsFile &settings)
{
    bool ok = false;
    const int days = settings
                         .readString(QStringLiteral("aging"), QStringLiteral("OverdueDays"),
                                     QString::number(H::kDefaultOverdueDays))
                         .trimmed()
                         .toInt(&ok);
    // " 20 " gives 20; "0", "-3" and "10 days" give the default.
    return ok && days > 0 ? days : H::kDefaultOverdueDays;
}

int overdueDays() { return overdueDays(SettingsFile::standard()); }

GridColumn column(int overdueDays)
{
    GridColumn c = GridColumn::text(kAgeField, H::ageCaption());
    // The limit is captured by value, so a changed setting needs a new column.
    c.format = [overdueDays](const QVariant &v) { return H::ageText(v, overdueDays); };
    return c;
}

void markOverdue(QAbstractItemView *view, int column)
{
    // A view does not own its delegate; the parent given here deletes it.
    view->setItemDelegateForColumn(column, new OverdueDelegate(view));
}

qint64 overdueCount(const Query &list, int overdueDays)
{
    const int c = list.fieldIndex(kAgeField);
    if (!list.isActive() || c < 0)
        return 0;
    qint64 n = 0;
    for (int r = 0; r < list.recordCount(); ++r)
        n += H::isOverdue(list.value(r, c), overdueDays) ? 1 : 0;
    return n;
}

} // namespace Aging
