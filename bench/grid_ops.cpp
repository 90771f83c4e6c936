// Times what a user does to a long list in the data grid: sort by a text and by a date column,
// group by a column, filter a column, scroll to the end; each followed by a repaint of the grid.
// Prints one line per step with its wall time and the process's memory.
//   bench-grid-ops HOST PORT USER PASSWORD DATABASE "SQL"

#include "BenchSupport.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/widgets/DataGrid.h"
#include "platform/db/Ordering.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <cstdio>
#include <functional>

// Reads one result set into a query, binds it to a single offscreen grid and runs a fixed sequence
// of operations on that pair. main hands each operation as a lambda to step, which times it
// together with the redraw and samples resident memory through rssMb. The steps share the grid's
// state, so their order matters: each one starts from the sorting, grouping or filter left by
// those before it, and moving one changes what the later figures mean.
static double rssMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    // The kernel gives the value in kB: "VmRSS:  204800 kB" loses its six-character label, keeps
    // the first word, 204800, and yields 200.0 MiB.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    // Also reached when the status file cannot be opened, since readAll then gives no lines; a
    // printed 0 means unknown.
    return 0;
}

static void step(const char *name, DataGrid &grid, const std::function<void()> &action)
{
    QElapsedTimer t;
    t.start();
    action();
    // repaint() draws before it returns, whereas update() would only queue the drawing.
    grid.viewport()->repaint(); // what the user waits for: the grid drawn again
    // Work the action left queued in the event loop is run here, so it counts towards this step.
    QApplication::processEvents();
    std::printf("%-42s %9.1f ms   rss %7.0f MiB   rows shown %d\n", name, t.nsecsElapsed() / 1e6, rssMb(),
                grid.model()->rowCount());
    std::fflush(stdout);
}

int main(int argc, char *argv[])
{
    // Must precede QApplication, which picks its platform plugin while being constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!Bench::enoughArguments(app.arguments(), 7, "HOST PORT USER PASSWORD DATABASE SQL"))
        return 2;
    QLocale::setDefault(QLocale(QLocale::Thai, QLocale::Thailand));
    Connection c;
    Bench::connect(c, app.arguments());
    // Declared before the grid, which is given a pointer to it, so the grid is destroyed first.
    Query q(&c);
    const double openMs = Bench::openTimed(q, QString::fromUtf8(argv[6]));
    std::printf("%-42s %9.1f ms   rss %7.0f MiB   rows %d\n", "Query::open (the list read)", openMs, rssMb(),
                q.recordCount());

    DataGrid grid;
    grid.resize(1300, 700);
    const QList<GridColumn> columns{
        GridColumn::number(),
        GridColumn::text(QStringLiteral("a_numb_id"), QStringLiteral("รหัส")),
        GridColumn::text(QStringLiteral("date_key"), QStringLiteral("วันที่แจ้งเรื่อง")),
        GridColumn::text(QStringLiteral("memo_name"), QStringLiteral("เรื่องร้องเรียน")),
        GridColumn::text(QStringLiteral("memo_list_user"), QStringLiteral("รายละเอียด")),
        GridColumn::text(QStringLiteral("type_org_name"), QStringLiteral("ประเภท")),
        GridColumn::text(QStringLiteral("call_status_name"), QStringLiteral("ปัญหา")),
        GridColumn::text(QStringLiteral("admin1"), QStringLiteral("จนท.ลงรับ")),
        GridColumn::text(QStringLiteral("chkdate"), QStringLiteral("วันที่ลงรับ")),
        GridColumn::text(QStringLiteral("a_date"), QStringLiteral("วันที่รับเรื่อง")),
        GridColumn::text(QStringLiteral("end_status_name"), QStringLiteral("สถานะเรื่องร้องเรียน")),
        GridColumn::text(QStringLiteral("chk_d"), QStringLiteral("ระยะเวลาทั้งสิ้น"))};
    // Positions in the list above, with the number column as 0, so memo_name is 3 and chkdate is
    // 8. Inserting or moving a column means changing these and the literal 4 used for the width
    // below.
    enum { Memo = 3, Type = 5, Problem = 6, ChkDate = 8 };
    step("show the grid (rows fitted on screen)", grid, [&] {
        grid.setDataSet(&q, columns);
        grid.setGroupingEnabled(true);
        grid.setColumnFiltersEnabled(true);
        grid.setRowAutoHeight(true);
        grid.setColumnWidth(4, 320);
        grid.show();
    });
    step("scroll to the last row", grid, [&] { grid.scrollToBottom(); });
    // The sorted order is thrown away and the grid stays as it was; set against the grid's own
    // sort below, this shows the query's share. Columns are looked up here by field name, not by
    // grid position.
    step("Query::sortedRows alone, text column", grid, [&] {
        q.sortedRows(q.fieldIndex(QStringLiteral("memo_name")), Qt::AscendingOrder, Ordering::collator());
    });
    step("Query::sortedRows alone, date column", grid, [&] {
        q.sortedRows(q.fieldIndex(QStringLiteral("chkdate")), Qt::AscendingOrder, Ordering::collator());
    });
    step("sort by text (เรื่องร้องเรียน) ascending", grid, [&] { grid.sortByColumn(Memo, Qt::AscendingOrder); });
    step("sort by text (เรื่องร้องเรียน) descending", grid, [&] { grid.sortByColumn(Memo, Qt::DescendingOrder); });
    step("sort by date (วันที่ลงรับ) ascending", grid, [&] { grid.sortByColumn(ChkDate, Qt::AscendingOrder); });
    step("group by ประเภท", grid, [&] { grid.groupBy(Type); });
    step("open every group", grid, [&] { grid.expandAllGroups(); });
    step("second level: ปัญหา", grid, [&] { grid.groupBy(Problem); });
    step("ungroup", grid, [&] { grid.setGroupColumns({}); });
    // Kept outside the lambda because the filter step reads it.
    QList<GridModel::FilterValue> values;
    step("filter list of ประเภท (distinct values)", grid, [&] { values = grid.gridModel()->distinctValues(Type); });
    step("filter: uncheck the first value", grid, [&] {
        QSet<QString> keys;
        // Starting at 1 leaves out the first value: with A, B and C the set holds the keys of B
        // and C.
        for (int i = 1; i < values.size(); ++i)
            keys.insert(values.at(i).key);
        grid.setColumnFilter(Type, keys);
    });
    step("scroll to the last row", grid, [&] { grid.scrollToBottom(); });
    step("clear the filter", grid, [&] { grid.clearColumnFilter(Type); });
    std::printf("visible source rows for export: %lld\n", qlonglong(grid.visibleSourceRows().size()));
    return 0;
}
