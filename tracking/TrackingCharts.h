#pragma once
// The five summary charts of the tracking window, one per page "รายงาน 1".."รายงาน 5".

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>

class Connection;
class QWidget;

class TrackingCharts : public QObject {
    Q_OBJECT
public:
    TrackingCharts(Connection *connection, QList<QWidget *> pages, QObject *parent = nullptr);
    // Runs the five chart statements in order 1..5 and redraws each page. Throws DbError
    // on the first failing statement, leaving that chart blank and the later ones unchanged.
    void process(const QDate &from, const QDate &to, const QString &searchText);

private:
    Connection *m_connection;
    QList<QWidget *> m_pages;
};
