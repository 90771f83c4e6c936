/*
 * Draws a horizontal header whose sections can carry a filter button, keeps an optional strip
 * above them, and turns an upward pull on a section into a drag. The strip sits in the top
 * viewport margin, so mouse and button positions count from below it and a negative y lies above
 * the sections. Painting, hit testing and sizing ask the same callback whether a section has a
 * button. A left press off a button is remembered, and the move handler uses it to decide when the
 * column leaves the header.
 */
#include "GridHeader.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int buttonWidth = 16;
}

GridHeader::GridHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setSectionsMovable(true);
    setSortIndicatorShown(true);
    setHighlightSections(false);
    setStretchLastSection(true);
    setDefaultAlignment(Qt::Alignment(int(Qt::AlignCenter) | int(Qt::TextWordWrap)));
    setMouseTracking(true);
}

// The viewport margin is set only here, so call this again after the widget is shown, hidden or
// changes its height; a resize refits the widget but leaves the margin. A hidden widget or nullptr
// gives a margin of 0.
void GridHeader::setTopWidget(QWidget *widget)
{
    m_top = widget;
    if (m_top)
        m_top->setParent(this);
    const int h = m_top && !m_top->isHidden() ? m_top->sizeHint().height() : 0;
    setViewportMargins(0, h, 0, 0);
    if (m_top)
        m_top->setGeometry(0, 0, width(), h);
    updateGeometry();
}

QSize GridHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    if (m_top && !m_top->isHidden())
        s.rheight() += m_top->sizeHint().height();
    return s;
}

void GridHeader::resizeEvent(QResizeEvent *event)
{
    QHeaderView::resizeEvent(event);
    if (m_top)
        m_top->setGeometry(0, 0, width(), m_top->isHidden() ? 0 : m_top->sizeHint().height());
}

void GridHeader::setFilterButtons(std::function<bool(int)> filterable, std::function<bool(int)> active)
{
    m_filterable = std::move(filterable);
    m_filterActive = std::move(active);
    viewport()->update();
}

bool GridHeader::hasFilterButton(int logicalIndex) const { return m_filterable && m_filterable(logicalIndex); }

// The rectangle counts from the viewport, as the mouse events do. A section at 0 that is 100 wide
// has its button from x 83 to 98.
QRect GridHeader::filterButtonRect(int logicalIndex) const
{
    if (!hasFilterButton(logicalIndex) || isSectionHidden(logicalIndex))
        return {};
    const int x = sectionViewportPosition(logicalIndex) + sectionSize(logicalIndex) - buttonWidth - 1;
    return QRect(x, 1, buttonWidth, viewport()->height() - 2);
}

QSize GridHeader::sectionSizeFromContents(int logicalIndex) const
{
    QSize s = QHeaderView::sectionSizeFromContents(logicalIndex);
    if (hasFilterButton(logicalIndex))
        s.rwidth() += buttonWidth;
    return s;
}

void GridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!hasFilterButton(logicalIndex)) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    // The section as usual, narrowed by the button, then the button in its own small section.
    const QRect button(rect.right() - buttonWidth, rect.top(), buttonWidth + 1, rect.height());
    painter->save();
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = button;
    opt.section = logicalIndex;
    opt.position = QStyleOptionHeader::End;
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
    painter->restore();
    // The base class paints the rest: in a section from 0 to 99 the button covers 83 to 99 and the
    // caption part 0 to 83, so they share one pixel column and leave no gap.
    QHeaderView::paintSection(painter, rect.adjusted(0, 0, -buttonWidth, 0), logicalIndex);

    const bool active = m_filterActive && m_filterActive(logicalIndex);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(button).center();
    QPainterPath funnel;
    funnel.moveTo(c.x() - 5, c.y() - 4);
    funnel.lineTo(c.x() + 5, c.y() - 4);
    funnel.lineTo(c.x() + 1, c.y() + 1);
    funnel.lineTo(c.x() + 1, c.y() + 5);
    funnel.lineTo(c.x() - 1, c.y() + 4);
    funnel.lineTo(c.x() - 1, c.y() + 1);
    funnel.closeSubpath();
    const QColor ink = active ? QColor(0x1f, 0x5f, 0xbf) : palette().color(QPalette::Disabled, QPalette::WindowText);
    painter->setPen(QPen(ink, 1));
    painter->setBrush(active ? ink : Qt::NoBrush);
    painter->drawPath(funnel);
    painter->restore();
}

void GridHeader::mousePressEvent(QMouseEvent *event)
{
    m_dragging = false;
    m_pressedSection = -1;
    if (event->button() == Qt::LeftButton) {
        const int section = logicalIndexAt(event->position().toPoint());
        // A press on the button stops here: the base class does not see it, so it neither sorts
        // nor moves the column, and with no pressed section it cannot start a group drag.
        if (section >= 0 && filterButtonRect(section).contains(event->position().toPoint())) {
            emit filterButtonClicked(section);
            return;
        }
        m_pressedSection = section;
        m_pressPos = event->position().toPoint();
    }
    QHeaderView::mousePressEvent(event);
}

void GridHeader::mouseMoveEvent(QMouseEvent *event)
{
    // Only a pull above the sections counts: with a drag distance of 10, a y of -11 starts the
    // drag and -10 is still left to the base class.
    if (m_dragToGroup && m_pressedSection >= 0 && (event->buttons() & Qt::LeftButton)
        && event->position().y() < -QApplication::startDragDistance()) {
        startGroupDrag();
        return;
    }
    QHeaderView::mouseMoveEvent(event);
}

void GridHeader::startGroupDrag()
{
    const int section = m_pressedSection;
    m_pressedSection = -1;
    // End the header's own press or move where it began: no sort, no column move.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(-10000, -10000), mapToGlobal(QPointF(-10000, -10000)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QHeaderView::mouseReleaseEvent(&release);

    auto *mime = new QMimeData;
    // The payload is the logical index as decimal text, which GroupByArea::dropEvent parses back.
    mime->setData(ColumnMimeType, QByteArray::number(section));
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    const QRect r(sectionViewportPosition(section), 0, sectionSize(section), viewport()->height());
    drag->setPixmap(viewport()->grab(r));
    drag->setHotSpot(QPoint(r.width() / 2, r.height() / 2));
    m_dragging = true;
    drag->exec(Qt::MoveAction);
    m_dragging = false;
}

void GridHeader::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressedSection = -1;
    QHeaderView::mouseReleaseEvent(event);
}

void GridHeader::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click arrives here; over the button it is dropped, so the
    // filter signal is not sent twice and the base class does not act on it.
    const int section = logicalIndexAt(event->position().toPoint());
    if (section >= 0 && filterButtonRect(section).contains(event->position().toPoint()))
        return;
    QHeaderView::mouseDoubleClickEvent(event);
}
