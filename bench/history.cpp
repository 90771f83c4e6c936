// bench-history: the complainant's earlier complaints and a processing save with its history
// line, through the windows' own code (bench/history.sh prints the figures).
//
//   bench-history lookup HOST PORT USER PASSWORD DB REPS ID...   count and list for each complaint
//   bench-history save HOST PORT USER PASSWORD DB MEMBER OFFSET COUNT STAMP
//       COUNT saves of step 1's note on handling records OFFSET.., each named for history when
//       STAMP is 1; prints the mean time of one save.

#include "BenchSupport.h"

#include "complaint/EarlierComplaints.h"
#include "complaint/HistoryStamp.h"
#include "complaint/HistoryStatements.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.at(v.size() / 2);
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 8) {
        std::fprintf(stderr, "usage: see bench/history.cpp\n");
        return 2;
    }
    Connection conn;
    Bench::connect(conn, a, 2);

    if (a.at(1) == u"lookup") {
        const int reps = a.at(7).toInt();
        EarlierComplaints bar(&conn);
        Query row(&conn);
        row.setSql(QStringLiteral("SELECT id, cid, telephone FROM show_data_inc WHERE id = :id"));
        for (int i = 8; i < a.size(); ++i) {
            row.close();
            row.setParam(QStringLiteral("id"), a.at(i).toInt());
            row.open();
            const QVariant id = row.value(QStringLiteral("id")), cid = row.value(QStringLiteral("cid")),
                           tel = row.value(QStringLiteral("telephone"));
            std::vector<double> counts, lists;
            int listed = 0;
            for (int r = 0; r < reps; ++r) {
                QElapsedTimer t;
                t.start();
                bar.showFor(id, cid, tel);
                counts.push_back(t.nsecsElapsed() / 1e6);
                t.restart();
                listed = int(bar.list().size());
                lists.push_back(t.nsecsElapsed() / 1e6);
            }
            const auto who = HistoryStatements::complainant(cid, tel);
            std::printf("lookup id=%s by=%s others=%lld listed=%d count_ms=%.3f list_ms=%.3f\n", qPrintable(id.toString()),
                        who.column.isEmpty() ? "none" : qPrintable(who.column), static_cast<long long>(bar.count()),
                        listed, median(counts), median(lists));
        }
        return 0;
    }

    if (a.at(1) == u"save" && a.size() == 11) {
        const QString member = a.at(7);
        const int offset = a.at(8).toInt(), count = a.at(9).toInt();
        const bool stamp = a.at(10) == u"1";
        Query ids(&conn);
        ids.setSql(QStringLiteral("SELECT id FROM data_level_detail ORDER BY id LIMIT %1, %2").arg(offset).arg(count));
        ids.open();
        Query record(&conn);
        record.setSql(QStringLiteral("select * from data_level_detail where id=:id"));
        QElapsedTimer t;
        qint64 total = 0;
        for (int r = 0; r < ids.recordCount(); ++r) {
            record.close();
            record.setParam(QStringLiteral("id"), ids.value(r, 0));
            record.open();
            record.edit();
            record.setValue(QStringLiteral("a_memo"), QStringLiteral("บันทึกวัดเวลา %1 %2").arg(stamp).arg(r));
            t.start();
            if (stamp) {
                HistoryStamp s(&conn, member, HistoryStatements::stepAction(1));
                record.post();
            } else {
                record.post();
            }
            total += t.nsecsElapsed();
        }
        std::printf("save stamp=%d saves=%d mean_ms=%.3f\n", int(stamp), int(ids.recordCount()),
                    ids.recordCount() ? total / 1e6 / ids.recordCount() : 0.0);
        return 0;
    }
    std::fprintf(stderr, "usage: see bench/history.cpp\n");
    return 2;
}
