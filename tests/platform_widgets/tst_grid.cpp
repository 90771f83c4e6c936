// The data grid as a user works it: sorting by a header, grouping, column filters, row numbers
// and what exporters read, over real queries.

#include "platform/db/Query.h"
#include "platform/widgets/ColumnFilterPopup.h"
#include "platform/widgets/DataGrid.h"
#include "tests/support/TestDb.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

namespace {
enum Col { Number, Name, Born, Score, City, Note };

QList<int> ids(const QVector<int> &rows)
{
    QList<int> out;
    for (int r : rows)
        out << r + 1; // the fixture's ids are the query order
    return out;
}
} // namespace

class TestGrid : public QObject {
    Q_OBJECT

    TestDb::Params params;
    Connection conn;
    Query q;

    QString sql(const QString &s) { return TestDb::sql(params.database, s).trimmed(); }

    void show(DataGrid &grid)
    {
        grid.setDataSet(&q, {GridColumn::number(), GridColumn::text("name", "ชื่อ"), GridColumn::text("born", "วันเกิด"),
                             GridColumn::text("score", "คะแนน"), GridColumn::text("city", "จังหวัด"),
                             GridColumn::text("note", "หมายเหตุ")});
        grid.setGroupingEnabled(true);
        grid.setColumnFiltersEnabled(true);
        grid.setRowAutoHeight(true);
        grid.resize(800, 400);
    }

    // Top-level texts of a column.
    static QStringList texts(DataGrid &grid, int column, const QModelIndex &parent = {})
    {
        QStringList out;
        for (int r = 0; r < grid.model()->rowCount(parent); ++r)
            out << grid.model()->index(r, column, parent).data().toString();
        return out;
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        params = TestDb::create(QStringLiteral("t_platform_grid"), {}, false);
        TestDb::configure(conn, params);
        conn.open();
        sql("CREATE TABLE person (id INT PRIMARY KEY, name VARCHAR(50), born DATE, score INT, city VARCHAR(30),"
            " note TEXT) DEFAULT CHARSET=tis620;"
            "INSERT INTO person VALUES"
            " (1,'สมชาย','1990-05-01',30,'เชียงใหม่','บรรทัดหนึ่ง\\nบรรทัดสอง\\nบรรทัดสาม'),"
            " (2,'เกด','1985-01-20',NULL,'ขอนแก่น',NULL),"
            " (3,'ไก่','1990-05-01',10,'เชียงใหม่',NULL),"
            " (4,'กมล',NULL,30,NULL,NULL),"
            " (5,'แกะ','2001-12-31',20,'ขอนแก่น',NULL),"
            " (6,'ขวัญ','1979-07-07',10,'เชียงใหม่',NULL),"
            " (7,'โกศล','1990-05-01',-5,'ขอนแก่น',NULL),"
            " (8,NULL,'1995-03-03',30,'ภูเก็ต',NULL);"
            "CREATE TABLE names (id INT AUTO_INCREMENT PRIMARY KEY, grp INT, pos INT, name VARCHAR(50))"
            " DEFAULT CHARSET=tis620;");
        q.setConnection(&conn);
        q.setSql("select * from person order by id");
        q.open();
    }

    void cleanupTestCase() { QLocale::setDefault(QLocale::c()); }

    // Names in Thai dictionary order; inserted in reverse, sorting must give them back.
    void thaiNamesSortInDictionaryOrder_data()
    {
        QTest::addColumn<QStringList>("ordered");
        QTest::newRow("leading vowels sort by their consonant")
            << QStringList{"กมล", "เกด", "เกียรติ", "แกะ", "โกศล", "ใกล้", "ไก่", "ขวัญ", "ไข่", "สมชาย", "เสือ"};
        QTest::newRow("tone marks count after the letters")
            << QStringList{"ก้อง", "กอบ", "กา", "ก่า", "ก้า", "ก๊า", "คำ", "ค่ำ", "ค้ำ"};
        QTest::newRow("ฤ and ฦ follow ร and ล")
            << QStringList{"รัก", "เรือ", "โรจน์", "ฤดี", "ฤทธิ์", "ลม", "ฦา"};
    }
    void thaiNamesSortInDictionaryOrder()
    {
        QFETCH(QStringList, ordered);
        static int groups = 0;
        const int group = ++groups;
        for (int i = int(ordered.size()) - 1; i >= 0; --i)
            sql(QStringLiteral("INSERT INTO names (grp, pos, name) VALUES (%1, %2, '%3')").arg(group).arg(i).arg(ordered.at(i)));
        Query names(&conn);
        names.setSql("select name from names where grp = :g order by id");
        names.setParam("g", group);
        names.open();
        DataGrid grid;
        grid.setDataSet(&names, {GridColumn::text("name", "ชื่อ")});
        grid.sortByColumn(0, Qt::AscendingOrder);
        QCOMPARE(texts(grid, 0), ordered);
    }

    // Ids in the order shown: NULL first ascending and last descending, numbers and dates by
    // value, equal values in the query's order both ways.
    void sortByHeader_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<QList<int>>("shown");
        QTest::newRow("Thai names up") << int(Name) << int(Qt::AscendingOrder) << QList<int>{8, 4, 2, 5, 7, 3, 6, 1};
        QTest::newRow("Thai names down") << int(Name) << int(Qt::DescendingOrder) << QList<int>{1, 6, 3, 7, 5, 2, 4, 8};
        QTest::newRow("dates up, stable") << int(Born) << int(Qt::AscendingOrder) << QList<int>{4, 6, 2, 1, 3, 7, 8, 5};
        QTest::newRow("dates down, stable") << int(Born) << int(Qt::DescendingOrder) << QList<int>{5, 8, 1, 3, 7, 2, 6, 4};
        QTest::newRow("numbers up, negative first") << int(Score) << int(Qt::AscendingOrder) << QList<int>{2, 7, 3, 6, 5, 1, 4, 8};
        QTest::newRow("numbers down") << int(Score) << int(Qt::DescendingOrder) << QList<int>{1, 4, 8, 5, 3, 6, 7, 2};
        QTest::newRow("row numbers down") << int(Number) << int(Qt::DescendingOrder) << QList<int>{8, 7, 6, 5, 4, 3, 2, 1};
    }
    void sortByHeader()
    {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(QList<int>, shown);
        DataGrid grid;
        show(grid);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // A click on the header sorts ascending, a second click descending.
        QHeaderView *header = grid.horizontalHeader();
        const QPoint at(header->sectionViewportPosition(column) + 8, header->viewport()->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        if (order == Qt::DescendingOrder)
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(grid.gridModel()->sortColumn(), column);
        QCOMPARE(ids(grid.visibleSourceRows()), shown);
        QStringList numbers;
        for (int id : shown)
            numbers << QString::number(id);
        QCOMPARE(texts(grid, Number), numbers); // each row keeps its number
        // The menu gives the query's order back.
        std::unique_ptr<QMenu> menu(grid.headerMenu(column));
        for (QAction *a : menu->actions())
            if (a->text() == QStringLiteral("ยกเลิกการเรียง"))
                a->trigger();
        QCOMPARE(ids(grid.visibleSourceRows()), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    }

    void groupRowsCountOpenAndClose()
    {
        DataGrid grid;
        show(grid);
        // By the header menu entry, as a user without drag and drop does.
        std::unique_ptr<QMenu> menu(grid.headerMenu(City));
        QAction *group = nullptr;
        for (QAction *a : menu->actions())
            if (a->text() == QStringLiteral("จัดกลุ่มตามคอลัมน์นี้"))
                group = a;
        QVERIFY(group);
        group->trigger();
        QCOMPARE(grid.groupColumns(), QList<int>{City});
        QAbstractItemModel *m = grid.model();
        // Groups in Thai order, the empty value first, each with its count; closed at first.
        QCOMPARE(texts(grid, 0), (QStringList{"จังหวัด : (ว่าง)  (1 รายการ)", "จังหวัด : ขอนแก่น  (3 รายการ)",
                                              "จังหวัด : เชียงใหม่  (3 รายการ)", "จังหวัด : ภูเก็ต  (1 รายการ)"}));
        const QModelIndex khonKaen = m->index(1, 0);
        QVERIFY(!grid.isExpanded(khonKaen));
        QCOMPARE(m->rowCount(khonKaen), 3);
        grid.setExpanded(khonKaen, true);
        QCOMPARE(texts(grid, Name, khonKaen), (QStringList{"เกด", "แกะ", "โกศล"}));
        QCOMPARE(texts(grid, Number, khonKaen), (QStringList{"2", "5", "7"}));
        // Sorting keeps the opened group open and sorts inside it.
        grid.sortByColumn(Score, Qt::AscendingOrder);
        QVERIFY(grid.isExpanded(m->index(1, 0)));
        QCOMPARE(texts(grid, Name, m->index(1, 0)), (QStringList{"เกด", "โกศล", "แกะ"}));
        grid.setExpanded(m->index(1, 0), false);
        QVERIFY(!grid.isExpanded(m->index(1, 0)));

        // A second level inside the first.
        grid.groupBy(Score);
        QCOMPARE(grid.groupColumns(), (QList<int>{City, Score}));
        const QModelIndex chiangMai = m->index(2, 0);
        QCOMPARE(texts(grid, 0, chiangMai), (QStringList{"คะแนน : 10  (2 รายการ)", "คะแนน : 30  (1 รายการ)"}));
        QCOMPARE(texts(grid, Name, m->index(0, 0, chiangMai)), (QStringList{"ไก่", "ขวัญ"}));
        grid.expandAllGroups();
        QVERIFY(grid.isExpanded(chiangMai));
        QVERIFY(grid.isExpanded(m->index(1, 0, chiangMai)));
        // Group rows are no rows of the query: a click on one leaves the current row alone.
        q.setCurrentRow(7);
        grid.setCurrentIndex(chiangMai);
        QCOMPARE(q.currentRow(), 7);
        // Removing the outer level leaves the inner one; removing both ungroups.
        grid.ungroup(City);
        QCOMPARE(texts(grid, 0), (QStringList{"คะแนน : (ว่าง)  (1 รายการ)", "คะแนน : -5  (1 รายการ)",
                                              "คะแนน : 10  (2 รายการ)", "คะแนน : 20  (1 รายการ)",
                                              "คะแนน : 30  (3 รายการ)"}));
        grid.ungroup(Score);
        QCOMPARE(m->rowCount(), 8);
        QCOMPARE(m->rowCount(m->index(0, 0)), 0);
    }

    void filterByDistinctValues()
    {
        DataGrid grid;
        show(grid);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // The filter button of the section opens the list of the column's values.
        auto *header = grid.horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(City) + header->sectionSize(City) - 8,
                                 header->viewport()->height() / 2));
        auto *popup = grid.findChild<ColumnFilterPopup *>("columnFilterPopup");
        QVERIFY(popup);
        QStandardItemModel *values = popup->values();
        QStringList shown;
        for (int r = 0; r < values->rowCount(); ++r)
            shown << values->item(r)->text();
        QCOMPARE(shown, (QStringList{"(ว่าง)", "ขอนแก่น", "เชียงใหม่", "ภูเก็ต"}));
        QCOMPARE(popup->selectAllBox()->checkState(), Qt::Checked);
        // Unchecking two values hides their rows; the header shows the filter is on.
        values->item(1)->setCheckState(Qt::Unchecked);
        values->item(3)->setCheckState(Qt::Unchecked);
        QCOMPARE(popup->selectAllBox()->checkState(), Qt::PartiallyChecked);
        QTest::mouseClick(popup->findChild<QPushButton *>("ok"), Qt::LeftButton);
        QVERIFY(grid.gridModel()->isFiltered(City));
        QCOMPARE(ids(grid.visibleSourceRows()), (QList<int>{1, 3, 4, 6}));
        QCOMPARE(texts(grid, Number), (QStringList{"1", "3", "4", "6"}));
        // The other columns list only the values the filter leaves.
        QCOMPARE(grid.gridModel()->distinctValues(Score).size(), 2);
        // Filter, sort and group together.
        grid.sortByColumn(Name, Qt::DescendingOrder);
        QCOMPARE(ids(grid.visibleSourceRows()), (QList<int>{1, 6, 3, 4}));
        grid.groupBy(Score);
        QCOMPARE(ids(grid.visibleSourceRows()), (QList<int>{6, 3, 1, 4}));
        // Checking everything again drops the filter.
        grid.showColumnFilter(City);
        popup = grid.findChild<ColumnFilterPopup *>("columnFilterPopup");
        QTest::mouseClick(popup->selectAllBox(), Qt::LeftButton, {}, QPoint(8, popup->selectAllBox()->height() / 2));
        QCOMPARE(popup->selectAllBox()->checkState(), Qt::Checked);
        popup->accept();
        QVERIFY(!grid.gridModel()->isFiltered(City));
        QCOMPARE(grid.visibleSourceRows().size(), 8);
    }

    void rowNumbersStayWithTheirRows()
    {
        Query many(&conn);
        many.setSql("select seq, seq % 3 as kind from seq_1_to_1200 order by seq");
        many.open();
        DataGrid grid;
        grid.setDataSet(&many, {GridColumn::number(), GridColumn::text("seq", "ลำดับ"), GridColumn::text("kind", "ชนิด")});
        QCOMPARE(grid.cellText(999, 0), QStringLiteral("1,000"));
        grid.sortByColumn(1, Qt::DescendingOrder);
        QCOMPARE(grid.cellText(200, 1), QStringLiteral("1000"));
        QCOMPARE(grid.cellText(200, 0), QStringLiteral("1,000"));
        grid.setColumnFilter(2, {"1"});
        const QModelIndex thousand = grid.gridModel()->indexOfSourceRow(999, 0);
        QCOMPARE(thousand.data().toString(), QStringLiteral("1,000"));
        QCOMPARE(grid.model()->rowCount(), 400);
        grid.setGroupColumns({2});
        const QModelIndex inGroup = grid.gridModel()->indexOfSourceRow(999, 0);
        QVERIFY(inGroup.parent().isValid());
        QCOMPARE(inGroup.data().toString(), QStringLiteral("1,000"));
        QCOMPARE(inGroup.siblingAtColumn(1).data().toString(), QStringLiteral("1000"));
    }

    // A long list streamed into a shown grid, grouped, cut to a few rows and read long again:
    // the grid gives its row table room once a list is long, and every row stays reachable. The
    // view holds a long list a block at a time: scrolling to the end of the rows it holds, or the
    // query moving further down, hands it the next ones.
    void longListStreamsShrinksAndGrowsAgain()
    {
        Query many(&conn);
        many.setSql("select seq, seq % 3 as kind from seq_1_to_90000 order by seq");
        DataGrid grid;
        grid.setDataSet(&many, {GridColumn::number(), GridColumn::text("seq", "ลำดับ"), GridColumn::text("kind", "ชนิด")});
        grid.gridModel()->setBlockRows(40000);
        grid.setGroupingEnabled(true);
        grid.resize(500, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        const auto read = [&](const QString &sql, int rows) {
            QSignalSpy done(&many, &Query::readFinished);
            many.openAsync(sql);
            QVERIFY(done.wait(60000));
            QCOMPARE(grid.model()->rowCount(), qMin(rows, 40000));
            QCOMPARE(int(grid.visibleSourceRows().size()), rows); // exporters read every row
            QTRY_VERIFY((grid.scrollToBottom(), grid.model()->rowCount() == rows));
            const QModelIndex last = grid.model()->index(rows - 1, 1);
            QCOMPARE(last.data().toString(), QString::number(rows));
            QTRY_VERIFY((grid.scrollToBottom(), grid.viewport()->rect().contains(grid.visualRect(last).center())));
        };
        read(many.sql(), 90000);
        grid.setGroupColumns({2});
        grid.expandAllGroups();
        const QModelIndex lastGroup = grid.model()->index(2, 0);
        QCOMPARE(grid.model()->rowCount(lastGroup), 30000);
        grid.scrollTo(grid.model()->index(29999, 1, lastGroup));
        QCOMPARE(grid.model()->index(29999, 1, lastGroup).data().toString(), QStringLiteral("89999"));
        QVERIFY(grid.visualRect(grid.model()->index(29999, 1, lastGroup)).isValid());
        grid.setGroupColumns({});
        read(QStringLiteral("select seq, seq % 3 as kind from seq_1_to_5 order by seq"), 5);
        read(QStringLiteral("select seq, seq % 3 as kind from seq_1_to_120000 order by seq"), 120000);

        // Read again, the view holds the first block; the query's move to a row past it (a saved
        // row, a search) takes the grid there, and the End key goes on from there to the last.
        QSignalSpy done(&many, &Query::readFinished);
        many.openAsync(many.sql());
        QVERIFY(done.wait(60000));
        QCOMPARE(grid.model()->rowCount(), 40000);
        many.setCurrentRow(59999);
        QTRY_COMPARE(grid.currentIndex().row(), 59999);
        QCOMPARE(grid.currentIndex().siblingAtColumn(1).data().toString(), QStringLiteral("60000"));
        QTRY_VERIFY(grid.viewport()->rect().intersects(grid.visualRect(grid.currentIndex())));
        grid.setFocus();
        QTRY_VERIFY((QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier), many.currentRow() == 119999));
    }

    // Both models keep Qt's model contract while a read from the server streams into a shown
    // grid, in each shape the grid takes, and while a shorter read replaces it.
    void modelsKeepTheirContractThroughAStreamedRead_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::newRow("plain") << "plain";
        QTest::newRow("sorted") << "sorted";
        QTest::newRow("grouped") << "grouped";
        QTest::newRow("filtered") << "filtered";
        QTest::newRow("wrapped") << "wrapped";
    }
    void modelsKeepTheirContractThroughAStreamedRead()
    {
        QFETCH(QString, shape);
        Query many(&conn);
        many.setSql("select seq, seq % 3 as kind from seq_1_to_5 order by seq");
        many.open();
        DataGrid grid;
        grid.setDataSet(&many, {GridColumn::number(), GridColumn::text("seq", "ลำดับ"), GridColumn::text("kind", "ชนิด")});
        grid.setGroupingEnabled(true);
        grid.setColumnFiltersEnabled(true);
        grid.resize(500, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QAbstractItemModelTester dataTester(grid.dataModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester gridTester(grid.gridModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        grid.gridModel()->setBlockRows(5000); // long lists come to the view in blocks
        if (shape == "sorted")
            grid.sortByColumn(1, Qt::DescendingOrder);
        if (shape == "grouped") {
            grid.setGroupColumns({2});
            grid.expandAllGroups();
        }
        if (shape == "filtered")
            grid.setColumnFilter(2, {"1"});
        if (shape == "wrapped")
            grid.setRowAutoHeight(true);
        const auto read = [&](int rows) {
            QSignalSpy done(&many, &Query::readFinished);
            many.openAsync(QStringLiteral("select seq, seq % 3 as kind from seq_1_to_%1 order by seq").arg(rows));
            QVERIFY(done.wait(60000));
            const int shown = shape == "filtered" ? (rows + 2) / 3 : rows;
            QTRY_COMPARE(int(grid.visibleSourceRows().size()), shown);
            // (Sorted descending, the query's first row is the grid's last, and the grid goes to it.)
            if (shape != "grouped" && shape != "sorted")
                QCOMPARE(grid.model()->rowCount(), qMin(shown, 5000));
            // The last row shown is reachable and on screen once scrolled to.
            const int lastRow = shape == "filtered" ? rows - (rows - 1) % 3 - 1 : rows - 1;
            grid.gridModel()->showThrough(lastRow);
            const QModelIndex last = grid.gridModel()->indexOfSourceRow(lastRow, 1);
            QVERIFY(last.isValid());
            grid.scrollTo(last);
            QVERIFY(grid.viewport()->rect().intersects(grid.visualRect(last)));
            QCOMPARE(grid.query()->currentRow(), 0);
        };
        read(20000);
        read(7);
        read(12000);
    }

    void exportersReadWhatTheUserSees()
    {
        DataGrid grid;
        show(grid);
        QCOMPARE(grid.visibleColumns(), (QList<int>{0, 1, 2, 3, 4, 5}));
        // The user drags "คะแนน" to the front and hides the note.
        grid.horizontalHeader()->moveSection(Score, 0);
        grid.horizontalHeader()->hideSection(Note);
        QCOMPARE(grid.visibleColumns(), (QList<int>{Score, Number, Name, Born, City}));
        grid.sortByColumn(Born, Qt::AscendingOrder);
        QCOMPARE(ids(grid.visibleSourceRows()), (QList<int>{4, 6, 2, 1, 3, 7, 8, 5}));
        grid.setColumnFilter(Score, {"30", "10"});
        QCOMPARE(ids(grid.visibleSourceRows()), (QList<int>{4, 6, 1, 3, 8}));
        // Grouped and closed, every row is still exported, group by group.
        grid.setGroupColumns({City});
        grid.collapseAllGroups();
        QCOMPARE(ids(grid.visibleSourceRows()), (QList<int>{4, 6, 1, 3, 8}));
        grid.setGroupColumns({Score});
        QCOMPARE(ids(grid.visibleSourceRows()), (QList<int>{6, 3, 4, 1, 8}));
    }

    void multiLineTextGrowsItsRow()
    {
        DataGrid grid;
        show(grid);
        grid.setColumnWidth(Note, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        const int one = grid.visualRect(grid.model()->index(1, Note)).height();
        const int three = grid.visualRect(grid.model()->index(0, Note)).height();
        QVERIFY2(three >= 2 * one, qPrintable(QStringLiteral("%1 vs %2").arg(three).arg(one)));

        // Grouped with the tall row's group open, the group rows stay one line high.
        grid.groupBy(City);
        QAbstractItemModel *m = grid.model();
        const QModelIndex chiangMai = m->index(2, 0);
        grid.setExpanded(chiangMai, true);
        QCOMPARE(m->index(0, Note, chiangMai).data().toString().count(u'\n'), 2);
        QVERIFY(grid.visualRect(m->index(0, Note, chiangMai)).height() >= 2 * one);
        for (int r = 0; r < m->rowCount(); ++r) {
            const int h = grid.visualRect(m->index(r, 0)).height();
            QVERIFY2(h > 0 && h <= one * 5 / 4, qPrintable(QStringLiteral("group row %1: %2 vs %3").arg(r).arg(h).arg(one)));
        }
    }
};

QTEST_MAIN(TestGrid)
#include "tst_grid.moc"
