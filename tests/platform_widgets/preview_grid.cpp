// Developer tool, not a test: shows the full data grid over a real list (grouped by one column,
// a filter on another, its filter drop-down open) and saves pictures of it.
//   grid_preview HOST PORT USER PASSWORD DATABASE "SQL" OUTDIR [--hold SECONDS]
// The statement should return the tracking columns (show_check_all). With --hold the window
// stays on screen for a screenshot of the whole display.

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/widgets/ColumnFilterPopup.h"
#include "platform/widgets/DataGrid.h"
#include "tests/support/PreviewTool.h"
#include "tests/support/TestDb.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QStyle>
#include <QVBoxLayout>
#include <cstdio>

// Each picture below is taken after a call to this, so that the window has time to take up the
// last change.
static void settle(int ms = 100) { PreviewTool::wait(ms); }

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The program name and seven arguments make 8, so argv[7] can be read from here on.
    if (argc < 8) {
        std::fprintf(stderr, "usage: %s HOST PORT USER PASSWORD DATABASE SQL OUTDIR [--hold SECONDS]\n", argv[0]);
        return 2;
    }
    // Both the option and its number must be there, hence more than 9 entries. Without them, or
    // with a text that is no number, hold is 0 and the window does not stay.
    const int hold = argc > 9 && QByteArray(argv[8]) == "--hold" ? atoi(argv[9]) : 0;
    const QString out = QString::fromLocal8Bit(argv[7]);
    QLocale::setDefault(QLocale(QLocale::Thai, QLocale::Thailand));
    Connection c;
    TestDb::configure(c, TestDb::fromArguments(app.arguments()));
    c.open();
    Query q(&c);
    q.setSql(QString::fromUtf8(argv[6]));
    q.open();

    const QIcon yes = app.style()->standardIcon(QStyle::SP_DialogApplyButton);
    const QIcon no = app.style()->standardIcon(QStyle::SP_DialogCancelButton);
    QWidget window;
    window.setWindowTitle(QStringLiteral("ติดตามเรื่องร้องเรียน"));
    auto *layout = new QVBoxLayout(&window);
    // The window owns the grid. It is declared after the query and the connection, so it is
    // destroyed first and the grid never outlives its data.
    auto *grid = new DataGrid(&window);
    layout->addWidget(grid);
    // Takes the column by value and returns the changed copy, so a width can be set inside the
    // list below.
    auto wide = [](GridColumn c, int w) { c.width = w; return c; };
    // The calls further down address columns by position, counted from 0 with the row number
    // first: 3 is memo_name, 5 is type_org_name and 8 is end_status_name. Moving a column here
    // means changing those numbers.
    grid->setDataSet(&q, {wide(GridColumn::number(), 60),
                          wide(GridColumn::text("a_numb_id", "รหัส"), 90),
                          wide(GridColumn::text("date_key", "วันที่แจ้งเรื่อง"), 95),
                          wide(GridColumn::text("memo_name", "เรื่องร้องเรียน"), 200),
                          wide(GridColumn::text("memo_list_user", "รายละเอียด"), 260),
                          wide(GridColumn::text("type_org_name", "ประเภท"), 120),
                          wide(GridColumn::icon("a_status", "สถานะลงรับ", {{"1", yes}, {"0", no}}), 70),
                          wide(GridColumn::text("chkdate", "วันที่ลงรับ"), 90),
                          wide(GridColumn::text("end_status_name", "สถานะเรื่องร้องเรียน"), 130),
                          GridColumn::text("chk_d", "ระยะเวลาทั้งสิ้น")});
    grid->setGroupingEnabled(true);
    grid->setColumnFiltersEnabled(true);
    grid->setRowAutoHeight(true);
    window.resize(1340, 740);
    window.show();
    settle();
    window.grab().save(out + "/grid_plain.png");

    grid->sortByColumn(3, Qt::AscendingOrder);
    grid->groupBy(5);
    const QList<GridModel::FilterValue> values = grid->gridModel()->distinctValues(8);
    QSet<QString> keep;
    // Keeps each value except the last, so the filter has something to hide: of four values the
    // first three stay. With one value or none the set stays empty.
    for (int i = 0; i + 1 < values.size(); ++i)
        keep.insert(values.at(i).key);
    grid->setColumnFilter(8, keep);
    // Opens the second top-level row.
    grid->setExpanded(grid->model()->index(1, 0), true);
    settle();
    window.grab().save(out + "/grid_grouped.png");

    grid->showColumnFilter(8);
    settle();
    // The popup is looked up by its object name; if it is not found, this picture is left out and
    // the run goes on.
    if (auto *popup = grid->findChild<ColumnFilterPopup *>("columnFilterPopup"))
        popup->grab().save(out + "/grid_filter_popup.png");
    // The first number counts the records of the query, the second those left after the filter.
    std::printf("rows %d, shown %lld\n", q.recordCount(), qlonglong(grid->visibleSourceRows().size()));
    // The option is in seconds, the wait in milliseconds.
    if (hold > 0)
        settle(hold * 1000);
    return 0;
}
