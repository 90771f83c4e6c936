#include "DataGrid.h"

#include "ColumnFilterPopup.h"
#include "GridHeader.h"
#include "GroupByArea.h"
#include "platform/db/Query.h"
#include "platform/ui/ErrorGuard.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

namespace {

// Sizes rows by their wrapped text at the column's current width. The tree view asks only for
// the rows it lays out on screen, so a long list is not measured at once; it asks again for
// them at every layout (each chunk of a list being read), and wrapping Thai text is slow, so
// each cell's height is kept until its width or the rows change.
class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(DataGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    bool autoHeight = false;
    void forgetHeights() { m_heights.clear(); }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int base = option.fontMetrics.height() + 8;
        // Group rows are one line high; their text is painted across the row.
        if (!autoHeight || m_grid->gridModel()->isGroupRow(index)) {
            const QSize s = QStyledItemDelegate::sizeHint(option, index);
            return QSize(s.width(), base);
        }
        // Only the height is asked for here: the columns' widths are the user's.
        const int width = m_grid->columnWidth(index.column());
        const int row = m_grid->gridModel()->sourceRow(index);
        const quint64 key = (quint64(quint32(row)) << 16) | quint16(index.column());
        if (const auto it = m_heights.constFind(key); it != m_heights.constEnd())
            return QSize(width, *it);
        int height = base;
        const QString text = index.data(Qt::DisplayRole).toString();
        int room = width - 10;
        if (index.column() == m_grid->header()->logicalIndex(0))
            room -= m_grid->indentation() * int(m_grid->gridModel()->groupColumns().size());
        if (m_grid->isEstimatingHeights()) {
            // Only the scroll bar's range needs these rows (the last page, new at each chunk of a
            // read): wrapping Thai text is too slow for that, so their lines are estimated from
            // the text's length and measured when they are shown.
            if (room > 10 && !text.isEmpty()) {
                const qsizetype chars = qsizetype(text.size()) * option.fontMetrics.averageCharWidth();
                const int lines = int(qMin<qsizetype>(50, chars / room + 1 + text.count(QLatin1Char('\n'))));
                height = qMax(base, lines * option.fontMetrics.lineSpacing() + 8);
            }
            return QSize(width, height);
        }
        if (!text.isEmpty() && room > 10
            && (text.contains(QLatin1Char('\n')) || option.fontMetrics.horizontalAdvance(text) > room)) {
            const QRect r = option.fontMetrics.boundingRect(QRect(0, 0, room, 100000),
                                                            Qt::TextWordWrap | Qt::AlignLeft, text);
            height = qMax(base, r.height() + 8);
        }
        if (m_heights.size() > 100000) // a user who scrolled through a long list
            m_heights.clear();
        m_heights.insert(key, height);
        return QSize(width, height);
    }

private:
    DataGrid *m_grid;
    mutable QHash<quint64, int> m_heights; // (source row, column) -> height
};

} // namespace

DataGrid::DataGrid(QWidget *parent) : QTreeView(parent)
{
    m_header = new GridHeader(this);
    setHeader(m_header);
    setItemDelegate(new GridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setIndentation(18);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setExpandsOnDoubleClick(true);
    m_header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_header, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const int column = m_header->logicalIndexAt(pos);
        if (column < 0 || !m_grid)
            return;
        QMenu *menu = headerMenu(column);
        menu->exec(m_header->mapToGlobal(pos));
        delete menu;
    });
    connect(m_header, &GridHeader::filterButtonClicked, this, &DataGrid::showColumnFilter);
    m_header->setFilterButtons([this](int c) { return m_filtersEnabled && m_grid && m_grid->canFilter(c); },
                               [this](int c) { return m_grid && m_grid->isFiltered(c); });
    connect(this, &QTreeView::clicked, this, [this](const QModelIndex &index) {
        const int row = m_grid ? m_grid->sourceRow(index) : -1;
        if (row >= 0)
            emit cellClicked(row, index.column());
    });
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &i) {
        if (!m_restoring)
            m_expanded.insert(m_grid->groupPath(i));
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex &i) {
        if (!m_restoring)
            m_expanded.remove(m_grid->groupPath(i));
    });
    // A column narrowed or widened changes how its text wraps.
    auto *relayout = new QTimer(this);
    relayout->setSingleShot(true);
    relayout->setInterval(150);
    connect(relayout, &QTimer::timeout, this, [this] { doItemsLayout(); });
    connect(m_header, &QHeaderView::sectionResized, this, [this, relayout] {
        forgetRowHeights();
        if (m_autoHeight)
            relayout->start();
    });
    connect(m_header, &QHeaderView::sectionMoved, this, &DataGrid::forgetRowHeights);
    // A long list's rows after the first block come when the user reaches the end of them.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &DataGrid::showMoreAtEnd);
}

void DataGrid::showMoreAtEnd()
{
    // On the next turn: the scroll bar also moves while the model resets or the view lays out,
    // when the rows it counts are not the model's yet.
    if (m_showMorePending)
        return;
    m_showMorePending = true;
    QTimer::singleShot(0, this, [this] {
        m_showMorePending = false;
        const QScrollBar *bar = verticalScrollBar();
        if (m_grid && m_grid->hasMoreToShow() && !m_layoutPending && bar->maximum() > 0 && bar->value() == bar->maximum())
            m_grid->showMore();
    });
}

void DataGrid::wheelEvent(QWheelEvent *event)
{
    QTreeView::wheelEvent(event);
    showMoreAtEnd(); // a turn of the wheel at the end does not move the scroll bar
}

Query *DataGrid::query() const { return m_model ? m_model->query() : nullptr; }

void DataGrid::setDataSet(Query *query, QList<GridColumn> columns)
{
    // A grid given another data set lets go of the models and the query it showed.
    DataSetModel *oldModel = m_model;
    GridModel *oldGrid = m_grid;
    if (oldModel && oldModel->query())
        disconnect(oldModel->query(), nullptr, this, nullptr);
    QItemSelectionModel *oldSelection = oldGrid ? selectionModel() : nullptr;
    m_model = new DataSetModel(query, std::move(columns), this);
    m_grid = new GridModel(m_model, this);
    forgetRowHeights();
    // Measured heights belong to the rows' texts.
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::forgetRowHeights);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &DataGrid::forgetRowHeights);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &DataGrid::forgetRowHeights);
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_grid, signal, this, [this] { m_layoutPending = true; });
    connect(m_grid, &QAbstractItemModel::modelReset, this, [this] { m_layoutPending = true; });
    setModel(m_grid);
    delete oldSelection; // the view does not delete the selection model it replaces
    delete oldGrid;
    delete oldModel;
    setSortingEnabled(true);
    sortByColumn(-1, Qt::AscendingOrder); // the query's own order until the user sorts
    for (int c = 0; c < m_model->columns().size(); ++c)
        if (m_model->columns().at(c).width > 0)
            setColumnWidth(c, m_model->columns().at(c).width);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { viewMoved(current); });
    connect(query, &Query::currentRowChanged, this, &DataGrid::followQuery);
    // The heights estimated while the rows came are measured once the read is complete.
    connect(query, &Query::opened, this, [this] {
        if (m_autoHeight)
            scheduleDelayedItemsLayout();
    });
    connect(m_grid, &QAbstractItemModel::modelReset, this, [this] {
        restoreExpanded();
        followQuery(this->query()->currentRow());
    });
    connect(m_grid, &GridModel::groupingChanged, this, [this] {
        forgetRowHeights(); // the first column's room changes with the indentation
        const int levels = int(m_grid->groupColumns().size());
        setRootIsDecorated(levels > 0);
        // The first column gives room for the group indentation, so its own text keeps its room.
        const int extra = levels > 0 ? indentation() * (levels + 1) : 0;
        const int first = m_header->logicalIndex(0);
        setColumnWidth(first, qMax(20, columnWidth(first) - m_indentExtra + extra));
        m_indentExtra = extra;
        updateGroupArea();
        scrollToTop();
    });
    connect(m_grid, &GridModel::filterChanged, m_header->viewport(), qOverload<>(&QWidget::update));
    followQuery(query->currentRow());
}

void DataGrid::setGroupingEnabled(bool on)
{
    m_groupingEnabled = on;
    if (on && !m_groupArea) {
        m_groupArea = new GroupByArea(this);
        connect(m_groupArea, &GroupByArea::columnDropped, this, &DataGrid::groupBy);
        connect(m_groupArea, &GroupByArea::removeRequested, this, &DataGrid::ungroup);
    }
    if (m_groupArea) {
        m_groupArea->setVisible(on);
        m_header->setTopWidget(on ? m_groupArea : nullptr);
    }
    m_header->setDragToGroup(on);
    updateGroupArea();
    updateGeometries();
}

void DataGrid::setColumnFiltersEnabled(bool on)
{
    m_filtersEnabled = on;
    m_header->viewport()->update();
}

void DataGrid::updateGeometries()
{
    m_estimating = m_autoHeight && query() && query()->isStreaming();
    QTreeView::updateGeometries();
    m_estimating = false;
}

void DataGrid::forgetRowHeights() { static_cast<GridDelegate *>(itemDelegate())->forgetHeights(); }

void DataGrid::setRowAutoHeight(bool on)
{
    m_autoHeight = on;
    forgetRowHeights();
    static_cast<GridDelegate *>(itemDelegate())->autoHeight = on;
    setWordWrap(on);
    setUniformRowHeights(!on);
    doItemsLayout();
}

void DataGrid::groupBy(int column)
{
    if (!m_grid || !m_grid->canGroupBy(column) || m_grid->groupColumns().contains(column))
        return;
    setGroupColumns(m_grid->groupColumns() << column);
}

void DataGrid::ungroup(int column)
{
    if (!m_grid)
        return;
    QList<int> columns = m_grid->groupColumns();
    columns.removeAll(column);
    setGroupColumns(columns);
}

void DataGrid::setGroupColumns(const QList<int> &columns)
{
    if (!m_grid)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_grid->setGroupColumns(columns);
    QApplication::restoreOverrideCursor();
}

QList<int> DataGrid::groupColumns() const { return m_grid ? m_grid->groupColumns() : QList<int>(); }

void DataGrid::expandAllGroups()
{
    openGroups([](const QModelIndex &) { return true; });
}

void DataGrid::collapseAllGroups()
{
    m_expanded.clear();
    collapseAll();
}

void DataGrid::restoreExpanded()
{
    if (m_expanded.isEmpty())
        return;
    m_restoring = true;
    openGroups([this](const QModelIndex &i) { return m_expanded.contains(m_grid->groupPath(i)); });
    m_restoring = false;
}

void DataGrid::openGroups(const std::function<bool(const QModelIndex &)> &wanted)
{
    if (!m_grid || m_grid->groupColumns().isEmpty())
        return;
    // Group rows only, never the data rows (a million of them would each be visited).
    std::function<void(const QModelIndex &)> open = [&](const QModelIndex &parent) {
        for (int r = 0, n = m_grid->rowCount(parent); r < n; ++r) {
            const QModelIndex i = m_grid->index(r, 0, parent);
            if (!m_grid->isGroupRow(i))
                return;
            if (wanted(i)) {
                setExpanded(i, true);
                open(i);
            }
        }
    };
    open({});
}

void DataGrid::setColumnFilter(int column, const QSet<QString> &keys)
{
    if (!m_grid)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_grid->setColumnFilter(column, keys);
    QApplication::restoreOverrideCursor();
}

void DataGrid::clearColumnFilter(int column)
{
    if (m_grid)
        m_grid->clearColumnFilter(column);
}

void DataGrid::showColumnFilter(int column)
{
    if (!m_grid || !m_grid->canFilter(column))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QList<GridModel::FilterValue> values = m_grid->distinctValues(column);
    QSet<QString> checked;
    if (m_grid->isFiltered(column))
        checked = m_grid->columnFilter(column);
    else
        for (const GridModel::FilterValue &v : values)
            checked.insert(v.key);
    QApplication::restoreOverrideCursor();
    auto *popup = new ColumnFilterPopup(values, checked, this);
    connect(popup, &ColumnFilterPopup::applied, this, [this, column](const QSet<QString> &keys, bool all) {
        if (all)
            clearColumnFilter(column);
        else
            setColumnFilter(column, keys);
    });
    const int x = m_header->sectionViewportPosition(column);
    QPoint at = m_header->viewport()->mapToGlobal(QPoint(qMax(0, x), m_header->viewport()->height()));
    popup->adjustSize();
    if (const QScreen *s = screen()) {
        const QRect avail = s->availableGeometry();
        at.setX(qMin(at.x(), avail.right() - popup->width()));
        at.setY(qMin(at.y(), avail.bottom() - popup->height()));
    }
    popup->move(at);
    popup->show();
}

QMenu *DataGrid::headerMenu(int column)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("headerMenu"));
    const QString caption = m_model ? m_model->columns().value(column).caption : QString();
    menu->addAction(QStringLiteral("เรียงจากน้อยไปมาก"), this, [this, column] { sortByColumn(column, Qt::AscendingOrder); });
    menu->addAction(QStringLiteral("เรียงจากมากไปน้อย"), this, [this, column] { sortByColumn(column, Qt::DescendingOrder); });
    menu->addAction(QStringLiteral("ยกเลิกการเรียง"), this, [this] { sortByColumn(-1, Qt::AscendingOrder); })
        ->setEnabled(m_grid && m_grid->sortColumn() >= 0);
    if (m_groupingEnabled && m_grid) {
        menu->addSeparator();
        if (m_grid->groupColumns().contains(column))
            menu->addAction(QStringLiteral("ยกเลิกการจัดกลุ่มตามคอลัมน์นี้"), this, [this, column] { ungroup(column); });
        else
            menu->addAction(QStringLiteral("จัดกลุ่มตามคอลัมน์นี้"), this, [this, column] { groupBy(column); })
                ->setEnabled(m_grid->canGroupBy(column));
        const bool grouped = !m_grid->groupColumns().isEmpty();
        menu->addAction(QStringLiteral("ขยายทุกกลุ่ม"), this, &DataGrid::expandAllGroups)->setEnabled(grouped);
        menu->addAction(QStringLiteral("ยุบทุกกลุ่ม"), this, &DataGrid::collapseAllGroups)->setEnabled(grouped);
        menu->addAction(QStringLiteral("ยกเลิกการจัดกลุ่มทั้งหมด"), this, [this] { setGroupColumns({}); })->setEnabled(grouped);
    }
    if (m_filtersEnabled && m_grid) {
        menu->addSeparator();
        menu->addAction(QStringLiteral("กรองข้อมูล..."), this, [this, column] { showColumnFilter(column); })
            ->setEnabled(m_grid->canFilter(column));
        menu->addAction(QStringLiteral("ล้างตัวกรองของคอลัมน์นี้"), this, [this, column] { clearColumnFilter(column); })
            ->setEnabled(m_grid->isFiltered(column));
        menu->addAction(QStringLiteral("ล้างตัวกรองทั้งหมด"), this, [this] { m_grid->clearFilters(); });
    }
    Q_UNUSED(caption);
    return menu;
}

void DataGrid::updateGroupArea()
{
    if (!m_groupArea || !m_model)
        return;
    QList<QPair<int, QString>> levels;
    for (int c : groupColumns()) {
        QString caption = m_model->columns().at(c).caption;
        levels << qMakePair(c, caption.isEmpty() ? m_model->columns().at(c).field : caption);
    }
    m_groupArea->setLevels(levels);
}

QList<int> DataGrid::visibleColumns() const
{
    QList<int> columns;
    for (int v = 0; v < m_header->count(); ++v) {
        const int logical = m_header->logicalIndex(v);
        if (!m_header->isSectionHidden(logical))
            columns << logical;
    }
    return columns;
}

QVector<int> DataGrid::visibleSourceRows() const { return m_grid ? m_grid->visibleSourceRows() : QVector<int>(); }

int DataGrid::sourceRow(int viewRow) const { return m_grid ? m_grid->sourceRow(m_grid->index(viewRow, 0)) : -1; }

int DataGrid::viewRow(int sourceRow) const
{
    return m_grid ? m_grid->indexOfSourceRow(sourceRow).row() : -1;
}

QString DataGrid::cellText(int viewRow, int column) const
{
    return m_grid ? m_grid->index(viewRow, column).data().toString() : QString();
}

void DataGrid::selectRow(int viewRow)
{
    if (!m_grid)
        return;
    const QModelIndex idx = m_grid->index(viewRow, qMax(0, currentIndex().column()));
    if (idx.isValid())
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void DataGrid::doItemsLayout()
{
    QTreeView::doItemsLayout();
    m_layoutPending = false;
}

void DataGrid::followQuery(int row)
{
    // Scrolling lays out every row first. On a long list that is a good part of a tenth of a
    // second, so it waits for the next turn of the event loop rather than adding to whatever
    // brought the rows (the last chunk of a read, say).
    // A row past the rows the view holds is handed to it on that turn too, out of whatever model
    // signal brought the move.
    constexpr int kLongList = 50000;
    if (m_grid && ((m_layoutPending && m_grid->rowCount() >= kLongList) || m_grid->isBeyondShown(row))) {
        if (!m_followPending) {
            m_followPending = true;
            QTimer::singleShot(0, this, [this] {
                m_followPending = false;
                if (Query *q = query())
                    followQueryNow(q->currentRow());
            });
        }
        return;
    }
    followQueryNow(row);
}

void DataGrid::followQueryNow(int row)
{
    if (m_syncing || !m_grid)
        return;
    m_syncing = true;
    if (row >= 0)
        m_grid->showThrough(row);
    const QModelIndex idx = row >= 0 ? m_grid->indexOfSourceRow(row, qMax(0, currentIndex().column())) : QModelIndex();
    bool shown = idx.isValid();
    for (QModelIndex p = idx.parent(); shown && p.isValid(); p = p.parent())
        shown = isExpanded(p);
    if (shown) {
        // Leave the old row while it is on screen and scroll before selecting: the tree measures
        // every row between the top of the view and a row it is asked about, and rows far off
        // screen would each be measured (seconds on a long list).
        selectionModel()->clear();
        scrollTo(idx);
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        selectionModel()->clear();
    }
    m_syncing = false;
}

void DataGrid::viewMoved(const QModelIndex &current)
{
    if (m_syncing || !current.isValid())
        return;
    Query *q = query();
    const int row = m_grid->sourceRow(current);
    if (row < 0)
        return; // a group row
    // Moving may post a changed row; when that fails the grid goes back to the query's row.
    guarded(this, [&] { q->setCurrentRow(row); });
    if (q->currentRow() != row)
        followQuery(q->currentRow());
}

void DataGrid::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex i = currentIndex();
    if (m_grid && m_grid->isGroupRow(i) && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
                                            || event->key() == Qt::Key_Space)) {
        setExpanded(i.siblingAtColumn(0), !isExpanded(i.siblingAtColumn(0)));
        return;
    }
    QTreeView::keyPressEvent(event);
    showMoreAtEnd();
}

void DataGrid::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!m_grid || !m_grid->isGroupRow(index)) {
        QTreeView::drawRow(painter, option, index);
        return;
    }
    // A group row spans the width: open/close mark, the value's icon, caption, value and count.
    const QModelIndex first = index.siblingAtColumn(0);
    int level = 0;
    for (QModelIndex p = first.parent(); p.isValid(); p = p.parent())
        ++level;
    const QRect row = option.rect;
    const bool current = selectionModel()->isRowSelected(index.row(), index.parent());
    painter->save();
    painter->fillRect(row, current ? palette().color(QPalette::Highlight) : QColor(0xe9, 0xef, 0xf8));
    painter->setPen(QColor(0xc5, 0xd2, 0xe6));
    painter->drawLine(row.bottomLeft(), row.bottomRight());
    const int x0 = columnViewportPosition(m_header->logicalIndex(0)) + level * indentation();
    QStyleOption branch;
    branch.initFrom(this);
    branch.rect = QRect(x0, row.top(), indentation(), row.height());
    branch.state = QStyle::State_Children | QStyle::State_Item | (isExpanded(first) ? QStyle::State_Open : QStyle::State_None);
    if (current)
        branch.palette.setColor(QPalette::WindowText, palette().color(QPalette::HighlightedText));
    style()->drawPrimitive(QStyle::PE_IndicatorBranch, &branch, painter, this);
    int x = x0 + indentation() + 2;
    const QIcon icon = first.data(Qt::DecorationRole).value<QIcon>();
    if (!icon.isNull()) {
        const QSize s = iconSize().isValid() ? iconSize() : QSize(16, 16);
        icon.paint(painter, QRect(x, row.top() + (row.height() - s.height()) / 2, s.width(), s.height()));
        x += s.width() + 4;
    }
    QFont bold = font();
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(current ? palette().color(QPalette::HighlightedText) : QColor(0x1e, 0x3a, 0x5f));
    painter->drawText(QRect(x, row.top(), row.right() - x, row.height()), Qt::AlignVCenter | Qt::AlignLeft,
                      first.data(GridModel::GroupTextRole).toString());
    painter->restore();
}
