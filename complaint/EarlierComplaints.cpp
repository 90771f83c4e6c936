/*
 * Tells whether the complainant of the current row has other complaints, and lists them on demand.
 * showFor() picks the column and value to search by, runs the count and sets the label and the
 * button; list() and openList() later reuse the m_id and m_who it left behind. One query object
 * serves both the count and the list, so each use closes it and sets its SQL and parameters anew.
 */
#include "EarlierComplaints.h"

#include "platform/ui/ErrorGuard.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace H = HistoryStatements;

EarlierComplaints::EarlierComplaints(Connection *connection, QWidget *parent)
    : QWidget(parent), m_query(connection), m_label(new QLabel(this)), m_button(new QPushButton(H::earlierButton(), this))
{
    setObjectName(QStringLiteral("earlierComplaints"));
    m_label->setObjectName(QStringLiteral("earlierText"));
    m_button->setObjectName(QStringLiteral("earlierButton"));
    // Inside a dialog a push button is auto-default, and Enter could press it while the user is in
    // another field.
    m_button->setAutoDefault(false);
    m_button->setEnabled(false);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label);
    layout->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, [this] { guarded(this, [this] { openList(); }); });
}

void EarlierComplaints::follow(Query *list)
{
    const auto current = [this, list] {
        const bool row = list->isActive() && list->currentRow() >= 0;
        // A list that lacks one of these fields gives a null value for it, so the same code can
        // follow lists with different columns.
        const auto field = [list, row](const char *name) {
            return row && list->fieldIndex(QLatin1String(name)) >= 0 ? list->value(QLatin1String(name)) : QVariant();
        };
        showFor(field("id"), field("cid"), field("telephone"));
    };
    connect(list, &Query::currentRowChanged, this, current);
    connect(list, &Query::opened, this, current);
    connect(list, &Query::closed, this, current);
}

QString EarlierComplaints::text() const { return m_label->text(); }

void EarlierComplaints::showFor(const QVariant &id, const QVariant &cid, const QVariant &telephone)
{
    // The count and the button are reset before anything can return, so no early exit leaves the
    // button enabled for the previous complaint.
    m_id = id;
    m_count = 0;
    m_button->setEnabled(false);
    m_label->setStyleSheet(QString());
    if (id.isNull()) {
        // With the search key emptied, list() gives no rows.
        m_who = {};
        m_label->clear();
        return;
    }
    m_who = H::complainant(cid, telephone);
    // An empty column means there is nothing to search by: the query is skipped, the count stays 0
    // and earlierText() still words the label.
    if (!m_who.column.isEmpty()) {
        try {
            m_query.close();
            // A column name cannot be a bound parameter, so it goes into the statement's text,
            // while the value is bound.
            m_query.setSql(H::earlierCount(m_who.column));
            m_query.setParam(QStringLiteral("value"), m_who.value);
            m_query.setParam(QStringLiteral("id"), id);
            m_query.open();
            m_count = m_query.value(QStringLiteral("n")).toLongLong();
            m_query.close();
        } catch (const std::exception &e) {
            // A failed count is told in the label and not raised, so moving through the list goes
            // on; the button stays disabled.
            m_label->setText(QStringLiteral("ค้นเรื่องเดิมไม่ได้: ") + QString::fromStdString(e.what()));
            return;
        }
    }
    m_label->setText(H::earlierText(m_who, m_count));
    // A repeat complainant stands out: a repeat is the commonest reason a case is escalated.
    if (m_count > 0)
        m_label->setStyleSheet(QStringLiteral("color: #b00020; font-weight: bold;"));
    m_button->setEnabled(m_count > 0);
}

// Reads the rows afresh on each call. Unlike showFor() it lets a failed query throw, so a caller
// has to handle that; the button's click runs inside guarded().
QList<QStringList> EarlierComplaints::list()
{
    QList<QStringList> rows;
    if (m_id.isNull() || m_who.column.isEmpty())
        return rows;
    m_query.close();
    m_query.setSql(H::earlierList(m_who.column));
    m_query.setParam(QStringLiteral("value"), m_who.value);
    m_query.setParam(QStringLiteral("id"), m_id);
    m_query.open();
    for (int r = 0; r < m_query.recordCount(); ++r) {
        const auto v = [this, r](const char *f) { return m_query.value(r, m_query.fieldIndex(QLatin1String(f))); };
        // The order of these five texts has to match the header labels in openList(), where column
        // 2, the memo_name, is the one that stretches.
        rows << QStringList{v("id").toString(), v("date_key").toString(), v("memo_name").toString(),
                            H::earlierStatus(v("a_status"), v("complaint_status_id"), v("complaint_status_name"),
                                             v("end_status_name")),
                            v("admin2").toString()};
    }
    m_query.close();
    return rows;
}

void EarlierComplaints::openList()
{
    // Read before the dialog is built, so a failure opens no empty window. The caption below
    // repeats the label from the earlier count, so it can differ from the rows if complaints were
    // added since.
    const QList<QStringList> rows = list();
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("earlierDialog"));
    dialog.setWindowTitle(H::earlierTitle());
    auto *model = new QStandardItemModel(0, 5, &dialog);
    model->setHorizontalHeaderLabels({QStringLiteral("เลขที่"), QStringLiteral("วันที่ส่งเรื่อง"), QStringLiteral("เรื่องร้องเรียน"),
                                      QStringLiteral("สถานะ"), QStringLiteral("ผู้รับผิดชอบ")});
    for (const QStringList &row : rows) {
        QList<QStandardItem *> items;
        for (const QString &t : row)
            items << new QStandardItem(t);
        // The model takes ownership of the items; the model, table and buttons belong to the
        // dialog and go with it when this method returns.
        model->appendRow(items);
    }
    auto *table = new QTableView(&dialog);
    table->setObjectName(QStringLiteral("earlierTable"));
    table->setAccessibleName(H::earlierTitle());
    table->setModel(model);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->resizeColumnsToContents();
    table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch); // the subject
    auto *layout = new QVBoxLayout(&dialog);
    auto *caption = new QLabel(m_label->text(), &dialog);
    layout->addWidget(caption);
    layout->addWidget(table, 1);
    auto *buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("ปิด"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(820, 360);
    dialog.exec();
}
