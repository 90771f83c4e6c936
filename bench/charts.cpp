// The five chart statements through our Query and TrackingCharts, on pages that are never shown.
//   bench-charts HOST PORT USER PASSWORD DATABASE FROM TO        times process() and each statement
//   bench-charts --sql N FROM TO                                  prints statement N with its values
//                                                                 written in, for the mariadb client

#include "platform/charts/ChartView.h"
#include "BenchSupport.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "tracking/ChartStatements.h"
#include "tracking/TrackingCharts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    if (argc == 5 && std::strcmp(argv[1], "--sql") == 0) {
        const int n = atoi(argv[2]);
        // Only for the client's side of the comparison: the program itself binds these values.
        QString sql = ChartStatements::statement(n);
        sql.replace(QStringLiteral(":date1"), QStringLiteral("'%1'").arg(QString::fromLatin1(argv[3])));
        sql.replace(QStringLiteral(":date2"), QStringLiteral("'%1'").arg(QString::fromLatin1(argv[4])));
        sql.replace(QStringLiteral(":pattern"), QStringLiteral("'%%'"));
        std::printf("%s\n", sql.toUtf8().constData());
        return 0;
    }
    if (argc < 8) {
        std::fprintf(stderr, "usage: %s HOST PORT USER PASSWORD DATABASE FROM TO\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Connection c;
    Bench::connect(c, app.arguments());
    const QDate from = QDate::fromString(QString::fromLatin1(argv[6]), Qt::ISODate);
    const QDate to = QDate::fromString(QString::fromLatin1(argv[7]), Qt::ISODate);

    QWidget window;
    QList<QWidget *> pages;
    for (int i = 0; i < 5; ++i)
        pages << new QWidget(&window);
    TrackingCharts charts(&c, pages);
    window.resize(1366, 768);

    // Each statement on its own, as process() runs it.
    double sum = 0;
    for (int n = 1; n <= 5; ++n) {
        Query q(&c);
        q.setSql(ChartStatements::statement(n));
        q.setParam(QStringLiteral("date1"), ChartStatements::dateText(from));
        q.setParam(QStringLiteral("date2"), ChartStatements::dateText(to));
        if (n == 4)
            q.setParam(QStringLiteral("pattern"), ChartStatements::searchPattern(QString()));
        QElapsedTimer t;
        t.start();
        q.open();
        const double ms = t.nsecsElapsed() / 1e6;
        sum += ms;
        std::printf("chart%d_ms=%.0f rows=%d\n", n, ms, q.recordCount());
    }
    QElapsedTimer t;
    t.start();
    charts.process(from, to, QString());
    const double process = t.nsecsElapsed() / 1e6;
    // Drawing the five charts at the window's size.
    t.restart();
    for (int n = 1; n <= 5; ++n) {
        charts.chart(n)->resize(1366, 600);
        charts.chart(n)->picture();
    }
    const double draw = t.nsecsElapsed() / 1e6;
    std::printf("statements_ms=%.0f process_ms=%.0f draw_ms=%.0f\n", sum, process, draw);
    return 0;
}
