/*
 * Shows a column's values as a searchable list of checkboxes and reports the chosen keys when the
 * user confirms. The ticks live in the items of m_values, while m_shown only narrows what the list
 * displays, so typing a search changes no choice. m_checked counts the ticked values over the
 * whole model and drives the state of the select-all box. Closing deletes the popup; cancel, or a
 * click outside it, closes it without emitting applied().
 */
#include "ColumnFilterPopup.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {
// Holds the value's key beside its display text, since the result is returned in keys.
constexpr int KeyRole = Qt::UserRole + 1;
}

ColumnFilterPopup::ColumnFilterPopup(const QList<GridModel::FilterValue> &values, const QSet<QString> &checked,
                                     QWidget *parent)
    : QFrame(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("columnFilterPopup"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(QStringLiteral("ค้นหา..."));
    m_search->setClearButtonEnabled(true);
    layout->addWidget(m_search);

    m_all = new QCheckBox(QStringLiteral("(เลือกทั้งหมด)"), this);
    m_all->setObjectName(QStringLiteral("selectAll"));
    m_all->setTristate(true);
    layout->addWidget(m_all);

    m_values = new QStandardItemModel(this);
    m_values->setColumnCount(1);
    for (const GridModel::FilterValue &v : values) {
        auto *item = new QStandardItem(v.text);
        item->setData(v.key, KeyRole);
        item->setCheckable(true);
        item->setEditable(false);
        item->setToolTip(QStringLiteral("%1 รายการ").arg(QLocale().toString(v.count)));
        const bool on = checked.contains(v.key);
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        m_checked += on;
        m_values->appendRow(item);
    }
    m_shown = new QSortFilterProxyModel(this);
    m_shown->setSourceModel(m_values);
    m_shown->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("values"));
    m_list->setUniformItemSizes(true);
    m_list->setModel(m_shown);
    m_list->setMinimumSize(220, 220);
    layout->addWidget(m_list, 1);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("ตกลง"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ok"));
    QPushButton *cancel = buttons->addButton(QStringLiteral("ยกเลิก"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    layout->addWidget(buttons);

    connect(m_search, &QLineEdit::textChanged, m_shown, &QSortFilterProxyModel::setFilterFixedString);
    // Qt advances a tristate box from empty to partial to full to empty before this runs. An empty
    // box therefore arrives as partial and selects, a partial one as full and selects, and a full
    // one as empty and clears.
    connect(m_all, &QCheckBox::clicked, this, [this] {
        // A click on a partly checked box checks everything.
        selectAll(m_all->checkState() != Qt::Unchecked);
    });
    // Ignored during selectAll(), which would otherwise trigger a full recount for each row it
    // changes; it recounts once itself.
    connect(m_values, &QStandardItemModel::itemChanged, this, [this](QStandardItem *item) {
        if (m_bulk)
            return;
        Q_UNUSED(item);
        m_checked = 0;
        for (int r = 0; r < m_values->rowCount(); ++r)
            m_checked += m_values->item(r)->checkState() == Qt::Checked;
        updateSelectAll();
    });
    connect(ok, &QPushButton::clicked, this, &ColumnFilterPopup::accept);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    updateSelectAll();
}

void ColumnFilterPopup::selectAll(bool on)
{
    m_bulk = true;
    // Only the values the search leaves are changed, as spreadsheets do.
    for (int r = 0; r < m_shown->rowCount(); ++r)
        m_values->itemFromIndex(m_shown->mapToSource(m_shown->index(r, 0)))->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    m_bulk = false;
    m_checked = 0;
    // Counts the whole model, not just the filtered rows: with 10 values, 3 of them matching the
    // search and nothing else ticked, selecting all gives 3 and a partial box.
    for (int r = 0; r < m_values->rowCount(); ++r)
        m_checked += m_values->item(r)->checkState() == Qt::Checked;
    updateSelectAll();
}

void ColumnFilterPopup::updateSelectAll()
{
    // Zero is tested first, so an empty list shows an unticked box.
    m_all->setCheckState(m_checked == 0 ? Qt::Unchecked
                         : m_checked == m_values->rowCount() ? Qt::Checked : Qt::PartiallyChecked);
}

// Collects ticks hidden by the search as well. The flag tells whether all values are ticked, and
// the signal goes out before close(), which leads to the popup's deletion.
void ColumnFilterPopup::accept()
{
    QSet<QString> keys;
    for (int r = 0; r < m_values->rowCount(); ++r)
        if (m_values->item(r)->checkState() == Qt::Checked)
            keys.insert(m_values->item(r)->data(KeyRole).toString());
    emit applied(keys, keys.size() == m_values->rowCount());
    close();
}
