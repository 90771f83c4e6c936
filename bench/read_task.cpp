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

namespace {
// Measures the longest gap between the ticks of a 10 ms timer, minus the 10 ms.
struct Lateness {
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0, worst = 0;
    Lateness()
    {
        timer.setInterval(10);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            worst = qMax(worst, now - last - 10);
            last = now;
        });
        clock.start();
        timer.start();
    }
    qint64 stop()
    {
        timer.stop();
        return qMax<qint64>(worst, clock.elapsed() - last - 10);
    }
};
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 7) {
        std::fprintf(stderr, "usage: %s HOST PORT USER PASSWORD DATABASE SQL\n", argv[0]);
        return 2;
    }
    Connection c;
    Bench::connect(c, app.arguments());
    const QString sql = QString::fromUtf8(argv[6]);

    Query blocking(&c);
    blocking.setSql(sql);
    QElapsedTimer t;
    {
        Lateness late;
        QCoreApplication::processEvents();
        t.start();
        blocking.open();
        const double ms = t.nsecsElapsed() / 1e6;
        QCoreApplication::processEvents();
        std::printf("open: rows=%d total_ms=%.1f loop_late_ms=%lld\n", blocking.recordCount(), ms,
                    static_cast<long long>(late.stop()));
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
    Lateness late;
    t.start();
    streamed.openAsync();
    loop.exec();
    const double ms = t.nsecsElapsed() / 1e6;
    std::printf("openAsync: rows=%d first_rows_ms=%.1f total_ms=%.1f chunks=%d longest_append_ms=%.1f loop_late_ms=%lld\n",
                streamed.recordCount(), firstMs, ms, chunks, longestAppendMs, static_cast<long long>(late.stop()));
    return ok && streamed.recordCount() == blocking.recordCount() ? 0 : 1;
}
