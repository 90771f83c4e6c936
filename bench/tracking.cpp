// Times the tracking window's "ประมวลผลข้อมูล" for a date range: the first rows on screen, the
// list read to its end, the whole press (charts included) and the list alone (the same statement
// read into the same grid without the charts), and how late the event loop answered meanwhile
// (a timer that measures its own lateness); optionally "ส่งออกข้อมูล Excel" of that list.
// Prints key=value figures and the peak memory. VELMORA_BENCH_ROUNDS (default 1) repeats the list
// alone and the press in turn and keeps the best of each.
//
//   bench-tracking HOST PORT USER PASSWORD DATABASE FROM TO [EXPORT_DIR]
//   bench-tracking --sql FROM TO     the list statement with the two dates written in, for the client
//   bench-tracking --chart-sql N FROM TO    chart N's statement likewise (an empty search text)

#include "BenchSupport.h"

#include "platform/db/Connection.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/NullableDateEdit.h"
#include "tracking/ChartStatements.h"
#include "tracking/SearchU.h"
#include "tracking/TrackingStatements.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <cstdio>

namespace {
QString literal(QString sql, const QString &from, const QString &to)
{
    sql.replace(QLatin1String(":date1"), QLatin1Char('\'') + from + QLatin1Char('\''));
    sql.replace(QLatin1String(":date2"), QLatin1Char('\'') + to + QLatin1Char('\''));
    sql.replace(QLatin1String(":pattern"), QLatin1Char('\'') + ChartStatements::searchPattern(QString()) + QLatin1Char('\''));
    return sql;
}

// Notes when the grid is first painted with rows of the new read (armed when its rows begin to
// replace the earlier list, which stays on screen until then).
class FirstPaint : public QObject {
public:
    FirstPaint(DataGrid *grid, QElapsedTimer *clock) : m_grid(grid), m_clock(clock)
    {
        grid->viewport()->installEventFilter(this);
    }
    void reset()
    {
        ms = -1;
        m_armed = false;
    }
    void arm() { m_armed = true; }
    qint64 ms = -1;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && m_armed && ms < 0 && m_grid->model()->rowCount() > 0)
            ms = m_clock->elapsed(); // as the paint starts; it follows at once
        return false;
    }

private:
    DataGrid *m_grid;
    QElapsedTimer *m_clock;
    bool m_armed = false;
};
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() == 4 && a.at(1) == QLatin1String("--sql")) {
        std::printf("%s\n", literal(Tracking::processSql(), a.at(2), a.at(3)).toUtf8().constData());
        return 0;
    }
    if (a.size() == 5 && a.at(1) == QLatin1String("--chart-sql")) {
        std::printf("%s\n", literal(ChartStatements::statement(a.at(2).toInt()), a.at(3), a.at(4)).toUtf8().constData());
        return 0;
    }
    if (!Bench::enoughArguments(a, 8, "HOST PORT USER PASSWORD DATABASE FROM TO [EXPORT_DIR]"))
        return 2;
    Connection conn;
    Bench::connect(conn, a);

    MessageRecorder messages;
    TSearchFrm w(&conn);
    w.setOpener([](const QUrl &) {});
    w.resize(1366, 768);
    w.show();
    app.processEvents();
    const QDate from = QDate::fromString(a.at(6), Qt::ISODate);
    const QDate to = QDate::fromString(a.at(7), Qt::ISODate);
    w.findChild<NullableDateEdit *>(QStringLiteral("txtDate1"))->setValue(from);
    w.findChild<NullableDateEdit *>(QStringLiteral("txtDate2"))->setValue(to);
    auto *grid = w.findChild<DataGrid *>(QStringLiteral("cxGrid1DBTableView1"));

    QElapsedTimer t;
    FirstPaint painted(grid, &t);
    QObject::connect(&w.ListQr, &Query::resetDone, [&] { painted.arm(); });
    Bench::LoopLateness lateness;
    bool listDone = false;
    qint64 listMs = -1;
    QObject::connect(&w.ListQr, &Query::readFinished, [&] {
        listDone = true;
        listMs = t.elapsed();
    });

    // The list alone, read as the press reads it into the grid (the rows before kept until it
    // ends), without the charts.
    auto listAlone = [&] {
        listDone = false;
        painted.reset();
        w.ListQr.setParam(QStringLiteral("date1"), Tracking::dateKey(from));
        w.ListQr.setParam(QStringLiteral("date2"), Tracking::dateKey(to));
        w.ListQr.setParam(QStringLiteral("pattern"), Tracking::likePattern(QString()));
        t.start();
        w.ListQr.openAsync(Tracking::processSql());
        Bench::waitFor([&] { return listDone; });
        return listMs;
    };
    bool pressDone = false;
    QObject::connect(&w, &TSearchFrm::pressEnded, [&] { pressDone = true; });

    // This machine's kind is a shared VM whose speed drifts by a quarter from minute to minute:
    // the list alone and the press take turns, and the best of each is compared.
    const int rounds = qMax(1, qEnvironmentVariableIntValue("VELMORA_BENCH_ROUNDS"));
    qint64 alone = -1, pressMs = -1, shownMs = -1, firstMs = -1, pressListMs = -1;
    double pressLate = 0, pressLateCpu = 0, pressLateAt = 0, pressCpuAt = 0;
    QStringList samples;
    for (int round = 0; round < rounds; ++round) {
        const qint64 aloneMs = listAlone();
        painted.reset();
        listDone = false;
        pressDone = false;
        messages.clear();
        lateness.start();
        t.start();
        w.findChild<QPushButton *>(QStringLiteral("cxButton1"))->click();
        Bench::waitFor([&] { return pressDone; });
        const qint64 press = t.elapsed();
        app.processEvents();
        const qint64 shown = t.elapsed();
        if (lateness.worstMs() > pressLate)
            pressLateAt = lateness.worstAtMs();
        pressLate = qMax(pressLate, lateness.worstMs());
        if (lateness.worstCpuMs() > pressLateCpu)
            pressCpuAt = lateness.worstCpuAtMs();
        pressLateCpu = qMax(pressLateCpu, lateness.worstCpuMs());
        lateness.stop();
        if (messages.texts() != QStringList{Tracking::successMessage()}) {
            std::fprintf(stderr, "messages: %s\n", messages.texts().join(QLatin1String(" | ")).toUtf8().constData());
            return 1;
        }
        samples << QStringLiteral("%1/%2").arg(aloneMs).arg(press);
        firstMs = qMax(firstMs, painted.ms);
        if (alone < 0 || aloneMs < alone)
            alone = aloneMs;
        if (pressMs < 0 || press < pressMs) {
            pressMs = press;
            shownMs = shown;
            pressListMs = listMs;
        }
    }
    const int rows = w.ListQr.recordCount(); // the grid's rows depend on its view (groups, filters)
    std::printf("rows=%d first_ms=%lld list_ms=%lld press_ms=%lld shown_ms=%lld list_alone_ms=%lld "
                "press_late_ms=%.0f press_late_at_ms=%.0f press_late_cpu_ms=%.0f press_cpu_at_ms=%.0f peak_mib=%.0f rounds_ms=%s\n",
                rows, static_cast<long long>(firstMs), static_cast<long long>(pressListMs),
                static_cast<long long>(pressMs), static_cast<long long>(shownMs), static_cast<long long>(alone),
                pressLate, pressLateAt, pressLateCpu, pressCpuAt, Bench::peakMiB(), samples.join(u',').toUtf8().constData());
    std::fflush(stdout);

    if (a.size() > 8) {
        QDir::setCurrent(a.at(8));
        messages.clear();
        lateness.start();
        t.restart();
        w.findChild<QPushButton *>(QStringLiteral("cxButton3"))->click();
        const qint64 exportMs = t.elapsed();
        app.processEvents();
        const double exportLate = lateness.worstMs();
        if (Bench::stoppedByMessage(messages))
            return 1;
        std::printf("export_ms=%lld export_bytes=%lld export_late_ms=%.0f peak_mib=%.0f\n",
                    static_cast<long long>(exportMs),
                    static_cast<long long>(QFileInfo(Tracking::exportFileName()).size()), exportLate, Bench::peakMiB());
    }
    return 0;
}
