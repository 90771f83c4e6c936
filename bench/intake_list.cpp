// Times the intake window from its creation until its list can be used: built offscreen, signed
// in as a member of rights level 2, shown, the list read and laid out. Prints milliseconds: to
// the first rows on screen, to the whole list, and the longest the event loop did not answer
// while the list was read.
//
//   bench-intake-list HOST PORT USER PASSWORD DATABASE MEMBER_CID [RUNS]

#include "BenchSupport.h"

#include "intake/ComeInU.h"
#include "platform/db/Connection.h"
#include "platform/ui/Messages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QAbstractItemView>
#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (!Bench::enoughArguments(a, 7, "HOST PORT USER PASSWORD DATABASE MEMBER_CID [RUNS]"))
        return 2;
    Connection conn;
    Bench::connect(conn, a);
    const int runs = a.size() > 7 ? a.at(7).toInt() : 1;

    MessageRecorder messages; // a denial or an error must not wait for a click
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        qint64 built = 0;
        int rows = 0;
        {
            TComeInFrm w(&conn);
            built = t.elapsed();
            w.setSignedInUser(a.at(6), QStringLiteral("bench"));
            auto *grid = w.findChild<QAbstractItemView *>(QStringLiteral("cxGrid1DBTableView1"));
            Bench::LoopLateness lateness;
            lateness.start();
            w.show(); // starts reading the list
            qint64 first = -1;
            Bench::waitForList(w.ListQr, [&] {
                if (first < 0 && grid->model()->rowCount() > 0)
                    first = t.elapsed();
            });
            const double late = lateness.worstMs();
            rows = w.ListQr.recordCount(); // the grid's rows depend on its view (groups, filters)
            const qint64 usable = t.elapsed();
            std::printf("window_ms=%lld built_ms=%lld rows=%d first_ms=%lld late_ms=%.0f late_at_ms=%.0f late_cpu_ms=%.0f\n",
                        static_cast<long long>(usable), static_cast<long long>(built), rows, static_cast<long long>(first),
                        late, lateness.worstAtMs(), lateness.worstCpuMs());
            std::fflush(stdout);
        }
        if (Bench::stoppedByMessage(messages))
            return 1;
    }
    return 0;
}
