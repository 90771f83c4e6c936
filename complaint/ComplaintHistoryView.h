#pragma once
// A complaint's history, read only, newest line first: when, who, what was saved, and each
// changed field with its old and new value. Used as the processing window's tab and, on demand,
// as a dialog of the tracking window. A read that fails shows its text above the table instead
// of the lines; nothing is raised into the window.

#include "platform/db/Query.h"

#include <QVariant>
#include <QWidget>

class QLabel;
class QStandardItemModel;
class QTableView;

class ComplaintHistoryView : public QWidget {
    Q_OBJECT
public:
    explicit ComplaintHistoryView(Connection *connection, QWidget *parent = nullptr);

    // Shows the history of complaint id (NULL: none). Read now when the view is visible, else
    // when it is next shown.
    void showComplaint(const QVariant &id);
    // Follows a list's current row (its field "id").
    void follow(Query *list);
    // Reads again (after a save).
    void refresh();

    QVariant complaint() const { return m_id; }
    QStandardItemModel *model() const { return m_model; }
    QTableView *table() const { return m_table; }
    QString problem() const; // the text of a failed read, empty after a good one
    int lineCount() const { return m_lines; }

    // The dialog of the tracking window: the history of one complaint, modal.
    static void showDialog(Connection *connection, const QVariant &id, const QString &title, QWidget *parent);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void read();

    Query m_query;
    QVariant m_id;
    bool m_stale = false;
    int m_lines = 0;
    QLabel *m_caption;
    QLabel *m_problem;
    QTableView *m_table;
    QStandardItemModel *m_model;
};
