// Times the processing window's list: from the ribbon command (the window built, shown and its
// pending list read and laid out) to a usable list, and a search with "ทั้งหมด" ticked and an
// empty text to its usable list. Prints milliseconds and row counts.
//
//   bench-processing-list HOST PORT USER PASSWORD DATABASE MEMBER_CID [RUNS]
//   bench-processing-list --sql pending|all MEMBER_CID    the statement with its values, for the client

#include "BenchSupport.h"

#include "processing/ProcessingStatements.h"
#include "processing/StaffU.h"
#include "platform/db/Connection.h"
#include "platform/ui/Messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QAbstractItemView>
#include <cstdio>

namespace S = ProcessingStatements;

namespace {
// The statement as the client is to read it: the bound values written in as literals.
QString literalSql(bool all, const QString &cid)
{
    QString sql = all ? S::searchList(true, true) : S::pendingList();
    sql.replace(QStringLiteral(":cid"), u'\'' + cid + u'\'');
    sql.replace(QStringLiteral(":pattern"), u'\'' + S::searchPattern(QString()) + u'\'');
    return sql;
}

// Counted on the list itself: the grid's rows depend on its view (groups, filters).
int rows(TStaffFrm &w) { return w.ListQr.recordCount(); }
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() == 4 && a.at(1) == QLatin1String("--sql")) {
        std::printf("%s\n", literalSql(a.at(2) == QLatin1String("all"), a.at(3)).toUtf8().constData());
        return 0;
    }
    if (!Bench::enoughArguments(a, 7, "HOST PORT USER PASSWORD DATABASE MEMBER_CID [RUNS]"))
        return 2;
    Connection conn;
    Bench::connect(conn, a);
    const int runs = a.size() > 7 ? a.at(7).toInt() : 1;

    MessageRecorder messages; // a denial or an error must not wait for a click
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        TStaffFrm w(&conn);
        w.setSignedInUser(a.at(6), QStringLiteral("bench"));
        Bench::LoopLateness lateness;
        lateness.start();
        w.show(); // starts reading the pending list
        Bench::waitForList(w.ListQr);
        const qint64 pending = t.elapsed();
        const int pendingRows = rows(w);

        w.findChild<QCheckBox *>(QStringLiteral("cxCheckBox1"))->setChecked(true);
        w.findChild<QLineEdit *>(QStringLiteral("txtSearch"))->clear();
        t.restart();
        w.findChild<QPushButton *>(QStringLiteral("cxButton1"))->click();
        Bench::waitForList(w.ListQr);
        const qint64 all = t.elapsed();
        std::printf("pending_ms=%lld pending_rows=%d all_ms=%lld all_rows=%d late_ms=%.0f\n",
                    static_cast<long long>(pending), pendingRows, static_cast<long long>(all), rows(w),
                    lateness.worstMs());
        std::fflush(stdout);
        if (Bench::stoppedByMessage(messages))
            return 1;
    }
    return 0;
}
