/*
 * Presents a Query's rows as a table without copying them: data() reads each value from the query
 * when asked, through m_fieldIndex, which maps grid columns to query columns. The query's paired
 * signals become the base class's begin and end calls, and a reset also renews the mapping. Once
 * the query is destroyed, the model reports no rows and blank cells.
 */
#include "DataSetModel.h"

#include "platform/db/Query.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

DataSetModel::DataSetModel(Query *query, QList<GridColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), m_query(query), m_columns(std::move(columns))
{
    resolveFields();
    // The query announces each change before it makes it, as the model must.
    connect(query, &Query::aboutToReset, this, [this] { beginResetModel(); });
    // The mapping is renewed before endResetModel(), because views may read cells as soon as the
    // reset ends and the new result can have its fields elsewhere.
    connect(query, &Query::resetDone, this, [this] {
        resolveFields();
        endResetModel();
    });
    connect(query, &Query::aboutToInsertRows, this, [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(query, &Query::rowsInserted, this, [this] { endInsertRows(); });
    connect(query, &Query::aboutToRemoveRows, this, [this](int first, int last) { beginRemoveRows({}, first, last); });
    connect(query, &Query::rowsRemoved, this, [this] { endRemoveRows(); });
    // A row outside the range would give invalid indexes, so it is not announced.
    connect(query, &Query::rowChanged, this, [this](int row) {
        if (row >= 0 && row < rowCount())
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

void DataSetModel::resolveFields()
{
    m_fieldIndex.clear();
    // Adds an entry for every column, -1 included, so that positions match m_columns; data()
    // relies on this when it uses at().
    for (const GridColumn &c : m_columns)
        m_fieldIndex << (c.rowNumber || !m_query ? -1 : m_query->fieldIndex(c.field));
}

int DataSetModel::fieldColumn(int column) const { return m_fieldIndex.value(column, -1); }

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() || !m_query ? 0 : m_query->recordCount();
}

int DataSetModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QString DataSetModel::displayText(const QVariant &v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    default:
        return v.toString();
    }
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_query)
        return {};
    const GridColumn &col = m_columns.at(index.column());
    if (col.rowNumber) {
        if (role == Qt::DisplayRole)
            return QLocale().toString(index.row() + 1);
        // The plain number, since as text "10" would sort before "9".
        if (role == SortRole)
            return index.row();
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    const int qc = m_fieldIndex.at(index.column());
    // A field the result lacks leaves its column blank.
    if (qc < 0)
        return {};
    const QVariant v = m_query->value(index.row(), qc);
    if (!col.icons.isEmpty()) {
        if (role == Qt::DecorationRole)
            return col.icons.value(v.toString());
        if (role == SortRole)
            return v;
        // An icon cell has no display text, so its value is offered as the tooltip and to screen
        // readers.
        if (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
            return v.toString();
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        // A column's own format is called for NULL too; only displayText turns NULL into blank by
        // itself.
        return col.format ? col.format(v) : displayText(v);
    case SortRole:
        return v;
    case Qt::TextAlignmentRole:
        // Goes by the value's type, not the column's, so numbers held as text keep the default
        // alignment.
        if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns.at(section).caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}
