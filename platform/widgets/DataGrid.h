#pragma once
// A read-only grid over a Query. Rows are selected whole and the selected row and the query's
// current row follow each other. A click on a header sorts (a permutation of row indexes: the
// row-number column keeps its numbers with their rows).
//
// The full grid (lists that users work through) adds, each switched on by its window: a group-by
// area above the header (drop a header there, or use the header menu) with group rows that open
// and close and show their row count; a filter button in each header section listing the
// column's values with check boxes; rows that grow to fit their text, fitted only for the rows
// that are shown, so a list of a million rows stays quick. A long list is handed to the view a
// block at a time (GridModel::showMore), at the end of the rows it has.

#include "platform/models/DataSetModel.h"
#include "platform/models/GridModel.h"

#include <QSet>
#include <QTreeView>
#include <functional>

class GridHeader;
class GroupByArea;
class QMenu;

class DataGrid : public QTreeView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);

    void setDataSet(Query *query, QList<GridColumn> columns);
    DataSetModel *dataModel() const { return m_model; }
    GridModel *gridModel() const { return m_grid; }
    Query *query() const;
    QHeaderView *horizontalHeader() const { return header(); }

    void setGroupingEnabled(bool on);
    bool isGroupingEnabled() const { return m_groupingEnabled; }
    void setColumnFiltersEnabled(bool on);
    bool columnFiltersEnabled() const { return m_filtersEnabled; }
    void setRowAutoHeight(bool on);

    // Grouping by model columns, outermost first.
    void groupBy(int column);
    void ungroup(int column);
    void setGroupColumns(const QList<int> &columns);
    QList<int> groupColumns() const;
    void expandAllGroups();
    void collapseAllGroups();
    // Filtering a column to the rows whose shown text is one of keys (GridModel::filterKey).
    void setColumnFilter(int column, const QSet<QString> &keys);
    void clearColumnFilter(int column);
    // Opens the filter drop-down of a column under its header section.
    void showColumnFilter(int column);
    // The header menu of a column (sort, group, filter); the caller owns it.
    QMenu *headerMenu(int column);

    // For exporters: model columns in the user's visual order (hidden ones left out), and source
    // rows in the order shown after sort and filter, every group expanded, no group rows.
    QList<int> visibleColumns() const;
    QVector<int> visibleSourceRows() const;

    // Rows at the top level of the grid (the rows themselves while nothing is grouped).
    int sourceRow(int viewRow) const;
    int viewRow(int sourceRow) const;
    // Text shown in a cell, by view row and model column (tests read the grid).
    QString cellText(int viewRow, int column) const;
    void selectRow(int viewRow);

    void doItemsLayout() override;
    // True while the view sizes its scroll bar during a read: rows measured then are estimated.
    bool isEstimatingHeights() const { return m_estimating; }

signals:
    // A click on a cell, after the query has moved to its row (not sent for group rows).
    void cellClicked(int sourceRow, int column);

protected:
    void updateGeometries() override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void forgetRowHeights();
    void showMoreAtEnd();
    void followQuery(int row);
    void followQueryNow(int row);
    void viewMoved(const QModelIndex &current);
    void updateGroupArea();
    void restoreExpanded();
    // Opens the group rows that `wanted` names, and theirs below them.
    void openGroups(const std::function<bool(const QModelIndex &)> &wanted);
    void sortIndicatorChanged(int column, Qt::SortOrder order);

    DataSetModel *m_model = nullptr;
    GridModel *m_grid = nullptr;
    GridHeader *m_header;
    GroupByArea *m_groupArea = nullptr;
    QSet<QString> m_expanded; // group paths the user opened
    bool m_syncing = false;
    bool m_layoutPending = false; // rows came or went since the tree last laid its rows out
    bool m_followPending = false;
    bool m_showMorePending = false;
    bool m_restoring = false;
    bool m_groupingEnabled = false;
    bool m_filtersEnabled = false;
    bool m_autoHeight = false;
    bool m_estimating = false;
    int m_indentExtra = 0; // width added to the first column for group indentation
};
