#include "GridModel.h"

#include "platform/db/Ordering.h"

#include "platform/db/Query.h"

#include <QElapsedTimer>
#include <QLocale>
#include <algorithm>
#include <numeric>

namespace {
const QString emptyText = QStringLiteral("(ว่าง)");
// A rebuild while rows stream in, with the layout that follows it, stays well under a tenth of a
// second; a longer one waits for the end of the read.
constexpr qint64 kLongRebuildMs = 50;
}

GridModel::GridModel(DataSetModel *source, QObject *parent)
    : QAbstractItemModel(parent), m_source(source), m_collator(Ordering::collator())
{
    // Every change of the source drops what was derived from its values; the shown rows follow
    // the source's announcements in order (begin before the change, end after).
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        dropCaches();
        m_showLimit = m_blockRows; // another read starts at the top
        build();
        endResetModel();
    });
    connect(source, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { sourceRowsInserted(first, last - first + 1); });
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) { sourceRowsAboutToBeRemoved(first, last); });
    connect(source, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int last) { sourceRowsRemoved(first, last - first + 1); });
    // An edited row keeps its place until the grid is next sorted, grouped or filtered (a row
    // that jumped away while being typed in would be lost to the user); what it sorts and
    // groups by is read afresh then.
    connect(source, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &tl, const QModelIndex &br) {
        dropCaches();
        for (int r = tl.row(); r <= br.row(); ++r) {
            const QModelIndex i = indexOfSourceRow(r);
            if (i.isValid())
                emit dataChanged(i, i.siblingAtColumn(columnCount() - 1));
        }
    });
    connect(source, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
    // Rows streaming in are placed in batches (see placeStreamed), and all of them once the
    // read is complete.
    m_deferred.setSingleShot(true);
    connect(&m_deferred, &QTimer::timeout, this, &GridModel::placeStreamed);
    if (const Query *q = source->query())
        connect(q, &Query::opened, this, [this] {
            if (m_placed < m_source->rowCount())
                placeStreamed();
        });
    build();
}

// Index layout: internalId 0 is a child of the root; n + 1 is a child of group node n.
QModelIndex GridModel::index(int row, int column, const QModelIndex &parent) const
{
    // The view asks for every top row at each layout: the plain list's case is kept short.
    const int columns = int(m_source->columns().size());
    if (row < 0 || column < 0 || column >= columns)
        return {};
    if (!parent.isValid())
        return row < (grouped() ? m_top.size() : m_shown) ? createIndex(row, column, quintptr(0)) : QModelIndex();
    if (!isGroupRow(parent) || parent.column() != 0)
        return {};
    const int n = nodeOf(parent);
    return row < rowCount(parent) ? createIndex(row, column, quintptr(n + 1)) : QModelIndex();
}

QModelIndex GridModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    const Node &n = m_nodes.at(int(child.internalId()) - 1);
    return createIndex(n.row, 0, quintptr(n.parent + 1));
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(grouped() ? m_top.size() : m_shown);
    if (parent.column() != 0 || !isGroupRow(parent))
        return 0;
    const Node &n = m_nodes.at(nodeOf(parent));
    return n.level == m_groupColumns.size() - 1 ? n.end - n.begin : int(n.children.size());
}

int GridModel::columnCount(const QModelIndex &) const { return m_source->columnCount(); }

bool GridModel::hasChildren(const QModelIndex &parent) const { return rowCount(parent) > 0; }

bool GridModel::isGroupRow(const QModelIndex &index) const
{
    if (!index.isValid() || !grouped())
        return false;
    if (index.internalId() == 0)
        return true;
    return m_nodes.at(int(index.internalId()) - 1).level < m_groupColumns.size() - 1;
}

int GridModel::nodeOf(const QModelIndex &groupIndex) const
{
    const int p = int(groupIndex.internalId()) - 1;
    return p < 0 ? m_top.at(groupIndex.row()) : m_nodes.at(p).children.at(groupIndex.row());
}

int GridModel::sourceRow(const QModelIndex &index) const
{
    if (!index.isValid() || isGroupRow(index))
        return -1;
    const int p = int(index.internalId()) - 1;
    return m_rows.value((p < 0 ? 0 : m_nodes.at(p).begin) + index.row(), -1);
}

int GridModel::positionOf(int sourceRow) const
{
    if (sourceRow < 0 || sourceRow >= m_source->rowCount())
        return -1;
    if (!grouped() && m_sortColumn < 0 && m_filters.isEmpty()) {
        // Every row in the query's order: a row's place is its number once it is placed.
        if (sourceRow >= m_rows.size())
            return -1;
        Q_ASSERT(m_rows.at(sourceRow) == sourceRow);
        return sourceRow;
    }
    if (!m_positionValid) {
        m_positionValid = true;
        m_position.fill(-1, m_source->rowCount());
        for (int i = 0; i < m_rows.size(); ++i)
            m_position[m_rows.at(i)] = i;
    }
    // Rows streamed in after the positions were taken are not placed yet.
    return m_position.value(sourceRow, -1);
}

QModelIndex GridModel::indexOfSourceRow(int sourceRow, int column) const
{
    const int pos = positionOf(sourceRow);
    if (pos < 0)
        return {};
    if (!grouped())
        return pos < m_shown ? createIndex(pos, column, quintptr(0)) : QModelIndex();
    // The innermost group whose rows hold pos.
    auto it = std::upper_bound(m_lastLevel.begin(), m_lastLevel.end(), pos,
                               [this](int p, int node) { return p < m_nodes.at(node).begin; });
    const int node = *(it - 1);
    return createIndex(pos - m_nodes.at(node).begin, column, quintptr(node + 1));
}

void GridModel::showRows(int count)
{
    count = int(qMin<qsizetype>(count, m_rows.size()));
    if (grouped() || count <= m_shown)
        return;
    beginInsertRows({}, m_shown, count - 1);
    m_shown = count;
    endInsertRows();
}

void GridModel::showMore()
{
    if (!hasMoreToShow())
        return;
    m_showLimit = qMax(m_showLimit, m_shown * 2);
    showRows(m_showLimit);
}

void GridModel::showThrough(int sourceRow)
{
    const int pos = grouped() ? -1 : positionOf(sourceRow);
    if (pos < m_shown)
        return;
    m_showLimit = qMax(m_showLimit, pos + 1);
    showRows(m_showLimit);
}

QString GridModel::groupPath(const QModelIndex &groupIndex) const
{
    if (!isGroupRow(groupIndex))
        return {};
    QStringList keys;
    const int first = m_rows.at(m_nodes.at(nodeOf(groupIndex)).begin);
    for (int n = nodeOf(groupIndex); n >= 0; n = m_nodes.at(n).parent)
        keys.prepend(filterKey(first, m_groupColumns.at(m_nodes.at(n).level)));
    return keys.join(QChar(0x1f));
}

QString GridModel::groupText(int node) const
{
    const Node &n = m_nodes.at(node);
    const int column = m_groupColumns.at(n.level);
    QString value = filterKey(m_rows.at(n.begin), column);
    if (value.isEmpty())
        value = emptyText;
    QString caption = m_source->columns().at(column).caption;
    if (caption.isEmpty())
        caption = m_source->columns().at(column).field;
    return QStringLiteral("%1 : %2  (%3 รายการ)").arg(caption, value, QLocale().toString(n.end - n.begin));
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (isGroupRow(index)) {
        if (index.column() != 0)
            return {};
        const int n = nodeOf(index);
        const int column = m_groupColumns.at(m_nodes.at(n).level);
        switch (role) {
        case Qt::DisplayRole:
        case GroupTextRole:
        case Qt::AccessibleTextRole:
            return groupText(n);
        case Qt::DecorationRole:
            return m_source->index(m_rows.at(m_nodes.at(n).begin), column).data(Qt::DecorationRole);
        default:
            return {};
        }
    }
    const int row = sourceRow(index);
    return row < 0 ? QVariant() : m_source->index(row, index.column()).data(role);
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::InitialSortOrderRole)
        return int(Qt::AscendingOrder); // a click on another column starts ascending
    return m_source->headerData(section, orientation, role);
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!isGroupRow(index))
        f |= Qt::ItemNeverHasChildren;
    return f;
}

void GridModel::sort(int column, Qt::SortOrder order)
{
    if (column >= columnCount())
        column = -1;
    if (column == m_sortColumn && order == m_sortOrder && m_orderValid)
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    m_orderValid = false;
    rebuild();
}

QVector<int> GridModel::order()
{
    if (m_orderValid)
        return m_order;
    const int n = m_source->rowCount();
    const int field = m_sortColumn >= 0 ? m_source->fieldColumn(m_sortColumn) : -1;
    if (field >= 0) {
        m_order = m_source->query()->sortedRows(field, m_sortOrder, m_collator);
    } else {
        m_order.resize(n);
        std::iota(m_order.begin(), m_order.end(), 0);
        // The row-number column sorts by the query's order.
        if (m_sortColumn >= 0 && m_sortOrder == Qt::DescendingOrder)
            std::reverse(m_order.begin(), m_order.end());
    }
    m_orderValid = true;
    return m_order;
}

const QVector<int> &GridModel::groupRanks(int column)
{
    auto it = m_ranks.find(column);
    if (it != m_ranks.end())
        return *it;
    const int n = m_source->rowCount();
    QVector<int> rank(n, 0);
    const int field = m_source->fieldColumn(column);
    if (field >= 0 && n > 0) {
        const Query &q = *m_source->query();
        const QVector<int> sorted = q.sortedRows(field, Qt::AscendingOrder, m_collator);
        int k = 0;
        QVariant previous = q.value(sorted.at(0), field);
        for (int i = 0; i < n; ++i) {
            const QVariant v = q.value(sorted.at(i), field);
            // Groups hold what the filter list shows as one value (an empty text and NULL alike).
            if (i > 0 && Ordering::compare(previous, v, m_collator) != 0
                && filterKey(sorted.at(i - 1), column) != filterKey(sorted.at(i), column))
                ++k;
            rank[sorted.at(i)] = k;
            previous = v;
        }
    }
    return *m_ranks.insert(column, std::move(rank));
}

bool GridModel::canGroupBy(int column) const
{
    return column >= 0 && column < columnCount() && m_source->fieldColumn(column) >= 0;
}

bool GridModel::canFilter(int column) const { return canGroupBy(column); }

void GridModel::setGroupColumns(const QList<int> &columns)
{
    QList<int> valid;
    for (int c : columns)
        if (canGroupBy(c) && !valid.contains(c))
            valid << c;
    if (valid == m_groupColumns)
        return;
    m_groupColumns = valid;
    rebuild();
    emit groupingChanged();
}

QString GridModel::filterKey(int sourceRow, int column) const
{
    const int field = m_source->fieldColumn(column);
    if (field < 0)
        return {};
    const QVariant v = m_source->query()->value(sourceRow, field);
    if (v.isNull())
        return QString();
    const GridColumn &c = m_source->columns().at(column);
    if (!c.icons.isEmpty())
        return v.toString();
    return c.format ? c.format(v) : DataSetModel::displayText(v);
}

bool GridModel::passes(int sourceRow, int skipColumn) const
{
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it)
        if (it.key() != skipColumn && !it.value().contains(filterKey(sourceRow, it.key())))
            return false;
    return true;
}

QList<GridModel::FilterValue> GridModel::distinctValues(int column) const
{
    QList<FilterValue> values;
    if (!canFilter(column))
        return values;
    QHash<QString, int> at; // key -> index in values
    QList<QVariant> typed;
    const int field = m_source->fieldColumn(column);
    const int n = m_source->rowCount();
    for (int r = 0; r < n; ++r) {
        if (!passes(r, column))
            continue;
        const QString key = filterKey(r, column);
        auto it = at.find(key);
        if (it == at.end()) {
            it = at.insert(key, int(values.size()));
            values.append({key, key.isEmpty() ? emptyText : key, 0});
            typed << m_source->query()->value(r, field);
        }
        ++values[*it].count;
    }
    QVector<int> idx(values.size());
    std::iota(idx.begin(), idx.end(), 0);
    std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) {
        return Ordering::compare(values.at(a).key.isEmpty() ? QVariant() : typed.at(a),
                                 values.at(b).key.isEmpty() ? QVariant() : typed.at(b), m_collator) < 0;
    });
    QList<FilterValue> ordered;
    for (int i : idx)
        ordered << values.at(i);
    return ordered;
}

void GridModel::setColumnFilter(int column, const QSet<QString> &keys)
{
    if (!canFilter(column))
        return;
    m_filters.insert(column, keys);
    rebuild();
    emit filterChanged();
}

void GridModel::clearColumnFilter(int column)
{
    if (m_filters.remove(column)) {
        rebuild();
        emit filterChanged();
    }
}

void GridModel::clearFilters()
{
    if (m_filters.isEmpty())
        return;
    m_filters.clear();
    rebuild();
    emit filterChanged();
}

void GridModel::dropCaches()
{
    m_orderValid = false;
    m_order.clear();
    m_ranks.clear();
    m_position.clear();
    m_positionValid = false;
}

void GridModel::sourceRowsInserted(int first, int count)
{
    // Rows appended at the end move none: the positions of the placed rows still hold.
    const bool appended = first + count == m_source->rowCount() && first >= m_placed && m_position.size() <= first;
    const QVector<int> position = appended ? m_position : QVector<int>();
    const bool positionValid = appended && m_positionValid;
    dropCaches();
    m_position = position;
    m_positionValid = positionValid;
    if (first < m_placed)
        for (int &r : m_rows)
            if (r >= first)
                r += count;
    const Query *q = m_source->query();
    const bool streaming = q && q->isStreaming();
    if (streaming && first >= m_placed) {
        // Not shown until placeStreamed(); the first rows of a read go on screen at once. A
        // rebuild that holds the window for long (a long list sorted by text) waits for the end
        // of the read: the rows that had arrived stay shown in order meanwhile.
        const bool rebuilds = grouped() || m_sortColumn >= 0;
        if (!m_deferred.isActive() && !(rebuilds && m_lastBuildMs > kLongRebuildMs))
            m_deferred.start(m_placed == 0 ? 0 : streamInterval());
        return;
    }
    m_placed += count;
    if (grouped())
        return rebuild();
    // A row the user appends goes where the query has it (at the end when sorted) and is shown
    // whatever the filters, so the view keeps its place; rows that stream in pass the filters.
    QVector<int> added;
    for (int i = 0; i < count; ++i)
        if (!streaming || passes(first + i, -1))
            added << first + i;
    if (added.isEmpty())
        return;
    int at = int(m_rows.size());
    if (m_sortColumn < 0)
        at = int(std::lower_bound(m_rows.begin(), m_rows.end(), first) - m_rows.begin());
    // Among the rows the view holds, or after them when it holds them all.
    const bool shown = at < m_shown || m_shown == m_rows.size();
    if (shown)
        beginInsertRows({}, at, at + int(added.size()) - 1);
    m_rows.insert(at, added.size(), 0);
    std::copy(added.begin(), added.end(), m_rows.begin() + at);
    m_positionValid = false;
    if (shown) {
        m_shown += int(added.size());
        m_showLimit = qMax(m_showLimit, m_shown);
        endInsertRows();
    }
}

void GridModel::sourceRowsAboutToBeRemoved(int first, int last)
{
    if (grouped()) {
        beginResetModel();
        m_resetAfterRemoval = true;
        return;
    }
    // Shown rows leave while their source rows still exist, one run of positions at a time.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        if (m_rows.at(i) < first || m_rows.at(i) > last)
            continue;
        int j = i;
        while (j > 0 && m_rows.at(j - 1) >= first && m_rows.at(j - 1) <= last)
            --j;
        const int lastShown = qMin(i, m_shown - 1); // rows the view does not hold leave quietly
        if (j <= lastShown)
            beginRemoveRows({}, j, lastShown);
        m_rows.remove(j, i - j + 1);
        m_positionValid = false;
        if (j <= lastShown) {
            m_shown -= lastShown - j + 1;
            endRemoveRows();
        }
        i = j;
    }
}

void GridModel::sourceRowsRemoved(int first, int count)
{
    dropCaches();
    m_placed -= qMin(count, qMax(0, m_placed - first));
    if (m_resetAfterRemoval) {
        m_resetAfterRemoval = false;
        build();
        endResetModel();
        return;
    }
    for (int &r : m_rows)
        if (r >= first + count)
            r -= count;
}

// Every batch costs the view a layout of all the rows it shows and a sorted or grouped grid a
// rebuild, so batches come less often as the list grows: the window's thread stays mostly free
// to answer the user while a long list streams in.
int GridModel::streamInterval() const
{
    // About a millisecond of layout per thousand rows the view holds.
    const qint64 byRows = (grouped() ? m_rows.size() : m_shown) / 1000;
    return int(qBound(qint64(100), qMax(byRows, m_lastBuildMs * 4), qint64(3000)));
}

void GridModel::placeStreamed()
{
    m_deferred.stop();
    const int n = m_source->rowCount();
    if (m_placed >= n)
        return;
    if (grouped() || m_sortColumn >= 0)
        return rebuild();
    QVector<int> added;
    added.reserve(n - m_placed);
    for (int r = m_placed; r < n; ++r)
        if (m_filters.isEmpty() || passes(r, -1))
            added << r;
    m_placed = n;
    if (added.isEmpty())
        return;
    const int at = int(m_rows.size());
    m_rows.append(added);
    if (m_positionValid) {
        m_position.resize(n, -1);
        for (int i = 0; i < added.size(); ++i)
            m_position[added.at(i)] = at + i;
    }
    showRows(m_showLimit);
}

void GridModel::rebuild()
{
    beginResetModel();
    build();
    endResetModel();
}

void GridModel::build()
{
    buildRows();
    m_shown = grouped() ? 0 : int(qMin<qsizetype>(m_rows.size(), m_showLimit));
}

void GridModel::buildRows()
{
    QElapsedTimer took;
    took.start();
    m_deferred.stop(); // every source row is placed now
    m_placed = m_source->rowCount();
    m_position.clear();
    m_positionValid = false;
    m_nodes.clear();
    m_top.clear();
    m_lastLevel.clear();
    if (!m_source->query() || m_source->rowCount() == 0) {
        m_rows.clear();
        m_order.clear();
        return;
    }
    const QVector<int> all = order();
    if (m_filters.isEmpty()) {
        m_rows = all;
    } else {
        m_rows.clear();
        for (int r : all)
            if (passes(r, -1))
                m_rows << r;
    }
    if (!grouped()) {
        m_lastBuildMs = took.elapsed();
        return;
    }
    QList<const QVector<int> *> ranks;
    QList<bool> descending;
    for (int c : std::as_const(m_groupColumns)) {
        ranks << &groupRanks(c);
        descending << (c == m_sortColumn && m_sortOrder == Qt::DescendingOrder);
    }
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](int a, int b) {
        for (int l = 0; l < ranks.size(); ++l) {
            const int ra = ranks.at(l)->at(a), rb = ranks.at(l)->at(b);
            if (ra != rb)
                return descending.at(l) ? ra > rb : ra < rb;
        }
        return false;
    });
    m_ranksInUse = ranks;
    buildNodes(-1, 0, 0, int(m_rows.size()));
    m_ranksInUse.clear();
    m_lastBuildMs = took.elapsed();
}

void GridModel::buildNodes(int parent, int level, int begin, int end)
{
    const QVector<int> &rank = *m_ranksInUse.at(level);
    int start = begin;
    while (start < end) {
        int stop = start + 1;
        while (stop < end && rank.at(m_rows.at(stop)) == rank.at(m_rows.at(start)))
            ++stop;
        Node n;
        n.parent = parent;
        n.level = level;
        n.begin = start;
        n.end = stop;
        const int id = int(m_nodes.size());
        QVector<int> &siblings = parent < 0 ? m_top : m_nodes[parent].children;
        n.row = int(siblings.size());
        siblings << id;
        m_nodes << n;
        if (level + 1 < m_groupColumns.size())
            buildNodes(id, level + 1, start, stop);
        else
            m_lastLevel << id;
        start = stop;
    }
}
