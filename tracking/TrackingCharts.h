#pragma once
// The five summary charts of the tracking window, one on each of its chart pages, each bound to
// its own query: opening a query draws its chart, closing it leaves the chart blank.

#include "platform/db/Query.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>

class Connection;
class ChartView;
class QWidget;

class TrackingCharts : public QObject {
    Q_OBJECT
public:
    TrackingCharts(Connection *connection, QList<QWidget *> pages, QObject *parent = nullptr);

    // Runs the five chart statements in order 1..5 and redraws each page. Throws DbError
    // on the first failing statement, leaving that chart blank and the later ones unchanged.
    // Invalid dates throw before any chart is touched.
    void process(const QDate &from, const QDate &to, const QString &searchText);

    Query Report1Qr;
    Query Report2Qr;
    Query Report3Qr;
    Query Report4Qr;
    Query Report5Qr;

    Query &query(int chart);      // 1..5
    ChartView *chart(int chart);  // DBChart1..DBChart5

private:
    void bind(int chart);

    QList<ChartView *> m_charts;
};
