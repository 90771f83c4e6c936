// One statement read on this thread (Query::open) and off it (Query::openAsync): the time to the
// first rows and to the last, the chunks, and how late a 10 ms timer on this thread ran, which is
// how long a window would not have answered.
//   bench-read-task HOST PORT USER PASSWORD DATABASE "SQL"

#include "BenchSupport.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (!Bench::enoughArguments(app.arguments(), 7, "HOST PORT USER PASSWORD DATABASE SQL"))
        return 2;
    Connection c;
    Bench::connect(c, app.arguments());
    const QString sql = QString::fromUtf8(argv[6]);

    Query blocking(&c);
    blocking.setSql(sql);
    QElapsedTimer t;
    {
        Bench::LoopLateness late(10);
        late.start();
        QCoreApplication::processEvents();
        t.start();
        blocking.open();
        const double ms = t.nsecsElapsed() / 1e6;
        QCoreApplication::processEvents();
        std::printf("open: rows=%d total_ms=%.1f loop_late_ms=%.0f\n", blocking.recordCount(), ms, late.worstMs());
    }

    Query streamed(&c);
    streamed.setSql(sql);
    double firstMs = -1;
    int chunks = 0;
    QEventLoop loop;
    QObject::connect(&streamed, &Query::readProgress, [&](int) {
        if (firstMs < 0)
            firstMs = t.nsecsElapsed() / 1e6;
        ++chunks;
    });
    // The longest time one chunk took to go into the result (between the paired signals).
    QElapsedTimer appendClock;
    double longestAppendMs = 0;
    QObject::connect(&streamed, &Query::aboutToInsertRows, [&] { appendClock.start(); });
    QObject::connect(&streamed, &Query::rowsInserted,
                     [&] { longestAppendMs = qMax(longestAppendMs, appendClock.nsecsElapsed() / 1e6); });
    bool ok = true;
    QObject::connect(&streamed, &Query::readFinished, &loop, &QEventLoop::quit);
    QObject::connect(&streamed, &Query::readFailed, [&](const QString &m) {
        std::fprintf(stderr, "%s\n", m.toUtf8().constData());
        ok = false;
        loop.quit();
    });
    Bench::LoopLateness late(10);
    late.start();
    t.start();
    streamed.openAsync();
    loop.exec();
    const double ms = t.nsecsElapsed() / 1e6;
    std::printf("openAsync: rows=%d first_rows_ms=%.1f total_ms=%.1f chunks=%d longest_append_ms=%.1f loop_late_ms=%.0f\n",
                streamed.recordCount(), firstMs, ms, chunks, longestAppendMs, late.worstMs());
    return ok && streamed.recordCount() == blocking.recordCount() ? 0 : 1;
}
