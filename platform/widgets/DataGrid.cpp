#include "DataGrid.h"

#include "platform/db/Query.h"
#include "platform/ui/ErrorGuard.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSortFilterProxyModel>

DataGrid::DataGrid(QWidget *parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setSortingEnabled(true);
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setHighlightSections(false);
    connect(this, &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            emit cellClicked(sourceRow(index.row()), index.column());
    });
}

Query *DataGrid::query() const { return m_model ? m_model->query() : nullptr; }

void DataGrid::setDataSet(Query *query, QList<GridColumn> columns)
{
    m_model = new DataSetModel(query, std::move(columns), this);
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSortRole(DataSetModel::SortRole);
    m_proxy->setSourceModel(m_model);
    setModel(m_proxy);
    sortByColumn(-1, Qt::AscendingOrder); // the query's own order until the user sorts
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { viewMoved(current); });
    connect(query, &Query::currentRowChanged, this, &DataGrid::followQuery);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { followQuery(this->query()->currentRow()); });
    followQuery(query->currentRow());
}

int DataGrid::sourceRow(int viewRow) const
{
    return m_proxy ? m_proxy->mapToSource(m_proxy->index(viewRow, 0)).row() : -1;
}

int DataGrid::viewRow(int sourceRow) const
{
    return m_proxy ? m_proxy->mapFromSource(m_model->index(sourceRow, 0)).row() : -1;
}

QString DataGrid::cellText(int viewRow, int column) const
{
    return m_proxy ? m_proxy->index(viewRow, column).data().toString() : QString();
}

void DataGrid::followQuery(int row)
{
    if (m_syncing || !m_proxy)
        return;
    m_syncing = true;
    const int v = row >= 0 ? viewRow(row) : -1;
    if (v >= 0) {
        const QModelIndex idx = m_proxy->index(v, qMax(0, currentIndex().column()));
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(idx);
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
    const int row = sourceRow(current.row());
    // Moving may post a changed row; when that fails the grid goes back to the query's row.
    guarded(this, [&] { q->setCurrentRow(row); });
    if (q->currentRow() != row)
        followQuery(q->currentRow());
}
