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
#include <QHash>
#include <QVariant>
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

    // The same five charts for the list that "ประมวลผลข้อมูล" reads, counted from its rows as they
    // arrive (tally()), so that no chart statement competes with the list for the server. Charts
    // 1, 2 and 5 group by a whole-number code whose name comes from a code table. Charts 3 and 4
    // group by text codes, which the server compares by its collation (trailing spaces and letter
    // case do not count, Thai has an order of its own): once the list has ended (listEnded()), one
    // short statement for each ranks the distinct codes met, off the window's thread. Chart 4
    // counts only the rows whose search_match (the server's LIKE of the search text) is true.
    // Results are held until apply(), so that a failed or cancelled list leaves the charts as they
    // were; finished() once the ranking statements have ended.
    void start(const ConnectionSettings &settings);
    // Counts rows first..last of the list (the list statement's columns).
    void tally(const Query &list, int first, int last);
    void listEnded();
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

    // A group of a text-coded chart: its code's parts as the list gave them.
    struct TextGroup {
        QVariantList code;
        QString label; // of its first row
        qint64 count = 0;
    };
    // One chart's count of the list, and for a text-coded chart its ranking statement.
    struct Held {
        ReadTask *task = nullptr;
        ReadTask *ready = nullptr; // a ranking connection opened at the start, no statement yet
        bool done = false;
        QString error;
        // By whole-number code (NULL first), each with the name of its first row.
        std::map<std::pair<bool, qint64>, ChartRow> counts;
        // By text code as it came, in the order of the groups' first rows (the list's id order),
        // with the rank the server's collation gives each code.
        QHash<QString, qsizetype> textIndex;
        QList<TextGroup> textGroups;
        QHash<qsizetype, qint64> ranks;
    };
    void rank(int chart);
    ReadTask *rankTask(int chart);
    QList<ChartRow> textRows(int chart, const Held &h) const;
    Held m_held[5];
    std::unique_ptr<ConnectionSettings> m_settings;

    QList<ChartView *> m_charts;
};
