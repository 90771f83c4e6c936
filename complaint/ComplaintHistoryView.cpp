/*
 * Shows the history of one complaint in a table, one row for each changed field, with the time,
 * member and action written on the first row of a line. showComplaint() and refresh() mark the
 * contents stale, and read() runs at once if the view is visible, otherwise from showEvent(), so a
 * hidden tab costs no query while the list's current row moves. read() rebuilds the model, the
 * caption and the problem text together.
 */
#include "ComplaintHistoryView.h"

#include "HistoryStatements.h"

#include "platform/models/DataSetModel.h"

#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace H = HistoryStatements;

ComplaintHistoryView::ComplaintHistoryView(Connection *connection, QWidget *parent)
    : QWidget(parent), m_query(connection), m_caption(new QLabel(this)), m_problem(new QLabel(this)),
      m_table(new QTableView(this)), m_model(new QStandardItemModel(0, 6, this))
{
    setObjectName(QStringLiteral("complaintHistory"));
    m_query.setSql(H::historyList());
    m_model->setHorizontalHeaderLabels({QStringLiteral("วันเวลา"), QStringLiteral("ผู้บันทึก"), QStringLiteral("การบันทึก"),
                                        QStringLiteral("รายการ"), QStringLiteral("ค่าเดิม"), QStringLiteral("ค่าใหม่")});
    m_table->setObjectName(QStringLiteral("historyTable"));
    m_table->setAccessibleName(QStringLiteral("ประวัติการดำเนินการ"));
    m_table->setModel(m_model);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setWordWrap(true);
    m_table->verticalHeader()->hide();
    // Old and new values share the room left; long notes wrap within their rows.
    m_table->horizontalHeader()->setStretchLastSection(false);
    m_table->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(5, QHeaderView::Stretch);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_problem->setObjectName(QStringLiteral("historyProblem"));
    m_problem->setStyleSheet(QStringLiteral("color: #b00020;"));
    m_problem->setWordWrap(true);
    m_problem->hide();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_caption);
    layout->addWidget(m_problem);
    layout->addWidget(m_table, 1);
}

void ComplaintHistoryView::follow(Query *list)
{
    // One handler serves all three signals. A closed list, or one without a current row, gives a
    // null id, which empties the view instead of leaving the last complaint on show.
    const auto current = [this, list] {
        showComplaint(list->isActive() && list->currentRow() >= 0 ? list->value(QStringLiteral("id")) : QVariant());
    };
    connect(list, &Query::currentRowChanged, this, current);
    connect(list, &Query::opened, this, current);
    connect(list, &Query::closed, this, current);
}

void ComplaintHistoryView::showComplaint(const QVariant &id)
{
    // The id is stored even when nothing is read, so after several moves in a hidden view the next
    // show reads the last complaint alone.
    m_id = id;
    m_stale = true;
    if (isVisible())
        read();
}

void ComplaintHistoryView::refresh()
{
    m_stale = true;
    if (isVisible())
        read();
}

// Coming back to the tab without a change in between does not query again, because read() has
// cleared m_stale.
void ComplaintHistoryView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_stale)
        read();
}

QString ComplaintHistoryView::problem() const { return m_problem->text(); }

void ComplaintHistoryView::read()
{
    // Cleared before the query runs, so a failed read is not repeated by the next show; it takes
    // refresh() or showComplaint() to try again. The old rows go first too, so a failure never
    // leaves another complaint's lines under the new caption.
    m_stale = false;
    m_model->removeRows(0, m_model->rowCount());
    m_lines = 0;
    m_problem->clear();
    m_problem->hide();
    m_caption->setText(m_id.isNull() ? QStringLiteral("ยังไม่ได้เลือกเรื่องร้องเรียน")
                                     : QStringLiteral("ประวัติการดำเนินการ เรื่องเลขที่ %1 (ล่าสุดอยู่บนสุด)").arg(m_id.toString()));
    if (m_id.isNull())
        return;
    try {
        m_query.close();
        m_query.setParam(QStringLiteral("id"), m_id);
        m_query.open();
    } catch (const std::exception &e) {
        m_problem->setText(QStringLiteral("อ่านประวัติไม่ได้: ") + QString::fromStdString(e.what()));
        m_problem->show();
        return;
    }
    // Holds the history_id of the row before. Rows of 8, 8, 7 start a line at the first and third:
    // m_lines becomes 2 while the table has 3 rows. This relies on the rows of one history_id
    // being next to each other.
    QVariant line;
    for (int r = 0; r < m_query.recordCount(); ++r) {
        const auto v = [this, r](const char *field) { return m_query.value(r, m_query.fieldIndex(QLatin1String(field))); };
        const bool first = v("history_id") != line;
        line = v("history_id");
        QList<QStandardItem *> items;
        if (first) {
            ++m_lines;
            const QVariant member = v("member_cid");
            // No member_cid gives the outside-member text, a member without a name shows the bare
            // cid, and otherwise the name comes with the cid in brackets.
            const QString who = member.isNull() ? H::outsideMember()
                                : v("member_name").isNull()
                                    ? member.toString()
                                    : QStringLiteral("%1 (%2)").arg(v("member_name").toString(), member.toString());
            items << new QStandardItem(DataSetModel::displayText(v("changed_at"))) << new QStandardItem(who)
                  << new QStandardItem(H::actionCaption(v("action"), v("operation").toString()));
        } else {
            // Empty cells keep the field and its values in columns 3 to 5.
            items << new QStandardItem << new QStandardItem << new QStandardItem;
        }
        items << new QStandardItem(H::fieldCaption(v("field").toString()))
              << new QStandardItem(H::valueText(v("old_value"), v("old_name")))
              << new QStandardItem(H::valueText(v("new_value"), v("new_name")));
        // Rows with blank leading cells carry the history_id as well, so the line of any row can
        // be found from its first cell.
        items.at(0)->setData(line, Qt::UserRole);
        m_model->appendRow(items);
    }
    m_query.close();
    // The first four columns fit their contents up to 260 pixels, which leaves room for the two
    // stretched value columns.
    for (int c = 0; c < 4; ++c) {
        m_table->resizeColumnToContents(c);
        m_table->setColumnWidth(c, qMin(m_table->columnWidth(c), 260));
    }
}

void ComplaintHistoryView::showDialog(Connection *connection, const QVariant &id, const QString &title, QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("historyDialog"));
    dialog.setWindowTitle(title);
    auto *layout = new QVBoxLayout(&dialog);
    auto *view = new ComplaintHistoryView(connection, &dialog);
    layout->addWidget(view, 1);
    auto *buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("ปิด"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // The dialog is not visible yet, so this just stores the id; exec() shows the view, and its
    // showEvent() does the read.
    view->showComplaint(id);
    dialog.resize(980, 520);
    dialog.exec();
}
