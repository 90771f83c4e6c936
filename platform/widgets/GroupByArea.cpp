/*
 * Shows the grouping levels as a row of buttons and reports what the user asks for; it changes no
 * grouping itself. A dropped column header leads to columnDropped and a click on a level to
 * removeRequested, and the row changes only when setLevels is called with a new list. The drag
 * handlers accept only the column format that GridHeader puts on its drags.
 */
#include "GroupByArea.h"

#include "GridHeader.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

namespace {
const QString hint = QStringLiteral("ลากหัวคอลัมน์มาวางที่นี่ เพื่อจัดกลุ่มข้อมูลตามคอลัมน์นั้น");
}

GroupByArea::GroupByArea(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("groupByArea"));
    setAccessibleName(QStringLiteral("พื้นที่จัดกลุ่ม"));
    setAcceptDrops(true);
    setAutoFillBackground(false);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(8, 5, 8, 5);
    m_layout->setSpacing(4);
    m_layout->addStretch(1);
}

// The height follows the font and not the levels, so the strip stays as high when levels come and
// go: a font height of 16 gives 36.
QSize GroupByArea::sizeHint() const { return QSize(200, fontMetrics().height() + 20); }

// Rebuilds the whole row. The stretch added by the constructor stays last and keeps the buttons to
// the left; two levels give button, arrow, button, stretch.
void GroupByArea::setLevels(const QList<QPair<int, QString>> &levels)
{
    // takeAt gives up the layout item but does not delete its widget, so both are deleted here.
    while (m_layout->count() > 1) {
        QLayoutItem *item = m_layout->takeAt(0);
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < levels.size(); ++i) {
        if (i > 0) {
            auto *arrow = new QLabel(QStringLiteral("›"), this);
            arrow->setStyleSheet(QStringLiteral("color: #5a6f8f; font-weight: bold;"));
            m_layout->insertWidget(m_layout->count() - 1, arrow);
        }
        const int column = levels.at(i).first;
        auto *chip = new QToolButton(this);
        chip->setObjectName(QStringLiteral("groupLevel%1").arg(i));
        chip->setText(levels.at(i).second);
        chip->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
        chip->setIconSize(QSize(10, 10));
        chip->setLayoutDirection(Qt::RightToLeft); // the close mark after the caption
        chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        chip->setToolTip(QStringLiteral("ยกเลิกการจัดกลุ่มตามคอลัมน์นี้"));
        chip->setAccessibleName(levels.at(i).second);
        chip->setStyleSheet(QStringLiteral(
            "QToolButton { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #ffffff, stop:1 #dde7f5);"
            " border: 1px solid #8ea6c9; border-radius: 3px; padding: 1px 6px; }"
            "QToolButton:hover { background: #fff3c8; border-color: #d9a93c; }"));
        // The signal carries the model column, captured by value, not the position of the level in
        // the row.
        connect(chip, &QToolButton::clicked, this, [this, column] { emit removeRequested(column); });
        m_layout->insertWidget(m_layout->count() - 1, chip);
    }
    m_empty = levels.isEmpty();
    update();
}

void GroupByArea::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xe4, 0xec, 0xf7));
    p.setPen(QColor(0xb4, 0xc4, 0xdc));
    p.drawLine(rect().bottomLeft(), rect().bottomRight());
    if (m_empty) {
        p.setPen(QColor(0x6b, 0x7b, 0x93));
        p.drawText(rect().adjusted(10, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft, hint);
    }
}

void GroupByArea::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(GridHeader::ColumnMimeType))
        event->acceptProposedAction();
}

void GroupByArea::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasFormat(GridHeader::ColumnMimeType))
        event->acceptProposedAction();
}

void GroupByArea::dropEvent(QDropEvent *event)
{
    bool ok = false;
    const int column = event->mimeData()->data(GridHeader::ColumnMimeType).toInt(&ok);
    // Data that does not parse as a whole number leaves the drop unaccepted and sends no signal.
    if (!ok)
        return;
    event->acceptProposedAction();
    emit columnDropped(column);
}
