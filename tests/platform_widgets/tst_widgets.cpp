// Grid, bindings and lookup combos over real queries.

#include "platform/db/Query.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/DataBinder.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/LookupCombo.h"
#include "platform/widgets/NullableDateEdit.h"
#include "tests/support/TestDb.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTest>

class TestWidgets : public QObject {
    Q_OBJECT

    TestDb::Params params;
    Connection conn;

    QString sql(const QString &s) { return TestDb::sql(params.database, s).trimmed(); }

private slots:
    void initTestCase()
    {
        params = TestDb::create(QStringLiteral("t_platform_widgets"), {}, false);
        TestDb::configure(conn, params);
        conn.open();
        sql("CREATE TABLE item (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(50), code VARCHAR(2)) DEFAULT CHARSET=tis620;"
            "CREATE TABLE code (code VARCHAR(2) PRIMARY KEY, label VARCHAR(50)) DEFAULT CHARSET=tis620;"
            "INSERT INTO code VALUES ('01','หนึ่ง'),('02','สอง');"
            // 1,200 rows named in reverse so that sorting by name reverses the order.
            "INSERT INTO item (name, code) SELECT CONCAT('n', LPAD(1201 - seq, 4, '0')), '01' FROM seq_1_to_1200;");
    }

    void rowNumbersFollowRowsWhenSorted()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Query q(&conn);
        q.setSql("select * from item order by id");
        q.open();
        DataGrid grid;
        grid.setDataSet(&q, {GridColumn::number(), GridColumn::text("name", "Name")});
        QCOMPARE(grid.model()->rowCount(), 1200);
        QCOMPARE(grid.cellText(999, 0), QStringLiteral("1,000"));
        QCOMPARE(grid.cellText(999, 1), QStringLiteral("n0201"));
        grid.sortByColumn(1, Qt::AscendingOrder);
        // The row named n0201 keeps its number 1,000 wherever it is shown.
        QCOMPARE(grid.cellText(200, 1), QStringLiteral("n0201"));
        QCOMPARE(grid.cellText(200, 0), QStringLiteral("1,000"));
        // Selecting a sorted row moves the query to the right source row.
        grid.selectRow(200);
        QCOMPARE(q.currentRow(), 999);
        QCOMPARE(q.value("name").toString(), QStringLiteral("n0201"));
        // And the query's current row selects its view row.
        q.setCurrentRow(0);
        QCOMPARE(grid.currentIndex().row(), 1199);
        QLocale::setDefault(QLocale::c());
    }

    void bindingWritesTypedTextAndFollowsRows()
    {
        Query q(&conn);
        q.setSql("select * from item order by id limit 3");
        q.open();
        QLineEdit edit;
        DataBinder binder(&q);
        binder.bind(&edit, "name");
        QCOMPARE(edit.text(), QStringLiteral("n1200"));
        QTest::keyClicks(&edit, "x");
        QCOMPARE(q.state(), Query::Edit);
        QCOMPARE(q.value("name").toString(), QStringLiteral("n1200x"));
        q.setCurrentRow(1); // posts the change
        QCOMPARE(edit.text(), QStringLiteral("n1199"));
        QCOMPARE(sql("select name from item where id = 1"), QStringLiteral("n1200x"));
        q.append();
        QCOMPARE(edit.text(), QString());
        q.cancel();
        QCOMPARE(edit.text(), QStringLiteral("n1199"));
    }

    void lookupComboHoldsValueOutsideItsList()
    {
        Query list(&conn), rows(&conn);
        list.setSql("select * from code where code <> :skip");
        list.setParam("skip", "");
        list.open();
        rows.setSql("select * from item where id = 1");
        rows.open();
        LookupCombo combo;
        combo.setListSource(&list, "code", "label");
        DataBinder binder(&rows);
        binder.bind(&combo, "code");
        QCOMPARE(combo.count(), 2);
        QCOMPARE(combo.displayText(), QStringLiteral("หนึ่ง"));
        // The list loses the held code: nothing shown, the value is kept.
        list.close();
        list.setParam("skip", "01");
        list.open();
        QCOMPARE(combo.displayText(), QString());
        QCOMPARE(combo.value().toString(), QStringLiteral("01"));
        // A choice by the user goes into the row.
        combo.setCurrentIndex(0);
        emit combo.activated(0);
        QCOMPARE(rows.value("code").toString(), QStringLiteral("02"));
        QCOMPARE(rows.state(), Query::Edit);
    }

    void nullableDate()
    {
        NullableDateEdit e;
        QVERIFY(e.value().isNull());
        e.setValue(QDate(2026, 1, 31));
        QCOMPARE(e.value(), QVariant(QDate(2026, 1, 31)));
        e.setValue(QVariant());
        QVERIFY(e.isNull());
        QCOMPARE(e.text().trimmed(), QString());
    }
};

QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
