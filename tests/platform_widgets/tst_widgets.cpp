// Grid, bindings and lookup combos over real queries.

#include "platform/db/Query.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/DataBinder.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/KeyboardState.h"
#include "platform/widgets/LookupCombo.h"
#include "platform/widgets/NullableDateEdit.h"
#include "platform/widgets/NullableSpinBox.h"
#include "platform/widgets/NullableTimeEdit.h"
#include "tests/support/TestDb.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTest>
#include <QToolButton>

#include <memory>

// The editor of one nullable column, bound as a window binds it.
struct Nullable {
    // The value function holds a plain pointer to this editor, so it must not be called once the
    // editor is gone.
    std::unique_ptr<QAbstractSpinBox> editor;
    std::function<QVariant()> value;
};
// Picks the editor by column name: "d" gets a date, "t" a time, and any other name the number box.
// The editor is already bound when it is returned, so it follows the query's current row.
Nullable nullableEditor(const QString &field, DataBinder &binder)
{
    if (field == "d") {
        auto *e = new NullableDateEdit;
        binder.bind(e, field);
        return {std::unique_ptr<QAbstractSpinBox>(e), [e] { return e->value(); }};
    }
    if (field == "t") {
        auto *e = new NullableTimeEdit;
        // Seconds are shown so that the text can be compared with the stored 10:15:30 in full.
        e->setDisplayFormat("HH:mm:ss");
        binder.bind(e, field);
        return {std::unique_ptr<QAbstractSpinBox>(e), [e] { return e->value(); }};
    }
    auto *e = new NullableSpinBox;
    // The minimum of -5 is the value that the "lowest number" row of minimumIsAValue stores.
    e->setRange(-5, 999);
    binder.bind(e, field);
    return {std::unique_ptr<QAbstractSpinBox>(e), [e] { return e->nullableValue(); }};
}

// All tests share one database and connection. The item rows are filled once, so a change posted
// by one test stays for the later ones, while the tests on stamp empty and refill that table for
// each data row.
class TestWidgets : public QObject {
    Q_OBJECT

    TestDb::Params params;
    Connection conn;

    // Runs statements through TestDb rather than through the Query under test, so a check sees
    // what reached the server. Trimming lets a single value be compared directly.
    QString sql(const QString &s) { return TestDb::sql(params.database, s).trimmed(); }

private slots:
    // The locks follow what the system tells; a lock it cannot tell follows its key's presses
    // (the portable default), and a told lock ignores them.
    void keyboardLocksFollowTheirSource()
    {
        // The panel's source reads this variable by reference, so assigning to it later changes
        // what the system "tells". It is declared before the window so that it outlives the panel,
        // which is the window's child.
        LockStates told{true, std::nullopt, false};
        QWidget window;
        auto *panel = new KeyboardState(&window, [&told] { return told; });
        window.show();
        QVERIFY(panel->capsLock());
        QVERIFY(!panel->numLock());
        // Each key is pressed once. Caps Lock and Scroll Lock have a told state and must not move;
        // Num Lock has none, so its press turns it on, and Insert turns overwrite on.
        for (Qt::Key key : {Qt::Key_CapsLock, Qt::Key_NumLock, Qt::Key_ScrollLock, Qt::Key_Insert})
            QTest::keyClick(&window, key);
        QVERIFY(panel->capsLock());
        QVERIFY(panel->numLock());
        QVERIFY(!panel->scrollLock());
        QVERIFY(panel->overwrite());
        // Num Lock is now told as off, which must win over the state its key press left. The panel
        // takes up the new states some time after the assignment, hence the wait.
        told = {false, false, true};
        QTRY_VERIFY(!panel->capsLock() && !panel->numLock() && panel->scrollLock());
    }

    void initTestCase()
    {
        params = TestDb::create(QStringLiteral("t_platform_widgets"), {}, false);
        TestDb::configure(conn, params);
        conn.open();
        // The names run against the ids: id 1 is n1200, id 1000 is n0201 and id 1200 is n0001.
        // Every item has code 01, which the lookup test starts from.
        sql("CREATE TABLE item (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(50), code VARCHAR(2)) DEFAULT CHARSET=tis620;"
            "CREATE TABLE code (code VARCHAR(2) PRIMARY KEY, label VARCHAR(50)) DEFAULT CHARSET=tis620;"
            "INSERT INTO code VALUES ('01','หนึ่ง'),('02','สอง');"
            "CREATE TABLE stamp (id INT PRIMARY KEY, d DATE NULL, t TIME NULL, n INT NULL) DEFAULT CHARSET=tis620;"
            // 1,200 rows named in reverse so that sorting by name reverses the order.
            "INSERT INTO item (name, code) SELECT CONCAT('n', LPAD(1201 - seq, 4, '0')), '01' FROM seq_1_to_1200;");
    }

    void rowNumbersFollowRowsWhenSorted()
    {
        // US English groups thousands with a comma, which the expected "1,000" depends on. The
        // default goes back to the C locale at the end.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Query q(&conn);
        q.setSql("select * from item order by id");
        q.open();
        DataGrid grid;
        grid.setDataSet(&q, {GridColumn::number(), GridColumn::text("name", "Name")});
        QCOMPARE(grid.model()->rowCount(), 1200);
        QCOMPARE(grid.cellText(999, 0), QStringLiteral("1,000"));
        QCOMPARE(grid.cellText(999, 1), QStringLiteral("n0201"));
        // Ascending, n0001 comes to view row 0 and so n0201 to view row 200, though it is still
        // row 999 of the query.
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
        // Query row 0 is n1200, the highest name, so it is the last of the 1,200 view rows.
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
        // Typing alone puts the query into edit state; the test never asks for it.
        QCOMPARE(q.state(), Query::Edit);
        QCOMPARE(q.value("name").toString(), QStringLiteral("n1200x"));
        q.setCurrentRow(1); // posts the change
        QCOMPARE(edit.text(), QStringLiteral("n1199"));
        // Item 1 keeps this name on the server from here on, so a later test must not count on it
        // being n1200.
        QCOMPARE(sql("select name from item where id = 1"), QStringLiteral("n1200x"));
        // Appending leaves row 1 for a new blank one, and cancelling drops that row and brings the
        // editor back to n1199.
        q.append();
        QCOMPARE(edit.text(), QString());
        q.cancel();
        QCOMPARE(edit.text(), QStringLiteral("n1199"));
    }

    void lookupComboHoldsValueOutsideItsList()
    {
        Query list(&conn), rows(&conn);
        // The parameter lets the test reopen the same list with one code taken out.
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
        // With 01 left out, 02 is the only entry, so index 0 below means 02.
        list.setParam("skip", "01");
        list.open();
        QCOMPARE(combo.displayText(), QString());
        QCOMPARE(combo.value().toString(), QStringLiteral("01"));
        // A choice by the user goes into the row.
        combo.setCurrentIndex(0);
        // QComboBox sends activated only when the user picks an entry, not for setCurrentIndex(),
        // so the test sends it to stand for the user's choice.
        emit combo.activated(0);
        QCOMPARE(rows.value("code").toString(), QStringLiteral("02"));
        QCOMPARE(rows.state(), Query::Edit);
    }

    void userClearsToNull_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("stored"); // as the server gives it back
        QTest::addColumn<QString>("way");
        const QList<std::pair<QString, QString>> kinds{{"d", "2026-01-31"}, {"t", "10:15:30"}, {"n", "52"}};
        // Three columns by three ways give nine rows, each named after both, such as "d clear
        // button".
        for (const auto &[field, stored] : kinds)
            for (const QString way : {"clear button", "delete all", "backspace all"})
                QTest::addRow("%s %s", qPrintable(field), qPrintable(way)) << field << stored << way;
        // Only the number is erased digit by digit; dates and times are edited in sections.
        QTest::addRow("n erase digits") << "n" << "52" << "erase digits";
    }

    // The user clears a value: the editor shows empty, NULL reaches the server, and a stored NULL
    // reads back as empty; the user can then enter a value again.
    void userClearsToNull()
    {
        QFETCH(QString, field);
        QFETCH(QString, stored);
        QFETCH(QString, way);
        // Every data row starts from the same full record, so no row depends on what the one
        // before it left.
        sql("DELETE FROM stamp; INSERT INTO stamp VALUES (1, '2026-01-31', '10:15:30', 52);");
        Query q(&conn);
        q.setSql("select * from stamp where id = 1");
        q.open();
        DataBinder binder(&q);
        Nullable n = nullableEditor(field, binder);
        QAbstractSpinBox *e = n.editor.get();
        e->show();
        QVERIFY(QTest::qWaitForWindowExposed(e));
        QCOMPARE(sql("select " + field + " from stamp"), stored);
        // The date editor shows the day first, unlike the server; the other two show the value as
        // stored.
        QVERIFY(e->text().contains(field == "d" ? "31/01/2026" : stored));

        e->setFocus();
        auto *line = e->findChild<QLineEdit *>();
        if (way == "clear button") {
            // The line edit's built-in clear button is a tool button inside it. It must be visible
            // here, as the editor holds a value.
            auto *clear = line->findChild<QToolButton *>();
            QVERIFY(clear && clear->isVisible());
            QTest::mouseClick(clear, Qt::LeftButton);
        } else if (way == "erase digits") {
            // Puts the cursor at the end without selecting, so the two presses take 52 to 5 and
            // then to nothing.
            line->end(false);
            QTest::keyClick(e, Qt::Key_Backspace);
            QTest::keyClick(e, Qt::Key_Backspace);
        } else {
            e->selectAll();
            QTest::keyClick(e, way == "delete all" ? Qt::Key_Delete : Qt::Key_Backspace);
        }
        QVERIFY(n.value().isNull());
        QCOMPARE(e->text().trimmed(), QString());
        // Clearing has only edited the row so far; the server still holds the old value until
        // post().
        QCOMPARE(q.state(), Query::Edit);
        q.post();
        // Asking the server for "is null" gives a plain 1, whatever way a NULL would be printed.
        QCOMPARE(sql("select " + field + " is null from stamp"), QStringLiteral("1"));

        // Reading the row again shows that the empty editor comes from the stored NULL and not
        // from what was left in it.
        q.reopen();
        QVERIFY(q.value(field).isNull());
        QVERIFY(n.value().isNull());
        QCOMPARE(e->text().trimmed(), QString());

        // Typing into the empty editor starts a value again.
        QTest::keyClick(e, Qt::Key_1);
        QVERIFY(!n.value().isNull());
        QVERIFY(!q.value(field).isNull());
        q.cancel();
    }

    void minimumIsAValue_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("date") << "d" << "1900-01-01" << "01/01/1900";
        QTest::newRow("midnight") << "t" << "00:00:00" << "00:00:00";
        QTest::newRow("lowest number") << "n" << "-5" << "-5";
        // Zero lies inside the range of -5 to 999, so this row checks that it is not taken for an
        // empty value either.
        QTest::newRow("zero") << "n" << "0" << "0";
    }

    // A stored value equal to the editor's minimum shows as that value, and writes back as it.
    void minimumIsAValue()
    {
        QFETCH(QString, field);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        // Row 2 holds NULL in every column, for contrast with the minimum stored in row 1.
        sql("DELETE FROM stamp; INSERT INTO stamp (id, " + field + ") VALUES (1, '" + stored + "'), (2, NULL);");
        Query q(&conn);
        q.setSql("select * from stamp order by id");
        q.open();
        DataBinder binder(&q);
        Nullable n = nullableEditor(field, binder);
        QCOMPARE(n.editor->text(), shown);
        QVERIFY(!n.value().isNull());
        // Going to the NULL row and back checks that the same editor tells the two apart in both
        // directions, and that being empty does not stick.
        q.setCurrentRow(1);
        QVERIFY(n.value().isNull());
        QCOMPARE(n.editor->text().trimmed(), QString());
        q.setCurrentRow(0);
        QCOMPARE(n.editor->text(), shown);
    }
};

QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
