#pragma once
// What a grid shows of a DataSetModel: the rows in the user's sort order (a permutation of row
// indexes, never a copy of the data), without the rows that a column filter hides, and grouped
// by any number of columns into group rows that hold their rows as children.
//
// A long ungrouped list is handed to the view in blocks: the tree view lays out every row it
// holds at each change (each batch of a read), so it holds the first kBlockRows and the grid asks
// for more when the user scrolls to the end of them or moves to a row further down. Not through
// canFetchMore: the view's own fetching asks where the last row is, and on a grid whose rows fit
// their text that measures the wrapped text of every row above it.

#include "DataSetModel.h"

#include <QAbstractItemModel>
#include <QCollator>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QTimer>
#include <QVector>

class GridModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // Text of a group row in its first column: caption, value and row count.
    static constexpr int GroupTextRole = Qt::UserRole + 10;

    explicit GridModel(DataSetModel *source, QObject *parent = nullptr);
    DataSetModel *sourceModel() const { return m_source; }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // column -1 gives the query's own order back.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // Grouping: model columns, outermost first. Groups follow their value's order (reversed when
    // the grid is sorted descending by that column); rows inside a group keep the sort order.
    QList<int> groupColumns() const { return m_groupColumns; }
    void setGroupColumns(const QList<int> &columns);
    bool canGroupBy(int column) const;

    // Filtering by the texts a column shows. keys are filterKey() values; a row stays when its key
    // is in the set of every filtered column.
    struct FilterValue {
        QString key;
        QString text;  // what the filter list shows
        int count = 0; // rows with this key among those the other filters leave
    };
    QList<FilterValue> distinctValues(int column) const;
    void setColumnFilter(int column, const QSet<QString> &keys);
    void clearColumnFilter(int column);
    void clearFilters();
    bool isFiltered(int column) const { return m_filters.contains(column); }
    QSet<QString> columnFilter(int column) const { return m_filters.value(column); }
    bool canFilter(int column) const;
    QString filterKey(int sourceRow, int column) const;

    // Mapping between what is shown and the query's rows.
    bool isGroupRow(const QModelIndex &index) const;
    int sourceRow(const QModelIndex &index) const; // -1 for group rows
    QModelIndex indexOfSourceRow(int sourceRow, int column = 0) const; // invalid when filtered out or not handed over yet
    static constexpr int kBlockRows = 100000;
    void setBlockRows(int rows) { m_blockRows = qMax(1, rows); } // from the next read on
    bool hasMoreToShow() const { return !grouped() && m_shown < m_rows.size(); }
    void showMore(); // doubles the rows handed to the view
    void showThrough(int sourceRow); // every row down to sourceRow's, so that the grid can go to it
    bool isBeyondShown(int sourceRow) const { return !grouped() && positionOf(sourceRow) >= m_shown; }
    QString groupPath(const QModelIndex &groupIndex) const; // stable over sorting and filtering
    // Source rows in the order shown, every group expanded, filter applied, no group rows.
    const QVector<int> &visibleSourceRows() const { return m_rows; }

signals:
    void groupingChanged();
    void filterChanged();

private:
    struct Node {
        int parent = -1; // node index, -1 under the root
        int level = 0;
        int row = 0;     // row under its parent
        int begin = 0;   // leaves m_rows[begin, end)
        int end = 0;
        QVector<int> children;
    };

    bool grouped() const { return !m_groupColumns.isEmpty(); }
    int nodeOf(const QModelIndex &groupIndex) const;
    QString groupText(int node) const;
    QVector<int> order();
    const QVector<int> &groupRanks(int column);
    bool passes(int sourceRow, int skipColumn) const;
    void rebuild();
    void dropCaches();
    void sourceRowsInserted(int first, int count);
    void sourceRowsAboutToBeRemoved(int first, int last);
    void sourceRowsRemoved(int first, int count);
    void build();
    void buildRows();
    void placeStreamed();
    int streamInterval() const;
    int positionOf(int sourceRow) const; // in m_rows; -1 when not placed or filtered out
    void showRows(int count);
    void buildNodes(int parent, int level, int begin, int end);

    DataSetModel *m_source;
    QCollator m_collator;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QList<int> m_groupColumns;
    QMap<int, QSet<QString>> m_filters;

    QVector<int> m_order;      // all source rows in sort order (cached)
    bool m_orderValid = false;
    QHash<int, QVector<int>> m_ranks; // per column: rank of each source row's value (cached)
    QVector<int> m_rows;       // shown leaves in order
    int m_shown = 0;           // ungrouped: rows of m_rows handed to the view
    int m_blockRows = kBlockRows;
    int m_showLimit = kBlockRows; // how many the view has asked for so far
    QVector<Node> m_nodes;
    QVector<int> m_top;        // top-level nodes when grouped
    QVector<int> m_lastLevel;  // innermost nodes in order of begin
    QList<const QVector<int> *> m_ranksInUse; // while building
    mutable QVector<int> m_position; // source row -> index in m_rows, built when needed
    mutable bool m_positionValid = false;
    bool m_resetAfterRemoval = false;
    int m_placed = 0;           // source rows below this are shown (or filtered out); the rest wait
    QTimer m_deferred;          // places rows that streamed in, in batches
    qint64 m_lastBuildMs = 0;
};
