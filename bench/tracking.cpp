// Times the tracking window's "ประมวลผลข้อมูล" for a date range: the list part (from the click
// until the list query is open), the whole press (charts included), the first paint of the grid,
// and optionally "ส่งออกข้อมูล Excel" of that list. Prints key=value figures and the peak memory.
//
//   bench-tracking HOST PORT USER PASSWORD DATABASE FROM TO [EXPORT_DIR]
//   bench-tracking --sql FROM TO     the list statement with the two dates written in, for the client

#include "platform/db/Connection.h"
#include "platform/ui/Messages.h"
#include "tracking/SearchU.h"
#include "tracking/TrackingStatements.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <cstdio>

#include "platform/widgets/NullableDateEdit.h"

namespace {
// Peak resident memory of this process so far, in MiB.
double peakMiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QString s = QString::fromLatin1(f.readAll());
    const auto m = QRegularExpression(QStringLiteral("VmHWM:\\s+(\\d+) kB")).match(s);
    return m.hasMatch() ? m.captured(1).toDouble() / 1024 : 0;
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() == 4 && a.at(1) == QLatin1String("--sql")) {
        QString sql = Tracking::processSql();
        sql.replace(QLatin1String(":date1"), QLatin1Char('\'') + a.at(2) + QLatin1Char('\''));
        sql.replace(QLatin1String(":date2"), QLatin1Char('\'') + a.at(3) + QLatin1Char('\''));
        std::printf("%s\n", sql.toUtf8().constData());
        return 0;
    }
    if (a.size() < 8) {
        std::fprintf(stderr, "usage: %s HOST PORT USER PASSWORD DATABASE FROM TO [EXPORT_DIR]\n", argv[0]);
        return 2;
    }
    Connection conn;
    conn.setServer(a.at(1));
    conn.setPort(a.at(2).toInt());
    conn.setUsername(a.at(3));
    conn.setPassword(a.at(4));
    conn.setDatabase(a.at(5));
    conn.open();

    MessageRecorder messages;
    TSearchFrm w(&conn);
    w.setOpener([](const QUrl &) {});
    w.resize(1366, 768);
    w.show();
    app.processEvents();
    w.findChild<NullableDateEdit *>(QStringLiteral("txtDate1"))->setValue(QDate::fromString(a.at(6), Qt::ISODate));
    w.findChild<NullableDateEdit *>(QStringLiteral("txtDate2"))->setValue(QDate::fromString(a.at(7), Qt::ISODate));

    QElapsedTimer t;
    qint64 listMs = -1;
    QObject::connect(&w.ListQr, &Query::opened, [&] { listMs = t.elapsed(); });
    t.start();
    w.findChild<QPushButton *>(QStringLiteral("cxButton1"))->click();
    const qint64 pressMs = t.elapsed();
    app.processEvents(); // first layout and paint of the grid
    const qint64 shownMs = t.elapsed();
    if (messages.texts() != QStringList{Tracking::successMessage()}) {
        std::fprintf(stderr, "messages: %s\n", messages.texts().join(QLatin1String(" | ")).toUtf8().constData());
        return 1;
    }
    // Counted on the list itself: the grid's rows depend on its view (groups, filters).
    const int rows = w.ListQr.recordCount();
    std::printf("rows=%d list_ms=%lld press_ms=%lld shown_ms=%lld peak_mib=%.0f\n", rows, static_cast<long long>(listMs),
                static_cast<long long>(pressMs), static_cast<long long>(shownMs), peakMiB());
    std::fflush(stdout);

    if (a.size() > 8) {
        QDir::setCurrent(a.at(8));
        messages.clear();
        t.restart();
        w.findChild<QPushButton *>(QStringLiteral("cxButton3"))->click();
        const qint64 exportMs = t.elapsed();
        if (!messages.entries.isEmpty()) {
            std::fprintf(stderr, "message: %s\n", messages.last().toUtf8().constData());
            return 1;
        }
        std::printf("export_ms=%lld export_bytes=%lld peak_mib=%.0f\n", static_cast<long long>(exportMs),
                    static_cast<long long>(QFileInfo(Tracking::exportFileName()).size()), peakMiB());
    }
    return 0;
}
