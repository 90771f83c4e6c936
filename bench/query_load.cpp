// Opens one statement through Query and prints the rows read, the wall time and the peak memory.
//   bench-query-load HOST PORT USER PASSWORD DATABASE "SQL" [repeats]

#include "BenchSupport.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <sys/resource.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (!Bench::enoughArguments(app.arguments(), 7, "HOST PORT USER PASSWORD DATABASE SQL [repeats]"))
        return 2;
    return Bench::reported([&] {
        Connection c;
        Bench::connect(c, app.arguments());
        const int repeats = argc > 7 ? atoi(argv[7]) : 1;
        double best = 1e18;
        int rows = 0;
        for (int i = 0; i < repeats; ++i) {
            Query q(&c);
            best = qMin(best, Bench::openTimed(q, QString::fromUtf8(argv[6])));
            rows = q.recordCount();
        }
        rusage ru{};
        getrusage(RUSAGE_SELF, &ru);
        std::printf("rows=%d best_ms=%.1f peak_rss_mb=%.1f\n", rows, best, ru.ru_maxrss / 1024.0);
        return 0;
    });
}
