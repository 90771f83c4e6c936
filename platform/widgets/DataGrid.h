#pragma once
// A read-only grid over a Query: rows are selected whole, the header sorts through a proxy (the
// row-number column keeps its numbers with their rows), and the selected row and the query's
// current row follow each other.

#include "DataSetModel.h"

#include <QTableView>

class QSortFilterProxyModel;

class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);

    void setDataSet(Query *query, QList<GridColumn> columns);
    DataSetModel *dataModel() const { return m_model; }
    QSortFilterProxyModel *proxy() const { return m_proxy; }
    Query *query() const;

    int sourceRow(int viewRow) const;
    int viewRow(int sourceRow) const;
    // Text shown in a cell, by source row and column caption or field (tests read the grid).
    QString cellText(int viewRow, int column) const;

signals:
    // A click on a cell, after the query has moved to its row.
    void cellClicked(int sourceRow, int column);

private:
    void followQuery(int row);
    void viewMoved(const QModelIndex &current);

    DataSetModel *m_model = nullptr;
    QSortFilterProxyModel *m_proxy = nullptr;
    bool m_syncing = false;
};
