// The item models keep Qt's model contract through everything a list goes through: a read, rows
// streaming in, a new row, an edit that moves a row in the sort, a dropped row and a reset.
// QAbstractItemModelTester (fatal mode) watches every model while a grid shows it.

#include "platform/db/Query.h"
#include "platform/db/ResultStore.h"
#include "platform/db/Ordering.h"
#include "platform/widgets/DataGrid.h"
#include "tests/support/TestDb.h"

#include <QAbstractItemModelTester>
#include <QTest>

namespace {
enum Col { Number, Id, Name, Score, City };

ResultStore::Kind kindOf(int type)
{
    switch (type) {
    case QMetaType::Int: return ResultStore::Kind::Int;
    case QMetaType::LongLong: return ResultStore::Kind::Int64;
    case QMetaType::Double: return ResultStore::Kind::Double;
    default: return ResultStore::Kind::Text;
    }
}
} // namespace

class TestModels : public QObject {
    Q_OBJECT

    TestDb::Params params;
    Connection conn;

    QString sql(const QString &s) { return TestDb::sql(params.database, s).trimmed(); }

    // A chunk of rows as a worker would hand it over: ids from `first`, every 7th score NULL.
    static ResultStore chunk(const std::vector<ResultStore::Kind> &kinds, int first, int count)
    {
        static const QByteArray cities[] = {"\xa1", "\xa2", "\xa4", ""}; // ก ข ค and empty
        ResultStore s;
        s.reset(kinds);
        for (int i = first; i < first + count; ++i) {
            s.appendInt(0, i);
            const QByteArray name = "n" + QByteArray::number(i % 13);
            s.appendText(1, name.constData(), std::size_t(name.size()));
            if (i % 7 == 0)
                s.appendNull(2);
            else
                s.appendInt(2, (i * 37) % 101);
            const QByteArray &c = cities[i % 4];
            s.appendText(3, c.constData(), std::size_t(c.size()));
            s.endRow();
        }
        return s;
    }

private slots:
    void initTestCase()
    {
        params = TestDb::create(QStringLiteral("t_platform_models"), {}, false);
        TestDb::configure(conn, params);
        conn.open();
        sql("CREATE TABLE person (id INT PRIMARY KEY, name VARCHAR(50), score INT, city VARCHAR(30))"
            " DEFAULT CHARSET=tis620;"
            "INSERT INTO person VALUES (1,'สมชาย',30,'ก'),(2,'เกด',NULL,'ข'),(3,'ไก่',10,'ก'),(4,'กมล',30,NULL),"
            " (5,'แกะ',20,'ข');");
    }

    void contractKept_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::newRow("plain") << "plain";
        QTest::newRow("sorted") << "sorted";
        QTest::newRow("grouped") << "grouped";
        QTest::newRow("filtered") << "filtered";
    }
    void contractKept()
    {
        QFETCH(QString, shape);
        sql("DELETE FROM person WHERE id > 5");
        Query q(&conn);
        q.setSql("select id, name, score, city from person order by id");
        DataGrid grid;
        grid.setDataSet(&q, {GridColumn::number(), GridColumn::text("id", "รหัส"), GridColumn::text("name", "ชื่อ"),
                             GridColumn::text("score", "คะแนน"), GridColumn::text("city", "จังหวัด")});
        grid.setGroupingEnabled(true);
        grid.setColumnFiltersEnabled(true);
        grid.resize(600, 300);
        grid.show();
        QAbstractItemModelTester dataTester(grid.dataModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        QAbstractItemModelTester gridTester(grid.gridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        q.open();
        if (shape == "sorted")
            grid.sortByColumn(Score, Qt::AscendingOrder);
        if (shape == "grouped") {
            grid.sortByColumn(Score, Qt::DescendingOrder);
            grid.setGroupColumns({City});
            grid.expandAllGroups();
        }
        if (shape == "filtered")
            grid.setColumnFilter(City, {QStringLiteral("ก"), QString()});
        GridModel *gm = grid.gridModel();
        // Rows the grid shows, group rows left out.
        auto shown = [&] { return int(gm->visibleSourceRows().size()); };
        auto expected = [&] {
            int n = 0;
            for (int r = 0; r < q.recordCount(); ++r)
                n += shape != "filtered" || gm->filterKey(r, City).isEmpty() || gm->filterKey(r, City) == "ก";
            return n;
        };
        auto inSortOrder = [&] {
            const QVector<int> rows = gm->visibleSourceRows();
            const QCollator thai = Ordering::collator();
            for (int i = 1; i < rows.size(); ++i)
                if (Ordering::compare(q.value(rows[i - 1], 2), q.value(rows[i], 2), thai) > 0)
                    return false;
            return true;
        };

        QCOMPARE(shown(), expected());
        QVERIFY(shown() > 0);

        // A read streams in over the shown rows: the old result stays until the first rows.
        std::vector<ResultStore::Kind> kinds;
        for (const FieldInfo &f : q.fields())
            kinds.push_back(kindOf(f.type));
        q.beginStream(q.fields(), kinds);
        QCOMPARE(shown(), 0);
        for (int c = 0; c < 4; ++c) {
            q.appendStream(chunk(kinds, 100 + c * 50, 50));
            QApplication::processEvents();
        }
        q.endStream();
        QTRY_COMPARE(shown(), expected());
        QCOMPARE(q.recordCount(), 200);
        if (shape == "sorted")
            QVERIFY(inSortOrder());

        // A read that is abandoned leaves the previous rows as they were.
        q.beginStream(q.fields(), kinds);
        q.appendStream(chunk(kinds, 1000, 10));
        q.abandonStream();
        QCOMPARE(q.recordCount(), 200);
        QTRY_COMPARE(shown(), expected());

        // The streamed rows are not in the table; read it again.
        q.reopen();
        QCOMPARE(shown(), expected());

        // A new row, saved.
        q.append();
        q.setValue("id", 6);
        q.setValue("name", QStringLiteral("ใหม่"));
        q.setValue("score", 5);
        q.setValue("city", QStringLiteral("ก"));
        q.post();
        QCOMPARE(q.recordCount(), 6);

        // An edit that moves a row in the sort, then the grid sorted again by it.
        q.setCurrentRow(0);
        q.setValue("score", 99);
        q.post();
        grid.sortByColumn(Score, Qt::AscendingOrder);
        if (shape != "grouped") // groups come first there
            QVERIFY(inSortOrder());

        // A new row dropped again.
        q.append();
        QCOMPARE(q.recordCount(), 7);
        q.cancel();
        QCOMPARE(q.recordCount(), 6);
        QCOMPARE(shown(), expected());

        // Closed: nothing shown.
        q.close();
        QCOMPARE(gm->rowCount(), 0);
        QCOMPARE(grid.dataModel()->rowCount(), 0);
    }

    // A grid given a second data set lets the first one's models go.
    // A long list arrives in chunks of every size: appended, the store reads exactly as one
    // filled row by row, NULL bits across word edges, texts that repeat and texts that do not,
    // also after a row was dropped and another added. A chunk that is still held elsewhere does
    // not change when the store's copy of its row is edited.
    void chunksAppendAsRowsDo()
    {
        const std::vector<ResultStore::Kind> kinds{ResultStore::Kind::Int, ResultStore::Kind::Text,
                                                   ResultStore::Kind::Text};
        auto fill = [](ResultStore &s, int i) {
            if (i % 5 == 0)
                s.appendNull(0);
            else
                s.appendInt(0, i);
            const QByteArray repeated = "code" + QByteArray::number(i % 9);
            s.appendText(1, repeated.constData(), std::size_t(repeated.size()));
            const QByteArray unique = i % 11 == 0 ? QByteArray() : "\xa1 text of row " + QByteArray::number(i);
            if (i % 17 == 0)
                s.appendNull(2);
            else
                s.appendText(2, unique.constData(), std::size_t(unique.size()));
            s.endRow();
        };
        ResultStore whole, chunked;
        whole.reset(kinds);
        chunked.reset(kinds);
        const int sizes[] = {1, 63, 64, 65, 7, 128, 1000, 30000, 3, 4096};
        std::shared_ptr<ResultStore> held;
        int next = 0;
        for (int size : sizes) {
            auto piece = std::make_shared<ResultStore>();
            piece->reset(kinds);
            for (int i = next; i < next + size; ++i)
                fill(*piece, i);
            if (size % 2 == 1)
                piece->squeeze();
            chunked.appendRows(*piece);
            if (size == 128)
                held = piece;
            for (int i = next; i < next + size; ++i)
                fill(whole, i);
            next += size;
            if (size == 65) { // a dropped row leaves its bit behind; the next row is the store's own
                whole.removeLastRow();
                chunked.removeLastRow();
                fill(whole, -1);
                fill(chunked, -1);
            }
        } // each piece but one is gone here; its rows live on in the store
        QCOMPARE(chunked.rowCount(), whole.rowCount());
        for (int r = 0; r < whole.rowCount(); ++r)
            for (int c = 0; c < 3; ++c)
                if (chunked.value(r, c) != whole.value(r, c) || chunked.isNull(r, c) != whole.isNull(r, c))
                    QFAIL(qPrintable(QStringLiteral("row %1 column %2: %3, expected %4")
                                         .arg(r)
                                         .arg(c)
                                         .arg(chunked.value(r, c).toString(), whole.value(r, c).toString())));
        const int firstHeld = 1 + 63 + 64 + 65 + 7;
        const QVector<QVariant> before = held->row(5);
        chunked.setRow(firstHeld + 5, {QVariant(), QStringLiteral("แก้"), QStringLiteral("ใหม่")});
        QCOMPARE(held->row(5), before);
        QCOMPARE(chunked.value(firstHeld + 5, 1).toString(), QStringLiteral("แก้"));
        QVERIFY(chunked.isNull(firstHeld + 5, 0));
        QCOMPARE(chunked.value(firstHeld + 6, 2), whole.value(firstHeld + 6, 2));
    }

    void secondDataSetFreesTheFirst()
    {
        Query q(&conn), other(&conn);
        DataGrid grid;
        grid.setDataSet(&q, {GridColumn::text("name", "ชื่อ")});
        const QPointer<DataSetModel> firstData = grid.dataModel();
        const QPointer<GridModel> firstGrid = grid.gridModel();
        const QPointer<QItemSelectionModel> firstSelection = grid.selectionModel();
        grid.setDataSet(&other, {GridColumn::text("name", "ชื่อ")});
        QVERIFY(firstData.isNull());
        QVERIFY(firstGrid.isNull());
        QVERIFY(firstSelection.isNull());
        QCOMPARE(grid.model(), grid.gridModel());
    }
};

QTEST_MAIN(TestModels)
#include "tst_models.moc"
