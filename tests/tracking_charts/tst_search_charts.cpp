// The five charts inside the tracking window: "ประมวลผลข้อมูล" fills them after the list and
// reports success, "ค้นหา" leaves them alone, and a failing statement stops the run with the
// error report and no success message (a failing chart statement: tst_tracking_charts).

#include "platform/charts/ChartView.h"
#include "platform/db/Connection.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/NullableDateEdit.h"
#include "tests/support/TestDb.h"
#include "tests/tracking_charts/ChartTitles.h"
#include "tests/support/WindowTest.h"
#include "tracking/SearchU.h"
#include "tracking/TrackingCharts.h"
#include "tracking/TrackingStatements.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <memory>

using WindowTest::child;
using Rows = QList<QPair<QString, qint64>>;

namespace {
const QDate kJan1(2024, 1, 1);
const QDate kJan31(2024, 1, 31);

// Reduces the view's rows to label and count pairs, so QCOMPARE can check a whole chart at once.
// The result is a list, not a map: order counts, and two rows with the same label stay two rows.
Rows rowsOf(const ChartView *view)
{
    Rows rows;
    for (const ChartRow &r : view->rows())
        rows << qMakePair(r.label, r.count);
    return rows;
}
} // namespace

class TestSearchCharts : public QObject {
    Q_OBJECT

    TestDb::Params params;
    // Opened once in initTestCase and lent to the windows by pointer. As a member it outlives
    // them, since each window is local to its test.
    Connection conn;

    // Shows a fresh window on the given connection, which must outlive it. The opener is replaced
    // by one that does nothing, so no link leaves the test.
    std::unique_ptr<TSearchFrm> open(Connection *c)
    {
        auto w = std::make_unique<TSearchFrm>(c);
        w->setOpener([](const QUrl &) {});
        w->resize(1366, 768);
        w->show();
        return w;
    }
    // n runs from 1 to 5 and is part of the object name, such as DBChart3. The temporary Latin-1
    // buffer lives until the call has returned, so the pointer into it is good for the lookup.
    static ChartView *chart(QWidget *w, int n)
    {
        return child<ChartView>(w, QStringLiteral("DBChart%1").arg(n).toLatin1().constData());
    }
    // Fills both dates and the search field, clicks the named button and waits until the window is
    // idle, so callers can read charts and messages straight away. Leaving text out empties the
    // field, which clears the search of an earlier run in the same window. The widget must be a
    // TSearchFrm, because the wait casts to it.
    static void run(QWidget *w, const char *button, const QDate &from, const QDate &to, const QString &text = {})
    {
        child<NullableDateEdit>(w, "txtDate1")->setValue(from);
        child<NullableDateEdit>(w, "txtDate2")->setValue(to);
        child<QLineEdit>(w, "txtSearch")->setText(text);
        WindowTest::click(w, button);
        // The press reads off the window's thread.
        QTRY_VERIFY_WITH_TIMEOUT(!static_cast<TSearchFrm *>(w)->isBusy(), 60000);
    }

private slots:
    void initTestCase()
    {
        params = TestDb::create(QStringLiteral("test_search_charts"),
                                {TestDb::sourceDir() + QStringLiteral("/tests/tracking_charts/fixture.sql")});
        TestDb::configure(conn, params);
        conn.open();
    }

    void processFillsTheChartPagesAndSearchLeavesThem()
    {
        // The recorder exists before the first press, so the lists checked below hold the messages
        // of the whole test.
        MessageRecorder messages;
        auto w = open(&conn);
        auto *tabs = child<QTabWidget>(w.get(), "cxPageControl1");
        // Tab index and chart number are the same here, so tab 0 is a page without one of the five
        // charts.
        for (int n = 1; n <= 5; ++n) {
            QVERIFY(chart(w.get(), n)->isBlank());
            // Each chart sits on its page "รายงาน n".
            QWidget *page = tabs->widget(n);
            QCOMPARE(tabs->tabText(n), QStringLiteral("รายงาน %1").arg(n));
            QVERIFY(page->isAncestorOf(chart(w.get(), n)));
        }
        run(w.get(), "cxButton1", kJan1, kJan31, QStringLiteral("ถนน"));
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("ประมวลผลข้อมูลสำเร็จ")});
        // 3 + 2 + 1 + 1 = 7 is the whole of January: chart 1 ignores the text that narrows chart 4
        // to three rows.
        QCOMPARE(rowsOf(chart(w.get(), 1)), (Rows{{QStringLiteral("ร้องเรียน/ร้องทุกข์"), 3}, {QStringLiteral("แจ้งเบาะแส"), 2},
                                                  {QStringLiteral("ขอความช่วยเหลือ"), 1},
                                                  {QStringLiteral("ข้อเสนอแนะ/ข้อคิดเห็น"), 1}}));
        QCOMPARE(rowsOf(chart(w.get(), 4)).size(), 3); // follows the search text as typed
        // Snapshot of the press. The search below uses another range and another text, so a chart
        // it refilled could be told from the one kept here.
        QList<Rows> before;
        for (int n = 1; n <= 5; ++n)
            before << rowsOf(chart(w.get(), n));

        run(w.get(), "cxButton2", kJan1, QDate(2024, 1, 5), QStringLiteral("ไฟฟ้า"));
        for (int n = 1; n <= 5; ++n)
            QCOMPARE(rowsOf(chart(w.get(), n)), before[n - 1]);
        // Still the one message of the press: the search added none.
        QCOMPARE(messages.entries.size(), 1);

        // A range without complaints: five empty charts with their titles, and the success message.
        run(w.get(), "cxButton1", QDate(2030, 1, 1), QDate(2030, 12, 31));
        QCOMPARE(messages.last(), QStringLiteral("ประมวลผลข้อมูลสำเร็จ"));
        for (int n = 1; n <= 5; ++n) {
            // A tab widget gives its geometry to the current page, so each page is brought forward
            // before its chart's layout is read.
            tabs->setCurrentIndex(n);
            // Blank and empty are different states: a chart filled from a result without rows is
            // not blank and still carries its title.
            QVERIFY(!chart(w.get(), n)->isBlank());
            QVERIFY(chart(w.get(), n)->rows().isEmpty());
            QCOMPARE(chart(w.get(), n)->chartLayout().titleTexts.value(0), expectedChartTitle(n));
        }
    }

    // The press counts the charts from the list as it arrives: every chart equals what its own
    // statement gives, for ranges with and without a search text.
    void pressGivesEachStatementsResult_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("text");
        QTest::newRow("January") << kJan1 << kJan31 << QString();
        QTest::newRow("January, searched") << kJan1 << kJan31 << QStringLiteral("ถนน");
        QTest::newRow("March: codes the collation merges and orders") << QDate(2024, 3, 1) << QDate(2024, 3, 31) << QString();
        QTest::newRow("March, searched") << QDate(2024, 3, 1) << QDate(2024, 3, 31) << QStringLiteral("ถนน");
        QTest::newRow("the whole fixture") << QDate(2000, 1, 1) << QDate(2030, 12, 31) << QString();
        // Both sides must be empty lists here; the titles for this same range are checked in the
        // test above.
        QTest::newRow("no complaints") << QDate(2030, 1, 1) << QDate(2030, 12, 31) << QString();
    }
    void pressGivesEachStatementsResult()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, text);
        MessageRecorder messages;
        auto w = open(&conn);
        // Returns once the window is idle, so the statements below use the shared connection after
        // the press has finished with it.
        run(w.get(), "cxButton1", from, to, text);
        QCOMPARE(messages.texts(), QStringList{Tracking::successMessage()});
        QWidget pages;
        QList<QWidget *> five;
        for (int n = 0; n < 5; ++n)
            five << new QWidget(&pages);
        // Declared after the pages it draws on, so it is destroyed before them.
        TrackingCharts statements(&conn, five);
        statements.process(from, to, text);
        for (int n = 1; n <= 5; ++n)
            QCOMPARE(rowsOf(chart(w.get(), n)), rowsOf(statements.chart(n)));
    }

    void failingStatementStopsTheRunWithoutSuccess()
    {
        const QString host = TestDb::server().host;
        // The account name carries its own quotes and host part, so it goes into the SQL below as
        // it is, without further quoting.
        const QString account = QStringLiteral("'window_limited'@'%1'").arg(host);
        // DROP USER IF EXISTS removes an account left by a run that stopped before its last line;
        // without it CREATE USER would fail.
        TestDb::sql(params.database,
                    QStringLiteral("DROP USER IF EXISTS %1; CREATE USER %1 IDENTIFIED BY 'limited-pw';"
                                   "GRANT SELECT ON `%2`.* TO %1;")
                        .arg(account, params.database));
        Connection limited;
        TestDb::configure(limited, params);
        // Set after configure, so the limited account replaces the login taken from the
        // parameters.
        limited.setUsername(QStringLiteral("window_limited"));
        limited.setPassword(QStringLiteral("limited-pw"));
        limited.open();
        MessageRecorder messages;
        auto w = open(&limited);
        run(w.get(), "cxButton1", kJan1, kJan31);
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("ประมวลผลข้อมูลสำเร็จ")});
        // The first press had full read rights and succeeded, so these are filled charts to
        // compare with after the failure.
        QList<Rows> before;
        for (int n = 1; n <= 5; ++n)
            before << rowsOf(chart(w.get(), n));

        // From now on the member may read the columns the charts count, not the whole list row:
        // the list statement fails first, so no chart statement runs.
        TestDb::sql(params.database,
                    QStringLiteral("REVOKE SELECT ON `%2`.* FROM %1;"
                                   "GRANT SELECT ON `%2`.show_amp_101 TO %1;"
                                   "GRANT SELECT (id, a_numb_id, date_key, memo_name, type_org_id, type_org_name,"
                                   " call_status_id, call_status_name, occupation, occupation_name, complaint_status_id,"
                                   " complaint_status_name, chw_code, amp_code) ON `%2`.show_check_all TO %1;")
                        .arg(account, params.database));
        limited.close(); // database privileges change for a new session
        limited.open();
        // Forgets the first press's success message, so the count below belongs to the second
        // press alone.
        messages.clear();
        // A shorter range than the first press: chart 1 would drop from seven complaints to three
        // if it were refilled, so equal rows below prove that it was left alone.
        run(w.get(), "cxButton1", kJan1, QDate(2024, 1, 10));
        // Exactly one entry, and it is an error, which also rules out a success message after it.
        QCOMPARE(messages.entries.size(), 1);
        QVERIFY(messages.entries[0].isError);
        for (int n = 1; n <= 5; ++n)
            QCOMPARE(rowsOf(chart(w.get(), n)), before[n - 1]);

        // A failed check returns from the test before this line; the DROP at the start of the next
        // run then clears the account.
        TestDb::sql(params.database, QStringLiteral("DROP USER %1;").arg(account));
    }
};

// Creates the QApplication that widgets need. The moc include after it is required because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestSearchCharts)
#include "tst_search_charts.moc"
