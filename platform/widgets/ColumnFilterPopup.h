#pragma once
// The drop-down of a column filter, as spreadsheet users know it: the column's distinct values
// with check boxes, "select all", a search box that narrows the list, OK and Cancel.

#include "platform/models/GridModel.h"

#include <QFrame>
#include <QSet>

class QCheckBox;
class QLineEdit;
class QListView;
class QSortFilterProxyModel;
class QStandardItemModel;

class ColumnFilterPopup : public QFrame {
    Q_OBJECT
public:
    // checked: the keys that start checked (every key when the column has no filter).
    ColumnFilterPopup(const QList<GridModel::FilterValue> &values, const QSet<QString> &checked, QWidget *parent = nullptr);

    QStandardItemModel *values() const { return m_values; }
    QCheckBox *selectAllBox() const { return m_all; }
    void accept();

signals:
    // all is true when every value is checked (the filter can be dropped).
    void applied(const QSet<QString> &keys, bool all);

private:
    void selectAll(bool on);
    void updateSelectAll();

    QStandardItemModel *m_values;
    QSortFilterProxyModel *m_shown;
    QLineEdit *m_search;
    QListView *m_list;
    QCheckBox *m_all;
    int m_checked = 0;
    bool m_bulk = false;
};
