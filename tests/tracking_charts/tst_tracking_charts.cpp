// The five summary charts against the real private MariaDB: what each counts for a range, which
// one follows the search text, the home province of chart 5, an empty range, and a chart whose
// statement fails in the middle of a run.

#include "platform/charts/ChartView.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "tests/support/TestDb.h"
#include "tests/tracking_charts/ChartTitles.h"
#include "tracking/ChartStatements.h"
#include "tracking/TrackingCharts.h"

#include <QApplication>
#include <QTest>
#include <memory>

using Rows = QList<QPair<QString, qint64>>;

namespace {
const QDate kJan1(2024, 1, 1);
const QDate kJan31(2024, 1, 31);

// District names as chart 4 labels them, shared by the expected rows of several tests.
const QString kMuang = QStringLiteral("อำเภอเมืองบ้านเรา");
const QString kNadee = QStringLiteral("อำเภอนาดี");
const QString kOther = QStringLiteral("อำเภอเมืองข้างเคียง");

// Keeps label and count in chart order, so a comparison also fails on a wrong order. Equal labels
// stay separate, which chart 4 needs for its two unnamed rows.
Rows rowsOf(const ChartView *view)
{
    Rows rows;
    for (const ChartRow &r : view->rows())
        rows << qMakePair(r.label, r.count);
    return rows;
}

// The five charts on five plain pages, as the tracking window gives them.
struct Charts {
    // Declared first and so destroyed last: the charts object goes before the window, which then
    // deletes the pages as its children.
    QWidget window;
    QList<QWidget *> pages;
    std::unique_ptr<TrackingCharts> charts;

    // Builds the five pages and hands them over in chart order. The window is given a size but is
    // not shown.
    explicit Charts(Connection *c)
    {
        for (int i = 0; i < 5; ++i)
            pages << new QWidget(&window);
        charts = std::make_unique<TrackingCharts>(c, pages);
        window.resize(900, 600);
    }
    // Charts count from 1 while the pages list counts from 0, so chart n sits on pages[n - 1].
    ChartView *view(int n) { return charts->chart(n); }
    Rows rows(int n) { return rowsOf(view(n)); }
};
} // namespace

class TestTrackingCharts : public QObject {
    Q_OBJECT

    TestDb::Params params;
    Connection conn;

    // Runs through TestDb and not through conn, so grants are changed from outside the session
    // under test.
    QString sql(const QString &s) { return TestDb::sql(params.database, s).trimmed(); }

private slots:
    void initTestCase()
    {
        // This program has a database name of its own, so it does not share tables with the window
        // test that loads the same fixture.
        params = TestDb::create(QStringLiteral("test_tracking_charts"),
                                {TestDb::sourceDir() + QStringLiteral("/tests/tracking_charts/fixture.sql")});
        TestDb::configure(conn, params);
        conn.open();
    }

    void chartsArePlacedBlankOnTheirPages()
    {
        Charts c(&conn);
        for (int n = 1; n <= 5; ++n) {
            // Looks the chart up by object name below its page, then checks that chart(n) hands
            // out that same object. That covers both the placing and the numbering.
            ChartView *v = c.pages[n - 1]->findChild<ChartView *>(QStringLiteral("DBChart%1").arg(n));
            QVERIFY(v);
            QCOMPARE(v, c.view(n));
            QVERIFY(v->isBlank());
            // No statement has run before process(), so no query may be active yet.
            QVERIFY(!c.charts->query(n).isActive());
        }
    }

    void fiveResultsOfOneRange_data()
    {
        QTest::addColumn<int>("chart");
        QTest::addColumn<Rows>("expected");
        QTest::newRow("type") << 1 << Rows{{QStringLiteral("ร้องเรียน/ร้องทุกข์"), 3}, {QStringLiteral("แจ้งเบาะแส"), 2},
                                           {QStringLiteral("ขอความช่วยเหลือ"), 1}, {QStringLiteral("ข้อเสนอแนะ/ข้อคิดเห็น"), 1}};
        // The counts run 2, 3, 1, 1, so the rows are not sorted by size; the expected order is
        // part of the check.
        QTest::newRow("problem") << 2 << Rows{{QStringLiteral("ถนน ไฟฟ้า ประปา สาธารณูปโภค"), 2},
                                              {QStringLiteral("สิ่งแวดล้อม มลพิษ เหตุรำคาญ"), 3},
                                              {QStringLiteral("ยาเสพติด"), 1},
                                              {QStringLiteral("การให้บริการของหน่วยงานรัฐ"), 1}};
        QTest::newRow("occupation") << 3 << Rows{{QStringLiteral("เกษตรกร"), 3}, {QStringLiteral("รับจ้างทั่วไป"), 1},
                                                 {QStringLiteral("ค้าขาย/ธุรกิจส่วนตัว"), 2},
                                                 {QStringLiteral("พนักงานรัฐวิสาหกิจ"), 1}};
        // Ordered by the first complaint of each district; the waiting complaint (no area) and
        // the district without a name get empty labels.
        QTest::newRow("area") << 4 << Rows{{kMuang, 2}, {kNadee, 2}, {kOther, 1}, {QString(), 1}, {QString(), 1}};
        QTest::newRow("intake, home province only")
            << 5 << Rows{{QStringLiteral("รับเรื่องและดำเนินการเอง"), 3},
                         {QStringLiteral("รับเรื่องและส่งต่อหน่วยงานที่เกี่ยวข้อง"), 1},
                         {QStringLiteral("รับเรื่องไว้เพื่อทราบและติดตามผล"), 1}};
    }
    void fiveResultsOfOneRange()
    {
        QFETCH(int, chart);
        QFETCH(Rows, expected);
        Charts c(&conn);
        // Each data row runs all five statements again on fresh charts and then looks at one of
        // them.
        c.charts->process(kJan1, kJan31, QString());
        QCOMPARE(c.rows(chart), expected);
        QVERIFY(!c.view(chart)->isBlank());
        // Values are bound, never pasted into the statement.
        QCOMPARE(c.charts->query(chart).sql(), ChartStatements::statement(chart));
        QVERIFY(!c.charts->query(chart).sql().contains(QStringLiteral("2024")));
        // Complaints of another province: in charts 1 to 4 (seven complaints), not in 5.
        qint64 total = 0;
        for (const auto &r : expected)
            total += r.second;
        // The expected counts are checked against each other: area gives 2 + 2 + 1 + 1 + 1 = 7,
        // intake gives 3 + 1 + 1 = 5. The difference is two complaints from outside the home
        // province.
        QCOMPARE(total, chart == 5 ? 5 : 7);
    }

    void onlyChartFourFollowsTheSearchText_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<Rows>("area");
        // Three of January's seven complaints match, one in each of three districts, and the one
        // without a district name keeps its empty label.
        QTest::newRow("title") << QStringLiteral("ถนน") << Rows{{kMuang, 1}, {kOther, 1}, {QString(), 1}};
        QTest::newRow("code") << QStringLiteral("TVN-01") << Rows{{kNadee, 1}};
        QTest::newRow("no match") << QStringLiteral("ไม่มีเรื่องนี้") << Rows{};
        // Holds both kinds of quote. The text must reach the server as plain data: the statement
        // succeeds, matches nothing and leaves an empty chart that is not blank.
        QTest::newRow("quote") << QStringLiteral("O'Neil\"") << Rows{};
        // The underscore acts as SQL's wildcard for one character: it stands for the second ฟ of
        // ไฟฟ้า, so both complaints are found. Escaping the typed text would change this result.
        QTest::newRow("wildcard") << QStringLiteral("ไฟ_้า") << Rows{{kNadee, 2}};
    }
    void onlyChartFourFollowsTheSearchText()
    {
        QFETCH(QString, search);
        QFETCH(Rows, area);
        // The plain set is the baseline: same range, no text. Charts 1, 2, 3 and 5 must equal it
        // whatever was searched.
        Charts plain(&conn), searched(&conn);
        plain.charts->process(kJan1, kJan31, QString());
        searched.charts->process(kJan1, kJan31, search);
        QCOMPARE(searched.rows(4), area);
        QVERIFY(!searched.view(4)->isBlank());
        for (int n : {1, 2, 3, 5})
            QCOMPARE(searched.rows(n), plain.rows(n));
    }

    void rangeEnds_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<qint64>("total");
        // From and to are the same day, and a complaint filed at its first moment counts, so the
        // start is inclusive. The totals are written as qint64 because a data value must have
        // exactly its column's type.
        QTest::newRow("one day, filed at midnight") << kJan1 << kJan1 << qint64(1);
        // The end day counts up to its last second; comparing with midnight of that day would lose
        // this complaint.
        QTest::newRow("last second of the month") << kJan31 << kJan31 << qint64(1);
        // January's seven plus two from the days added at either side.
        QTest::newRow("around the month") << QDate(2023, 12, 31) << QDate(2024, 2, 1) << qint64(9);
        // A reversed range is not an error: process() returns normally and the charts are empty.
        QTest::newRow("start after end") << kJan31 << kJan1 << qint64(0);
    }
    void rangeEnds()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(qint64, total);
        Charts c(&conn);
        c.charts->process(from, to, QString());
        qint64 sum = 0;
        // Chart 1 serves as the counter, because its rows add up to the number of complaints in
        // the range.
        for (const ChartRow &r : c.view(1)->rows())
            sum += r.count;
        QCOMPARE(sum, total);
    }

    void rangeWithoutComplaintsGivesFiveEmptyChartsWithTitles()
    {
        Charts c(&conn);
        // Filled with January first, so the second run has to replace old rows and not merely
        // leave new charts empty.
        c.charts->process(kJan1, kJan31, QString());
        c.charts->process(QDate(2030, 1, 1), QDate(2030, 12, 31), QString());
        for (int n = 1; n <= 5; ++n) {
            ChartView *v = c.view(n);
            // The window is not shown, so the chart gets its size by hand before its layout is
            // read.
            v->resize(1200, 700);
            QVERIFY(!v->isBlank());
            QVERIFY(v->rows().isEmpty());
            const ChartLayout &l = v->chartLayout();
            QVERIFY(l.items.isEmpty());
            QCOMPARE(l.titleTexts.value(0), expectedChartTitle(n));
            // Pages 1 to 3 carry an empty second title line.
            QCOMPARE(l.titleTexts.size(), n <= 3 ? 2 : 1);
            // The second title line exists on charts 1 to 3 alone, so the index is valid only
            // under this condition.
            if (n <= 3)
                QVERIFY(l.titleTexts[1].isEmpty());
        }
    }

    void invalidDateTouchesNoChart()
    {
        Charts c(&conn);
        c.charts->process(kJan1, kJan31, QString());
        const Rows before = c.rows(1);
        // A null date must be refused before the first chart is touched: afterwards chart 1 still
        // has its January rows and its query is still active.
        QVERIFY_THROWS_EXCEPTION(std::exception, c.charts->process(QDate(), kJan31, QString()));
        QCOMPARE(c.rows(1), before);
        QVERIFY(c.charts->query(1).isActive());
    }

    // A member allowed to read every column but occupation's: chart 3's statement fails on the
    // real server while the others run.
    void errorInChartThreeLeavesItBlankAndTheLaterChartsUnchanged()
    {
        const QString user = QStringLiteral("charts_limited");
        const QString host = TestDb::server().host;
        const QString account = QStringLiteral("'%1'@'%2'").arg(user, host);
        const QString db = params.database;
        // The columns are granted by name because two of them are revoked later, and a column
        // privilege can be taken back only if it was granted as one. The occupation columns are
        // included so that the first run succeeds.
        sql(QStringLiteral("DROP USER IF EXISTS %1; CREATE USER %1 IDENTIFIED BY 'limited-pw';"
                           "GRANT SELECT (id, date_key, complaint_status_id, complaint_status_name, type_org_id,"
                           " type_org_name, call_status_id, call_status_name, occupation, occupation_name, chw_code,"
                           " amp_code, a_numb_id, memo_name) ON `%2`.show_check_all TO %1;"
                           "GRANT SELECT ON `%2`.show_amp_101 TO %1;")
                .arg(account, db));
        Connection limited;
        TestDb::configure(limited, params);
        limited.setUsername(user);
        limited.setPassword(QStringLiteral("limited-pw"));
        limited.open();

        Charts c(&limited);
        c.charts->process(kJan1, kJan31, QString());
        // This run has full rights and supplies the rows that charts 4 and 5 must still show after
        // the failure.
        QList<Rows> before;
        for (int n = 1; n <= 5; ++n)
            before << c.rows(n);

        // The session stays open: MariaDB applies changed column privileges from the next
        // statement, unlike the database-wide grants. Here %1 is the database and %2 the account,
        // the reverse of the grant above.
        sql(QStringLiteral("REVOKE SELECT (occupation, occupation_name) ON `%1`.show_check_all FROM %2;").arg(db, account));
        bool threw = false;
        // Caught by hand, and not with QVERIFY_THROWS_EXCEPTION, because the text is examined too:
        // it must name occupation, which shows that chart 3's statement was the one refused.
        try {
            c.charts->process(kJan1, QDate(2024, 1, 10), QString());
        } catch (const DbError &e) {
            threw = true;
            QVERIFY2(e.text().contains(QStringLiteral("occupation"), Qt::CaseInsensitive), qPrintable(e.text()));
        }
        QVERIFY(threw);
        // Charts 1 and 2 show the new range, 3 is blank, 4 and 5 keep the previous run.
        QCOMPARE(c.rows(1), (Rows{{QStringLiteral("ร้องเรียน/ร้องทุกข์"), 2}, {QStringLiteral("แจ้งเบาะแส"), 1}}));
        // The list counts from 0, so before[1] belongs to chart 2.
        QVERIFY(c.rows(2) != before[1]);
        // Chart 3 held January's rows, so being blank means it was emptied although its new
        // statement failed. The run ends there, which is why charts 4 and 5 still match the first
        // run.
        QVERIFY(c.view(3)->isBlank());
        QVERIFY(!c.charts->query(3).isActive());
        QCOMPARE(c.rows(4), before[3]);
        QCOMPARE(c.rows(5), before[4]);
        QVERIFY(!c.view(4)->isBlank());
        // Not reached when a check above fails; the DROP USER IF EXISTS at the start covers that
        // case on the next run.
        sql(QStringLiteral("DROP USER %1;").arg(account));
    }
};

QTEST_MAIN(TestTrackingCharts)
#include "tst_tracking_charts.moc"
