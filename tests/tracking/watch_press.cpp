// Developer tool, not a test: "ประมวลผลข้อมูล" on a large database as a person uses it, on a real
// X display (run it under xvfb-run -s '-screen 0 1600x1000x24'). It presses the button, moves the
// window and switches pages while the list streams in, presses Esc, presses again and waits for
// the end, saving a picture of the whole screen at each step into OUTDIR and printing the times
// and how late the event loop answered.
//   tracking_watch HOST PORT USER PASSWORD DATABASE FROM TO OUTDIR

#include "bench/BenchSupport.h"
#include "platform/db/Connection.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/NullableDateEdit.h"
#include "tests/support/PreviewTool.h"
#include "tracking/SearchU.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <cstdio>

namespace {
QString outDir;
QElapsedTimer g_clock;
Bench::LoopLateness *g_lateness = nullptr;

// One line of the run, with the time since the press.
void say(const QString &s)
{
    std::printf("%7.2f s  %s\n", g_clock.elapsed() / 1000.0, qPrintable(s));
    std::fflush(stdout);
}

using PreviewTool::wait;

// The grab and the file's writing are the watcher's time, not the window's: not counted as lateness.
void screenshot(const QString &name, const QString &what)
{
    g_lateness->stop();
    QGuiApplication::primaryScreen()->grabWindow(0).save(outDir + u'/' + name + ".png");
    g_lateness->resume();
    say(name + ".png: " + what);
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    g_clock.start();
    const QStringList a = app.arguments();
    if (!Bench::enoughArguments(a, 9, "HOST PORT USER PASSWORD DATABASE FROM TO OUTDIR"))
        return 2;
    outDir = a.at(8);
    Connection conn;
    Bench::connect(conn, a);
    PreviewTool::PrintedMessages messages(say);

    TSearchFrm w(&conn);
    w.setOpener([](const QUrl &) {});
    w.setWindowState(Qt::WindowNoState); // no window manager to maximize it
    w.setGeometry(40, 40, 1400, 860);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return 1;
    w.findChild<NullableDateEdit *>(QStringLiteral("txtDate1"))->setValue(QDate::fromString(a.at(6), Qt::ISODate));
    w.findChild<NullableDateEdit *>(QStringLiteral("txtDate2"))->setValue(QDate::fromString(a.at(7), Qt::ISODate));
    auto *grid = w.findChild<DataGrid *>(QStringLiteral("cxGrid1DBTableView1"));
    auto *pages = w.findChild<QTabWidget *>(QStringLiteral("cxPageControl1"));
    auto *rowsLabel = w.findChild<QLabel *>(QStringLiteral("readRows"));
    auto clickTab = [&](int i) {
        QTabBar *bar = pages->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
    };
    Bench::LoopLateness lateness;
    g_lateness = &lateness;
    lateness.start();
    wait(300);
    screenshot(QStringLiteral("0-before"), QStringLiteral("the window, range set"));

    g_clock.restart();
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("cxButton1")), Qt::LeftButton);
    say(QStringLiteral("pressed ประมวลผลข้อมูล"));
    Bench::waitFor([&] { return grid->model()->rowCount() > 0 || !w.isBusy(); });
    wait(50);
    screenshot(QStringLiteral("1-first-rows"), QStringLiteral("%1 rows in the grid; %2").arg(grid->model()->rowCount()).arg(rowsLabel->text()));
    // Move the window about and look at other pages while the rest streams in.
    for (int i = 1; i <= 6 && w.isBusy(); ++i) {
        w.move(w.pos() + QPoint(i % 2 ? 60 : -40, 25));
        clickTab(i % 6);
        wait(400);
        if (i % 2 == 0)
            screenshot(QStringLiteral("2-moving-%1").arg(i),
                       QStringLiteral("page %1, window at %2,%3; %4").arg(pages->tabText(pages->currentIndex())).arg(w.x()).arg(w.y()).arg(rowsLabel->text()));
    }
    clickTab(0);
    wait(200);
    screenshot(QStringLiteral("3-before-cancel"), rowsLabel->text());
    QElapsedTimer c;
    c.start();
    QTest::keyClick(grid, Qt::Key_Escape);
    say(QStringLiteral("pressed Esc"));
    Bench::waitFor([&] { return !w.isBusy(); });
    say(QStringLiteral("the press ended %1 ms after Esc; %2 rows in the grid").arg(c.elapsed()).arg(grid->model()->rowCount()));
    wait(200);
    screenshot(QStringLiteral("4-cancelled"), QStringLiteral("window visible: %1").arg(w.isVisible()));

    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("cxButton1")), Qt::LeftButton);
    say(QStringLiteral("pressed ประมวลผลข้อมูล again"));
    Bench::waitFor([&] { return !w.isBusy(); });
    say(QStringLiteral("the press ended; %1 rows").arg(grid->model()->rowCount()));
    wait(300);
    screenshot(QStringLiteral("5-done"), QStringLiteral("the whole list"));
    clickTab(4);
    wait(300);
    screenshot(QStringLiteral("6-chart-4"), QStringLiteral("รายงาน 4"));

    // Once more, cancelled after rows came: a list too long to hold twice is not brought back.
    clickTab(0);
    w.move(40, 40); // the bottom bar in the picture
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("cxButton1")), Qt::LeftButton);
    say(QStringLiteral("pressed ประมวลผลข้อมูล a third time"));
    Bench::waitFor([&] { return grid->model()->rowCount() > 0 || !w.isBusy(); });
    wait(1000);
    QTest::keyClick(grid, Qt::Key_Escape);
    Bench::waitFor([&] { return !w.isBusy(); });
    wait(200);
    screenshot(QStringLiteral("7-cancelled-long"), QStringLiteral("%1 rows; %2").arg(grid->model()->rowCount()).arg(rowsLabel->text()));
    std::printf("event loop late by at most %.0f ms over the whole run\n", lateness.worstMs());
    return 0;
}
