#pragma once
// The five summary charts of the tracking window, one on each of its chart pages, each bound to
// its own query: opening a query draws its chart, closing it leaves the chart blank.

#include "platform/db/Query.h"
#include "platform/db/ResultStore.h"
#include "platform/charts/ChartLayout.h"

#include <map>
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

    // The same five charts for the list that "ประมวลผลข้อมูล" reads: charts 1, 2 and 5 group by a
    // whole-number code whose name comes from a code table, so counting the list's rows as they
    // arrive (tally()) gives exactly their statements' result; charts 3 (a text code, grouped by
    // the server's collation) and 4 (the search text, matched by the server's LIKE) run their
    // statements at once, each off the window's thread on a connection of its own. Results are
    // held until apply(), so that a failed or cancelled list leaves the charts as they were.
    // finished() once the two statements have ended.
    void start(const ConnectionSettings &settings, const QDate &from, const QDate &to, const QString &searchText);
    // Counts rows first..last of the list (the list statement's columns) into charts 1, 2 and 5.
    void tally(const Query &list, int first, int last);
    static bool countedFromList(int chart) { return chart == 1 || chart == 2 || chart == 5; }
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
        // Counted from the list: by code (NULL first), each with the name of its first row.
        std::map<std::pair<bool, qint64>, ChartRow> counts;
    };
    Held m_held[5];

    QList<ChartView *> m_charts;
};
