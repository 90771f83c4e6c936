#pragma once
// The five summary charts of the tracking window, one on each of its chart pages, each bound to
// its own query: opening a query draws its chart, closing it leaves the chart blank.

#include "platform/db/Query.h"
#include "platform/db/ResultStore.h"

#include <memory>
#include <vector>

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>

class Connection;
class ChartView;
class ReadTask;
struct ConnectionSettings;
class QWidget;

class TrackingCharts : public QObject {
    Q_OBJECT
public:
    TrackingCharts(Connection *connection, QList<QWidget *> pages, QObject *parent = nullptr);

    // Runs the five chart statements in order 1..5 and redraws each page. Throws DbError
    // on the first failing statement, leaving that chart blank and the later ones unchanged.
    // Invalid dates throw before any chart is touched.
    void process(const QDate &from, const QDate &to, const QString &searchText);

    // The same five statements at once, each off the window's thread on a connection of its
    // own; their results are held until apply(), so that a failed or cancelled list leaves the
    // charts as they were. finished() once all five have ended.
    void start(const ConnectionSettings &settings, const QDate &from, const QDate &to, const QString &searchText);
    bool isRunning() const;
    // Ends the statements still running on the server and drops every held result.
    void cancel();
    // Shows the held results in order 1..5 as process() would have: the first chart whose
    // statement failed is left blank and its message thrown; the charts after it are unchanged.
    void apply();

    ~TrackingCharts() override;

    Query Report1Qr;
    Query Report2Qr;
    Query Report3Qr;
    Query Report4Qr;
    Query Report5Qr;

    Query &query(int chart);      // 1..5
    ChartView *chart(int chart);  // DBChart1..DBChart5

signals:
    void finished();

private:
    void bind(int chart);

    // One chart's statement while it runs and its result until apply().
    struct Held {
        ReadTask *task = nullptr;
        bool done = false;
        QString error;
        QList<FieldInfo> fields;
        std::vector<ResultStore::Kind> kinds;
        QList<std::shared_ptr<const ResultStore>> chunks;
    };
    Held m_held[5];

    QList<ChartView *> m_charts;
};
