// Developer tool, not a test: opens the tracking window on a filled database at 1366x768 and at
// 1920x1080, processes one year, and saves pictures of the list (plain, grouped by "ประเภท" with
// one group open, with a column filter) and of the five chart pages into OUTDIR.
//   tracking_preview OUTDIR [DATABASE [FROM TO]]   (dates as yyyy-MM-dd)
// The server is the one in $VELMORA_TESTDB_DIR (a folder made by scripts/db start, loaded with
// build/demo-data, see bench/load_complaints.sh). Run it under xvfb-run -a.

#include "tracking/SearchU.h"
#include "tracking/TrackingStatements.h"

#include "platform/db/Connection.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/NullableDateEdit.h"
#include "tests/support/PreviewTool.h"
#include "tests/support/TestDb.h"
#include "tests/support/WindowTest.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {
using PreviewTool::snapshot;
using WindowTest::child;

int columnOf(const QString &caption)
{
    for (int i = 0; i < Tracking::columns().size(); ++i)
        if (Tracking::columns().at(i).caption == caption)
            return i;
    return -1;
}

void run(Connection *conn, QSize size, QDate from, QDate to)
{
    const QString tag = QStringLiteral("%1x%2-").arg(size.width()).arg(size.height());
    TSearchFrm w(conn);
    w.setOpener([](const QUrl &) {});
    w.setWindowState(Qt::WindowNoState); // no window manager here to maximize it
    w.setGeometry(QRect(QPoint(0, 0), size));
    w.show();
    PreviewTool::wait(150);
    child<NullableDateEdit>(&w, "txtDate1")->setDate(from);
    child<NullableDateEdit>(&w, "txtDate2")->setDate(to);
    QTest::mouseClick(child<QPushButton>(&w, "cxButton1"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!w.isBusy(), 60000); // the press reads off the window's thread
    snapshot(&w, tag + "1-list");

    DataGrid *grid = child<DataGrid>(&w, "cxGrid1DBTableView1");
    grid->groupBy(columnOf(QStringLiteral("ประเภท")));
    grid->expand(grid->model()->index(0, 0));
    snapshot(&w, tag + "2-grouped");
    // The end of the open group, with the closed groups after it.
    const QModelIndex open = grid->model()->index(0, 0);
    grid->scrollTo(grid->model()->index(grid->model()->rowCount(open) - 1, 0, open), QAbstractItemView::PositionAtTop);
    snapshot(&w, tag + "2-grouped-end");
    grid->setGroupColumns({});

    const int sex = columnOf(QStringLiteral("เพศ"));
    const auto values = grid->gridModel()->distinctValues(sex);
    if (!values.isEmpty())
        grid->setColumnFilter(sex, {values.first().key});
    snapshot(&w, tag + "3-filtered");
    grid->clearColumnFilter(sex);

    auto *pages = child<QTabWidget>(&w, "cxPageControl1");
    for (int i = 1; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        snapshot(&w, tag + QStringLiteral("%1-report%2").arg(3 + i).arg(i));
    }
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTDIR [DATABASE [FROM TO]]\n", argv[0]);
        return 2;
    }
    PreviewTool::pictureDir = QString::fromLocal8Bit(argv[1]);
    TestDb::Params p = TestDb::server();
    p.database = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("velmora_db");
    QDate to(2025, 6, 30), from = to.addYears(-1).addDays(1);
    if (argc > 4) {
        from = QDate::fromString(QString::fromLatin1(argv[3]), Qt::ISODate);
        to = QDate::fromString(QString::fromLatin1(argv[4]), Qt::ISODate);
    }
    PreviewTool::PrintedMessages messages;
    Connection conn;
    TestDb::configure(conn, p);
    conn.open();
    run(&conn, QSize(1366, 768), from, to);
    run(&conn, QSize(1920, 1080), from, to);
    return 0;
}
