// Developer tool: runs the five chart statements for a date range on a real database and saves
// each chart as OUTDIR/chartN-WxH.png for every size given.
//   preview_tracking_charts HOST PORT USER PASSWORD DATABASE FROM TO OUTDIR WxH...

#include "platform/charts/ChartView.h"
#include "platform/db/Connection.h"
#include "tests/support/TestDb.h"
#include "tracking/TrackingCharts.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QWidget>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 10) {
        std::fprintf(stderr, "usage: %s HOST PORT USER PASSWORD DATABASE FROM TO OUTDIR WxH...\n", argv[0]);
        return 2;
    }
    Connection c;
    TestDb::configure(c, TestDb::fromArguments(app.arguments()));
    c.open();
    QWidget window;
    QList<QWidget *> pages;
    for (int i = 0; i < 5; ++i)
        pages << new QWidget(&window);
    TrackingCharts charts(&c, pages);
    charts.process(QDate::fromString(QString::fromLatin1(argv[6]), Qt::ISODate),
                   QDate::fromString(QString::fromLatin1(argv[7]), Qt::ISODate), QString());
    const QDir out(QString::fromLocal8Bit(argv[8]));
    for (int a = 9; a < argc; ++a) {
        const QStringList wh = QString::fromLatin1(argv[a]).split(QLatin1Char('x'));
        const QSize size(wh.value(0).toInt(), wh.value(1).toInt());
        for (int n = 1; n <= 5; ++n) {
            ChartView *v = charts.chart(n);
            pages[n - 1]->resize(size);
            v->resize(size);
            v->grab().save(out.filePath(QStringLiteral("chart%1-%2.png").arg(n).arg(QString::fromLatin1(argv[a]))));
            std::printf("chart %d: %d rows\n", n, int(v->rows().size()));
        }
    }
    return 0;
}
