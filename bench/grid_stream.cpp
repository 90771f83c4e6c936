// Rows streaming into the data grid as a worker's chunks would: ROWS synthetic rows in chunks of
// CHUNK, into a grid that is plain, sorted by a text column, grouped, or plain with rows that
// grow to fit a long Thai text (as the tracking list's details). Prints the time to the first
// rows shown, the total, the longest the event loop was late (wall clock, so a busy machine adds
// to it), the CPU of the window's thread in its longest turn, and how many turns took over 100 ms.
//   bench-grid-stream ROWS CHUNK plain|sorted|grouped|wrapped

#include "bench/BenchSupport.h"
#include "platform/db/Query.h"
#include "platform/db/ResultStore.h"
#include "platform/widgets/DataGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <functional>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? atoi(argv[1]) : 1000;
    const int chunkRows = argc > 2 ? atoi(argv[2]) : 100;
    const QByteArray shape = argc > 3 ? QByteArray(argv[3]) : QByteArray("sorted");
    using Kind = ResultStore::Kind;
    const std::vector<Kind> kinds{Kind::Int, Kind::Text, Kind::Text, Kind::Date};
    QList<FieldInfo> fields;
    for (const char *name : {"id", "kind", "name", "day"}) {
        FieldInfo f;
        f.name = QString::fromLatin1(name);
        fields << f;
    }
    fields[0].type = QMetaType::Int;
    fields[1].type = fields[2].type = QMetaType::QString;
    fields[3].type = QMetaType::QDate;

    Query q;
    DataGrid grid;
    grid.resize(1200, 700);
    grid.setDataSet(&q, {GridColumn::number(), GridColumn::text("id", "รหัส"), GridColumn::text("kind", "ประเภท"),
                         GridColumn::text("name", "ชื่อ"), GridColumn::text("day", "วันที่")});
    grid.show();
    q.beginStream(fields, kinds);
    if (shape == "sorted")
        grid.sortByColumn(3, Qt::AscendingOrder);
    if (shape == "grouped")
        grid.setGroupColumns({2});
    const bool wrapped = shape == "wrapped";
    if (wrapped)
        grid.setRowAutoHeight(true);

    // The chunks are made beforehand: a worker makes them, not the window's thread.
    static const char *kindsText[] = {"\xa1\xd2\xc3", "\xa2\xcd", "\xa4\xc3\xd9", "\xbb\xd1\xad\xcb\xd2"};
    std::vector<ResultStore> chunks;
    for (int first = 0; first < rows; first += chunkRows) {
        ResultStore &chunk = chunks.emplace_back();
        chunk.reset(kinds);
        for (int r = first; r < qMin(rows, first + chunkRows); ++r) {
            chunk.appendInt(0, r);
            const char *k = kindsText[r % 4];
            chunk.appendText(1, k, strlen(k));
            QByteArray name = "\xb9\xd2\xc2 " + QByteArray::number((r * 7919) % 1000003);
            if (wrapped) // a few lines of Thai words in a column 120 pixels wide
                name += QByteArray(" \xe0\xc3\xd7\xe8\xcd\xa7\xc3\xe9\xcd\xa7\xe0\xc3\xd5\xc2\xb9").repeated(1 + r % 6);
            chunk.appendText(2, name.constData(), std::size_t(name.size()));
            chunk.appendDay(3, 2459000 + r % 2000);
            chunk.endRow();
        }
    }
    // The longest gap between two ticks of a 10 ms timer: how late the window would answer.
    QElapsedTimer sinceTick, total;
    qint64 worst = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        worst = qMax(worst, sinceTick.elapsed());
        sinceTick.restart();
    });
    total.start();
    sinceTick.start();
    tick.start();
    qint64 firstShown = -1;
    // CPU of the window's thread in its longest turn: a chunk taken in, or one pass of the event
    // loop (a batch placed, a layout, a paint). Waiting for a core is not counted here.
    double worstTurn = 0;
    int worstTurnRows = 0; // rows the query held then
    int longTurns = 0; // turns that held the window's thread over 100 ms
    const auto turn = [&](const std::function<void()> &work) {
        const double cpu0 = Bench::threadCpuMs();
        work();
        const double took = Bench::threadCpuMs() - cpu0;
        if (took > worstTurn)
            worstTurnRows = q.recordCount();
        worstTurn = qMax(worstTurn, took);
        longTurns += took > 100;
    };
    // The 10 ms tick wakes the loop, so waiting for events never spins.
    const auto runFor = [&](int ms) {
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < ms)
            turn([] { QApplication::processEvents(QEventLoop::WaitForMoreEvents); });
    };
    for (const ResultStore &chunk : chunks) {
        turn([&] { q.appendStream(chunk); });
        runFor(100); // chunks come about every 100 ms; the window answers in between
        if (firstShown < 0 && grid.model()->rowCount() > 0)
            firstShown = total.elapsed();
    }
    turn([&] { q.endStream(); });
    while (int(grid.gridModel()->visibleSourceRows().size()) < rows)
        runFor(50);
    const qint64 placed = total.elapsed();
    runFor(300); // what the last rows bring after them (the grid following the query's row)
    std::printf("%s: %d rows in chunks of %d\nfirst rows shown %lld ms\nall rows placed %lld ms\n"
                "longest event-loop stall %lld ms (wall, includes waiting for a core)\n"
                "longest turn of the event loop %.0f ms (CPU of the window's thread), with %d rows read\n"
                "turns over 100 ms of CPU: %d\n",
                shape.constData(), rows, chunkRows, firstShown, placed, worst, worstTurn, worstTurnRows, longTurns);
    return 0;
}
