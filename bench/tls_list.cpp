// The tracking list of a date range read through our Query over one link, several times: prints
// the link (cipher or plain), the connect time, each read's time and the best, as key=value lines.
//
//   bench-tls-list HOST PORT USER PASSWORD DATABASE MODE CA FROM TO RUNS
//     MODE preferred|required|verify, CA a file or "-"

#include "BenchSupport.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "tracking/TrackingStatements.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 11) {
        std::fprintf(stderr, "usage: %s HOST PORT USER PASSWORD DATABASE MODE CA FROM TO RUNS\n", argv[0]);
        return 2;
    }
    TlsMode mode;
    if (!Tls::parseMode(a.at(6), &mode)) {
        std::fprintf(stderr, "unknown mode %s\n", argv[6]);
        return 2;
    }
    try {
        Connection conn;
        Bench::point(conn, a);
        conn.setTlsMode(mode);
        conn.setTlsCa(a.at(7) == QLatin1String("-") ? QString() : a.at(7));
        QElapsedTimer t;
        t.start();
        conn.open();
        std::printf("link=%s connect_ms=%.1f\n",
                    conn.tlsCipher().isEmpty() ? "plain" : conn.tlsCipher().toLatin1().constData(), t.nsecsElapsed() / 1e6);

        Query list(&conn);
        list.setSql(Tracking::processSql());
        list.setParam(QStringLiteral("date1"), a.at(8));
        list.setParam(QStringLiteral("date2"), a.at(9));
        qint64 best = -1;
        for (int run = 0; run < a.at(10).toInt(); ++run) {
            list.close();
            t.restart();
            list.open();
            const qint64 ms = t.elapsed();
            best = best < 0 ? ms : qMin(best, ms);
            std::printf("run=%d rows=%d ms=%lld\n", run + 1, list.recordCount(), static_cast<long long>(ms));
        }
        std::printf("best_ms=%lld\n", static_cast<long long>(best));
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", e.text().toUtf8().constData());
        return 1;
    }
    return 0;
}
