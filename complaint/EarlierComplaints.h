#pragma once
// The complainant's earlier complaints, beside a complaint: how many other complaints the same
// person has made (by citizen number, or lacking one by telephone), and a button that opens a
// short list of them. Follows a list's current row; a read that fails shows its text in the
// label, never a message box.

#include "HistoryStatements.h"
#include "platform/db/Query.h"

#include <QStringList>
#include <QVariant>
#include <QWidget>

class QLabel;
class QPushButton;

class EarlierComplaints : public QWidget {
    Q_OBJECT
public:
    explicit EarlierComplaints(Connection *connection, QWidget *parent = nullptr);

    // Follows a list's current row (fields id, cid, telephone).
    void follow(Query *list);
    void showFor(const QVariant &id, const QVariant &cid, const QVariant &telephone);

    qint64 count() const { return m_count; }
    QString text() const;
    // The short list: number, date sent, subject, status, officer; newest first.
    QList<QStringList> list();
    // Opens the list in a modal dialog (the button).
    void openList();

private:
    Query m_query;
    QVariant m_id;
    HistoryStatements::Complainant m_who;
    qint64 m_count = 0;
    QLabel *m_label;
    QPushButton *m_button;
};
