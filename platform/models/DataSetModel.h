#pragma once
// Shows a Query in a QTableView: one column per chosen field, optionally a leading row-number
// column (source row + 1, with the locale's group separators) and icon columns that map a value
// to a picture. Read-only; it follows the query's rows, edits and current row.

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <functional>

#include "platform/db/Query.h"

struct GridColumn {
    QString field;    // empty for the row-number column
    QString caption;
    bool rowNumber = false;
    int width = 0;    // initial width in pixels, 0 for the grid's choice
    QHash<QString, QIcon> icons; // value as text -> icon; other values show nothing
    // Display text of a value; default: dates as dd/MM/yyyy, times as hh:mm:ss, others as text.
    std::function<QString(const QVariant &)> format;

    static GridColumn number() { GridColumn c; c.rowNumber = true; return c; }
    static GridColumn text(const QString &field, const QString &caption)
    {
        GridColumn c;
        c.field = field;
        c.caption = caption;
        return c;
    }
    static GridColumn icon(const QString &field, const QString &caption, const QHash<QString, QIcon> &icons)
    {
        GridColumn c = text(field, caption);
        c.icons = icons;
        return c;
    }
};

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Sorting by this role gives typed order (numbers, dates) instead of text order.
    static constexpr int SortRole = Qt::UserRole + 1;

    DataSetModel(Query *query, QList<GridColumn> columns, QObject *parent = nullptr);

    Query *query() const { return m_query; }
    const QList<GridColumn> &columns() const { return m_columns; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static QString displayText(const QVariant &value);
    // Query column shown by a model column, -1 for the row-number column or a missing field.
    int fieldColumn(int column) const;

private:
    void resolveFields();

    QPointer<Query> m_query;
    QList<GridColumn> m_columns;
    QList<int> m_fieldIndex; // query column of each model column, -1 when none
};
