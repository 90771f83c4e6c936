// Opens one statement through Query once and prints the rows read, the wall time and the peak
// memory; then times sortedRows on each named column (Thai collation for text).
//   bench-million HOST PORT USER PASSWORD DATABASE "SQL" [COLUMN ...]

#include "BenchSupport.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QCollator>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <cstdio>
#include <sys/resource.h>

static double peakMb()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss / 1024.0;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (!Bench::enoughArguments(app.arguments(), 7, "HOST PORT USER PASSWORD DATABASE SQL [COLUMN ...]"))
        return 2;
    Connection c;
    Bench::connect(c, app.arguments());
    Query q(&c);
    const double openMs = Bench::openTimed(q, QString::fromUtf8(argv[6]));
    std::printf("rows=%d open_ms=%.0f peak_rss_mb=%.1f\n", q.recordCount(), openMs, peakMb());
    const QCollator thai(QLocale(QLocale::Thai, QLocale::Thailand));
    for (int i = 7; i < argc; ++i) {
        const int col = q.fieldIndex(QString::fromUtf8(argv[i]));
        QElapsedTimer t;
        t.start();
        const QVector<int> rows = q.sortedRows(col, Qt::AscendingOrder, thai);
        std::printf("sort %s: %.0f ms (%lld rows)\n", argv[i], t.nsecsElapsed() / 1e6, qlonglong(rows.size()));
    }
    std::fflush(stdout);
    return 0;
}
