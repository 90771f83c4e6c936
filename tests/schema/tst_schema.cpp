// The database as the windows see it: the intake flag and the handling record, the tracking
// flags and durations, the statements that leave out intake status 4, the stored character
// set, and the demo database that demo-data generates.

#include "complaint/ComplaintStatements.h"
#include "intake/IntakeStatements.h"
#include "processing/ProcessingStatements.h"
#include "registries/RegistryStatements.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Tis620.h"
#include "signin/SignInStatements.h"
#include "tracking/ChartStatements.h"
#include "tracking/TrackingStatements.h"
#include "tests/support/TestDb.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sodium.h>

#include <stdexcept>

namespace {

// Citizen number of the fixture account "officer". It is the a_user expected on complaint 2 and
// the "cid" bound for the processing lists, so changing it means changing fixture.sql as well.
const QString Officer = QStringLiteral("1100000000002");

// The statement's rows, one line per row; with fields > 0 only the first `fields` columns.
// Columns are joined by ':' and rows by ','.
QString rows(const QString &db, const QString &sql, int fields = 0)
{
    // Empty lines are dropped, so a statement without rows gives "". That is how the tests below
    // express "no rows".
    QStringList out;
    for (const QString &line : TestDb::sql(db, sql).split('\n', Qt::SkipEmptyParts)) {
        // Empty columns are kept here, unlike empty lines above, so a blank value does not shift
        // the columns after it.
        QStringList cols = line.split('\t');
        if (fields > 0)
            cols = cols.mid(0, fields);
        out << cols.join(':');
    }
    return out.join(',');
}

// The same for a window's own statement, run as the window runs it (bound parameters, the desk
// account's rights).
QString queryRows(const QString &db, const QString &sql, const QVariantHash &params, int fields)
{
    // Each call opens its own connection with the desk account, so a statement that this account
    // may not run fails here even if the account behind TestDb::sql could run it.
    Connection connection;
    TestDb::configure(connection, TestDb::desk(db));
    connection.open();
    Query q(&connection);
    q.setSql(sql);
    // The hash has no fixed order. That does no harm, because parameters are set by name and all
    // of them before open().
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
    q.open();
    QStringList out;
    for (int r = 0; r < q.recordCount(); ++r) {
        QStringList cols;
        // 0 means all columns, as in rows(). A positive count is not clipped to the column count
        // as mid() does there, so it must not exceed what the statement returns.
        for (int c = 0; c < (fields > 0 ? fields : q.fieldCount()); ++c) {
            const QVariant v = q.value(r, c);
            // NULL is spelled out so that it differs from an empty string and reads the same as in
            // the results of rows().
            cols << (v.isNull() ? QStringLiteral("NULL") : v.toString());
        }
        out << cols.join(':');
    }
    return out.join(',');
}

// For statements that yield a single value: trimming removes the line end. A statement without
// rows gives "".
QString value(const QString &db, const QString &sql) { return TestDb::sql(db, sql).trimmed(); }

// Runs the generator from the build folder and returns its standard output as raw bytes,
// undecoded, so that callers can compare runs byte for byte and check the encoding themselves.
QByteArray demoData(const QStringList &args)
{
    QProcess p;
    p.start(TestDb::buildDir() + QStringLiteral("/demo-data"), args);
    // waitForFinished() comes first because exit status and code mean something only after the
    // process has ended. It also returns false if the program could not start or runs longer than
    // 120 seconds. Every failure becomes an exception carrying what the program wrote to its error
    // output.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("demo-data failed: " + p.readAllStandardError().toStdString());
    return p.readAllStandardOutput();
}

} // namespace

// Qt Test runs the slots in the order declared and calls a test once for each row of its _data
// slot. initTestCase() builds four databases that the tests then share: a hand-written fixture
// with known ids, two that start without data and are filled by the tests, and one loaded from
// generated demo data. A test that writes must therefore leave its database in a state the later
// ones can use.
class TestSchema : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void receivingSetsTheIntakeFlag();
    void secondHandlingRecordIsRefused();
    void dateKeyIsTheFilingDate_data();
    void dateKeyIsTheFilingDate();
    void trackingFlagsAndDurations_data();
    void trackingFlagsAndDurations();
    void officerNames();
    void windowStatements_data();
    void windowStatements();
    void textIsStoredAsTis620();
    void demoDataIsReproducible();
    void demoAccountsSignIn();
    void demoDatabase_data();
    void demoDatabase();

private:
    // Expected ids in the tests are literal, so its content has to stay constant. The only write
    // tried on it is the INSERT that must be refused.
    QString fixtureDb = QStringLiteral("schema_fixture");
    QString demoDb = QStringLiteral("schema_demo");
    // Shared by two tests. The intake test leaves complaint 1, filed 2025-05-01, and its record
    // behind; the date test uses id 100 and removes it again.
    QString flowDb = QStringLiteral("schema_flow");
    QString durationsDb = QStringLiteral("schema_durations");
    // Source of the complaint ids in durationsDb. It is raised before use, so the data rows get 1,
    // 2, 3 and so on, and nothing has to be deleted between them.
    int durationCase = 0;
    // Holds the generated demo.sql; the folder is removed together with the test object.
    QTemporaryDir tmp;
};

// If a check fails here, Qt Test runs none of the test functions, so they can rely on all four
// databases being present.
void TestSchema::initTestCase()
{
    QVERIFY(tmp.isValid());
    TestDb::create(fixtureDb, {QFINDTESTDATA("fixture.sql")});
    TestDb::create(flowDb);
    TestDb::create(durationsDb);

    QFile f(tmp.filePath(QStringLiteral("demo.sql")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The arguments are fixed because demoDatabase_data() depends on them: it expects 400
    // complaints and measures dates against 2025-06-30.
    f.write(demoData({"--complaints", "400", "--seed", "7", "--today", "2025-06-30"}));
    // Closing flushes the buffered script to disk; without it TestDb::create() could load a
    // truncated file.
    f.close();
    TestDb::create(demoDb, {f.fileName()});
}

void TestSchema::receivingSetsTheIntakeFlag()
{
    const QString &db = flowDb;
    TestDb::sql(db, "INSERT INTO data_inc (id, memo_name, DATE_TIME_UPPART) VALUES (1, 'x', '2025-05-01 10:00:00')");
    // Without a handling record the view still shows the complaint: a_status is 0 and the columns
    // taken from the record are NULL.
    QCOMPARE(rows(db, "SELECT a_status, d_id, end_status, chkdate FROM show_data_inc WHERE id = 1"), "0:NULL:NULL:NULL");
    QCOMPARE(rows(db, "SELECT id FROM show_data_inc WHERE a_status = 0"), "1");

    // What intake writes: the number, the stamp and the officer; never end_status.
    TestDb::sql(db, "INSERT INTO data_level_detail (id, chkdate, chktime, chk_admin) VALUES (1, '2025-05-02', '09:00:00', '1')");
    // The INSERT named neither a_status nor end_status, so both 1s come from the schema. The
    // second 1 is d_id, which shows that the record is now joined.
    QCOMPARE(rows(db, "SELECT a_status, d_id, end_status, chkdate FROM show_data_inc WHERE id = 1"), "1:1:1:2025-05-02");
    QCOMPARE(rows(db, "SELECT id FROM show_data_inc WHERE a_status = 0"), "");

    // The flag follows the record whoever writes: a record that goes, a complaint filed after
    // its record, a hand-written flag.
    TestDb::sql(db, "DELETE FROM data_level_detail WHERE id = 1");
    QCOMPARE(value(db, "SELECT a_status FROM show_data_inc WHERE id = 1"), "0");
    // Complaint 1 gets a record again, while record 2 is stored before complaint 2 exists. The
    // schema has to accept that order.
    TestDb::sql(db, "INSERT INTO data_level_detail (id) VALUES (1), (2)");
    TestDb::sql(db, "INSERT INTO data_inc (id, DATE_TIME_UPPART) VALUES (2, '2025-05-03 10:00:00')");
    // Complaint 1 has a record, so this 0 must not last. The next check expects 1 for both
    // complaints, including complaint 2, whose INSERT gave no flag.
    TestDb::sql(db, "UPDATE data_inc SET a_status = 0 WHERE id = 1");
    QCOMPARE(rows(db, "SELECT id, a_status FROM show_data_inc ORDER BY id"), "1:1,2:1");
    TestDb::sql(db, "DELETE FROM data_level_detail WHERE id = 2; DELETE FROM data_inc WHERE id = 2");

    // The form reads a_status as a 64-bit integer.
    QCOMPARE(rows(db, "SELECT TABLE_NAME, DATA_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                      "AND TABLE_NAME LIKE 'show%' AND COLUMN_NAME IN ('a_status', 'a_chk') ORDER BY TABLE_NAME, COLUMN_NAME"),
             "show_check_all:bigint,show_check_all:bigint,show_data_inc:bigint");
}

void TestSchema::secondHandlingRecordIsRefused()
{
    // Stays empty if the INSERT goes through, so the check for "Duplicate entry" also fails when
    // nothing was thrown.
    QString error;
    try {
        TestDb::sql(fixtureDb, "INSERT INTO data_level_detail (id, a_user) VALUES (2, '1100000000003')");
    } catch (const std::runtime_error &e) {
        error = QString::fromUtf8(e.what());
    }
    QVERIFY2(error.contains("Duplicate entry"), qPrintable(error));
    // The refused INSERT named another officer; the stored record must still carry the first one.
    QCOMPARE(value(fixtureDb, "SELECT a_user FROM data_level_detail WHERE id = 2"), Officer);
    // A second record would show the complaint twice in the view, since the record is joined to
    // it.
    QCOMPARE(value(fixtureDb, "SELECT COUNT(*) FROM show_data_inc WHERE id = 2"), "1");
}

void TestSchema::dateKeyIsTheFilingDate_data()
{
    QTest::addColumn<QString>("filed");
    QTest::addColumn<QString>("dateKey");
    QTest::newRow("morning") << "2025-01-05 08:07:09" << "2025-01-05";
    // The two ends of a day are the risky cases: 23:59:59 must not round up to the next date, and
    // 00:00:00 belongs to the day it begins.
    QTest::newRow("last second of a leap day") << "2024-02-29 23:59:59" << "2024-02-29";
    QTest::newRow("midnight") << "2025-12-31 00:00:00" << "2025-12-31";
}

void TestSchema::dateKeyIsTheFilingDate()
{
    QFETCH(QString, filed);
    QFETCH(QString, dateKey);
    const QString &db = flowDb;
    // Id 100 keeps clear of complaint 1, which the intake test left here. The filing dates also
    // differ from that complaint's, so the range count below can be exactly 1.
    TestDb::sql(db, "INSERT INTO data_inc (id, DATE_TIME_UPPART) VALUES (100, '" + filed + "')");
    QCOMPARE(value(db, "SELECT date_key FROM show_data_inc WHERE id = 100"), dateKey);
    // A text range of two such dates is a date range, both ends included.
    QCOMPARE(value(db, "SELECT COUNT(*) FROM show_check_all WHERE date_key BETWEEN '" + dateKey + "' AND '" + dateKey + "'"), "1");
    // The next data row inserts id 100 again, so it has to be gone by then.
    TestDb::sql(db, "DELETE FROM data_inc WHERE id = 100");
}

void TestSchema::trackingFlagsAndDurations_data()
{
    QTest::addColumn<QString>("filed");
    // The list may be shorter than five; the test fills the rest with NULL. An empty list means
    // that no handling record is written at all.
    QTest::addColumn<QStringList>("dates"); // chkdate, a_date, b_date, c_date, d_date; "" = not set
    QTest::addColumn<QString>("expected");  // a_chk..d_chk, chk_a..chk_d

    QTest::newRow("waiting") << "2025-01-10 08:00:00" << QStringList{} << "0:0:0:0:NULL:NULL:NULL:NULL";
    // chk_a runs from filing to receipt and is 0 here, not NULL: received on the day of filing
    // differs from not received.
    QTest::newRow("received the same day") << "2025-01-10 23:30:00" << QStringList{"2025-01-10"}
                                           << "0:0:0:0:0:NULL:NULL:NULL";
    // Calendar days count, not hours: filed at 23:30 and received on the next date gives 1,
    // however few hours lie between.
    QTest::newRow("received the next morning counts a day") << "2025-01-10 23:30:00" << QStringList{"2025-01-11"}
                                                            << "0:0:0:0:1:NULL:NULL:NULL";
    // chk_a is 10 to 12 January, 2 days; chk_b runs from receipt to step 1, 12 to 15 January, 3
    // days.
    QTest::newRow("step 1 only") << "2025-01-10 09:00:00" << QStringList{"2025-01-12", "2025-01-15"}
                                 << "1:0:0:0:2:3:NULL:NULL";
    // Steps 2 and 3 set their flags but add no duration. chk_c and chk_d both end at step 4 and
    // stay NULL until it is dated.
    QTest::newRow("steps 1 to 3") << "2025-01-10 09:00:00"
                                  << QStringList{"2025-01-12", "2025-01-15", "2025-01-16", "2025-01-20"}
                                  << "1:1:1:0:2:3:NULL:NULL";
    // chk_a is 30 December to 2 January, 3; chk_b 2 to 3 January, 1; chk_c step 1 to step 4, 3
    // January to 1 February, 29; chk_d filing to step 4, 30 December to 1 February, 33.
    QTest::newRow("all four over a month end")
        << "2024-12-30 16:00:00" << QStringList{"2025-01-02", "2025-01-03", "2025-01-06", "2025-01-10", "2025-02-01"}
        << "1:1:1:1:3:1:29:33";
    // Without step 1 both chk_b and chk_c are NULL, as each needs its date. chk_d needs only
    // filing and step 4: 10 to 31 January, 21 days.
    QTest::newRow("step 4 without step 1") << "2025-01-10 09:00:00"
                                           << QStringList{"2025-01-10", "", "", "", "2025-01-31"}
                                           << "0:0:0:1:0:NULL:NULL:21";
}

void TestSchema::trackingFlagsAndDurations()
{
    QFETCH(QString, filed);
    QFETCH(QStringList, dates);
    QFETCH(QString, expected);
    const QString &db = durationsDb;
    const QString id = QString::number(++durationCase);
    TestDb::sql(db, "INSERT INTO data_inc (id, DATE_TIME_UPPART) VALUES (" + id + ", '" + filed + "')");
    // With no dates the INSERT is left out, so "waiting" tests a complaint without a record rather
    // than a record full of NULLs.
    if (!dates.isEmpty()) {
        QStringList v;
        // Always builds five values to match the column list: a single date gives
        // '2025-01-10',NULL,NULL,NULL,NULL.
        for (int i = 0; i < 5; ++i)
            v << (i < dates.size() && !dates[i].isEmpty() ? "'" + dates[i] + "'" : QStringLiteral("NULL"));
        TestDb::sql(db, "INSERT INTO data_level_detail (id, chkdate, a_date, b_date, c_date, d_date) VALUES (" + id + ", "
                            + v.join(',') + ")");
    }
    QCOMPARE(rows(db, "SELECT a_chk, b_chk, c_chk, d_chk, chk_a, chk_b, chk_c, chk_d FROM show_check_all WHERE id = " + id),
             expected);
}

void TestSchema::officerNames()
{
    // Complaint 1 has no handling record, so both names are NULL but the row must stay. Complaints
    // 2 and 6 share admin1 and differ in admin2, which shows that the two names are looked up
    // separately.
    QCOMPARE(rows(fixtureDb, "SELECT id, admin1, admin2 FROM show_data_inc WHERE id IN (1, 2, 6) ORDER BY id"),
             QStringLiteral("1:NULL:NULL,"
                            "2:นางสาวรับเรื่อง ทดสอบ:นายดำเนินการ ทดสอบ,"
                            "6:นางสาวรับเรื่อง ทดสอบ:นายผู้อื่น ทดสอบ"));
    QCOMPARE(rows(fixtureDb, "SELECT id, admin1, admin2 FROM show_check_all WHERE id = 2"),
             QStringLiteral("2:นางสาวรับเรื่อง ทดสอบ:นายดำเนินการ ทดสอบ"));
}

void TestSchema::windowStatements_data()
{
    QTest::addColumn<QString>("sql");
    // Number of leading columns to compare, 0 for all. Most rows use 1, so the expected text is
    // the list of ids, and their order counts too.
    QTest::addColumn<int>("fields");
    QTest::addColumn<QString>("expected"); // "*": any rows
    QTest::addColumn<QVariantHash>("params");

    using namespace IntakeStatements;
    QTest::newRow("intake: waiting list") << waitingList() << 1 << "1" << QVariantHash();
    // The 1 here is a count, while in the row above it is the id of the only waiting complaint.
    QTest::newRow("intake: waiting list, counted") << countOf(waitingList()) << 1 << "1" << QVariantHash();
    // With the second argument false the statement takes no pattern, so nothing is bound.
    QTest::newRow("intake: waiting, not narrowed") << searchList(false, false) << 1 << "1" << QVariantHash();
    QTest::newRow("intake: all, searched")
        << searchList(true, true) << 1 << "2,6" << QVariantHash{{"pattern", searchPattern("ถนน")}};
    QTest::newRow("intake: all, by a citizen number") << searchList(true, true) << 1 << "2"
                                                      << QVariantHash{{"pattern", searchPattern("3100000000002")}};
    // The pattern is also matched against the date as text. The first argument is false here, so
    // only the waiting complaint 1 is found.
    QTest::newRow("intake: searched by month")
        << searchList(false, true) << 1 << "1" << QVariantHash{{"pattern", searchPattern("2025-03")}};
    // The right is expressed by rows: one comes back for a member who may receive, none for a
    // member who may not.
    QTest::newRow("intake: receiving right") << receivingRight() << 1 << "1" << QVariantHash{{"cid", "1100000000001"}};
    QTest::newRow("intake: no receiving right") << receivingRight() << 1 << "" << QVariantHash{{"cid", Officer}};
    QTest::newRow("intake: handling record") << handlingRecord() << 1 << "2" << QVariantHash{{"id", 2}};
    QTest::newRow("intake: no handling record yet") << handlingRecord() << 1 << "" << QVariantHash{{"id", 1}};
    QTest::newRow("intake: statuses") << statusList() << 1 << "*" << QVariantHash();
    QTest::newRow("processing: end statuses") << ProcessingStatements::endStatusList() << 1 << "*" << QVariantHash();

    using namespace ComplaintStatements;
    QTest::newRow("officers") << officerList() << 1 << "2,3" << QVariantHash();
    // These lists have no label of their own, so the SQL text goes into the row name to tell them
    // apart in the test output.
    for (const QString &list : {typeList(), problemList(), actionList()})
        QTest::addRow("list: %s", qPrintable(list)) << list << 1 << "*" << QVariantHash();
    // The columns are province, district and sub-district code, then the name. 00 marks the levels
    // below the entry, so 99:00:00 is a province and 99:01:00 one of its districts.
    QTest::newRow("province list") << provinceList() << 4 << "10:00:00:กรุงเทพมหานคร,99:00:00:เวลโมรา" << QVariantHash();
    QTest::newRow("district list") << districtList() << 4 << "99:01:00:เมืองเวลโมรา,99:02:00:ท่าวารี"
                                   << QVariantHash{{"chw_id", "99"}};
    QTest::newRow("sub-district list") << subDistrictList() << 3 << "*" << QVariantHash{{"chw_id", "99"}, {"amp_id", "01"}};
    // The statement returns one row for each right of the role, five here, and repeats the member
    // in each. The first two columns are therefore the same five times.
    QTest::newRow("sign-in: rows of the role")
        << SignInStatements::members() << 2 << QStringList(5, "2:" + Officer).join(',') << QVariantHash{{"username", "officer"}};

    // Open, not status 4, the officer's own: a received complaint without an intake status is
    // listed, a closed one and one of status 4 are not.
    const QVariantHash officer{{"cid", Officer}};
    QTest::newRow("processing: pending") << ProcessingStatements::pendingList() << 1 << "2,5,7" << officer;
    QTest::newRow("processing: pending, not narrowed")
        << ProcessingStatements::searchList(false, true) << 1 << "2,5,7" << officer;
    // Complaints 3 and 4 appear only in this list, which is not limited to pending work. Complaint
    // 6 stays out of all three because another officer handles it.
    QTest::newRow("processing: all of the officer's")
        << ProcessingStatements::searchList(true, true) << 1 << "2,3,4,5,7"
        << QVariantHash{{"cid", Officer}, {"pattern", ProcessingStatements::searchPattern("")}};

    QTest::newRow("registry: organisations") << RegistryStatements::organisations() << 1 << "1,2" << QVariantHash();
    QTest::newRow("registry: work groups") << RegistryStatements::workGroups() << 1 << "2"
                                           << QVariantHash{{"org_id", 2}};
    QTest::newRow("registry: work groups by name") << RegistryStatements::workGroupsByOrganisationName() << 1 << "1"
                                                   << QVariantHash{{"org_full_name", "สำนักงานจังหวัดเวลโมรา"}};
    // An unset value stands for no organisation chosen; the list must then be empty rather than
    // show every group.
    QTest::newRow("registry: no name, no work groups") << RegistryStatements::workGroupsByOrganisationName() << 1 << ""
                                                       << QVariantHash{{"org_full_name", QVariant()}};
    QTest::newRow("registry: members") << RegistryStatements::members() << 1 << "1,2,3" << QVariantHash();
    QTest::newRow("registry: members searched")
        << RegistryStatements::memberSearch() << 1 << "2"
        << QVariantHash{{"pattern", RegistryStatements::memberSearchPattern("ดำเนินการ")}};
    QTest::newRow("registry: positions") << RegistryStatements::positions() << 1 << "*" << QVariantHash();
    QTest::newRow("registry: rights levels in use") << RegistryStatements::rightsLevels() << 1 << "1,2,3" << QVariantHash();

    // One range for tracking and charts, so their figures can be checked against each other:
    // tracking lists five complaints, and the counts of charts 1 and 4 each add up to five.
    const QDate from(2025, 3, 1), to(2025, 3, 31);
    const QVariantHash march{{"date1", Tracking::dateKey(from)}, {"date2", Tracking::dateKey(to)}};
    QVariantHash marchSearched = march;
    // Same range plus a pattern, which narrows 1,2,4,5,6 to 2,6.
    marchSearched.insert("pattern", Tracking::likePattern("ถนน"));
    QTest::newRow("tracking: process") << Tracking::processSql() << 1 << "1,2,4,5,6" << march;
    QTest::newRow("tracking: search") << Tracking::searchSql() << 1 << "2,6" << marchSearched;

    const QVariantHash chartRange{{"date1", ChartStatements::dateText(from)}, {"date2", ChartStatements::dateText(to)}};
    QVariantHash chartSearched = chartRange;
    chartSearched.insert("pattern", ChartStatements::searchPattern(""));
    QTest::newRow("chart 1: type") << ChartStatements::statement(1) << 0
                                   << "1:ร้องเรียน/ร้องทุกข์:3,2:แจ้งเบาะแส:1,3:ขอความช่วยเหลือ:1" << chartRange;
    // A complaint without an area is counted under NULL instead of being dropped: 1 + 1 + 2 + 1 is
    // again 5.
    QTest::newRow("chart 4: area") << ChartStatements::statement(4) << 0 << "NULL:1,เมืองเวลโมรา:1,ท่าวารี:2,พระนคร:1"
                                   << chartSearched;
    // Counts only complaints of the home province, hence 3 instead of 5. Status 0 has no name in
    // the code list and still gets its row.
    QTest::newRow("chart 5: intake status, home province")
        << ChartStatements::statement(5) << 0 << "0:NULL:1,1:รับเรื่องและดำเนินการเอง:2" << chartRange;
}

void TestSchema::windowStatements()
{
    QFETCH(QString, sql);
    QFETCH(int, fields);
    QFETCH(QString, expected);
    QFETCH(QVariantHash, params);
    const QString got = queryRows(fixtureDb, sql, params, fields);
    // "*" asks only that the statement runs and finds something; an expected "" passes only if no
    // row comes back.
    if (expected == "*")
        QVERIFY(!got.isEmpty());
    else
        QCOMPARE(got, expected);
}

void TestSchema::textIsStoredAsTis620()
{
    // "ไทย" is E4 B7 C2 in TIS-620 (E0B984 E0B897 E0B8A2 in UTF-8); "ชาย" of the code rows AA D2 C2.
    QCOMPARE(value(fixtureDb, "SELECT HEX(memo_name) FROM data_inc WHERE id = 1"), "E4B7C2");
    // HEX is worked out by the server from the stored bytes, so the character set of the
    // connection cannot hide a wrong encoding.
    QCOMPARE(value(fixtureDb, "SELECT HEX(sex_name) FROM sex_list WHERE sex_id = 1"), "AAD2C2");
    QCOMPARE(rows(fixtureDb, "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                             "AND TABLE_TYPE = 'BASE TABLE' AND TABLE_COLLATION NOT LIKE 'tis620%'"),
             "");
    // The table check above covers only the default for new columns; a column can have its own
    // character set. NULL marks columns without text, and the subquery keeps out the columns of
    // views.
    QCOMPARE(rows(fixtureDb, "SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                             "AND CHARACTER_SET_NAME IS NOT NULL AND CHARACTER_SET_NAME <> 'tis620' "
                             "AND TABLE_NAME IN (SELECT TABLE_NAME FROM information_schema.TABLES "
                             "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_TYPE = 'BASE TABLE')"),
             "0");
}

void TestSchema::demoDataIsReproducible()
{
    const QStringList args{"--complaints", "150", "--seed", "3", "--today", "2025-01-15"};
    const QByteArray a = demoData(args);
    QCOMPARE(demoData(args), a);
    // Only the seed differs from the first run, so this shows that the seed really reaches the
    // data.
    QVERIFY(demoData({"--complaints", "150", "--seed", "4", "--today", "2025-01-15"}) != a);
    const QString text = QString::fromUtf8(a);
    // Invalid bytes decode to a replacement character, so encoding the text again would not give
    // back the same bytes.
    QCOMPARE(text.toUtf8(), a); // valid UTF-8
    // Position of the first character that TIS-620 cannot hold, negative if there is none. The
    // message below shows up to 60 characters starting 30 before it, or at the start of the text.
    const qsizetype bad = Tis620::firstUnencodable(text);
    QVERIFY2(bad < 0, qPrintable(text.mid(qMax<qsizetype>(0, bad - 30), 60)));
}

void TestSchema::demoAccountsSignIn()
{
    // libsodium has to be initialised before its other functions are used; it returns -1 on
    // failure and 1 if that was already done.
    QVERIFY(sodium_init() >= 0);
    QStringList roles;
    // mid(1) drops the first line, which is the heading of the account table.
    const QStringList lines = QString::fromUtf8(demoData({"--accounts"})).split('\n', Qt::SkipEmptyParts).mid(1);
    QVERIFY(lines.size() >= 4);
    for (const QString &line : lines) {
        // Runs of blanks count as one separator, so aligned columns split into user name, password
        // and role.
        const QStringList f = line.split(' ', Qt::SkipEmptyParts);
        const QStringList row = TestDb::sql(demoDb, "SELECT password, user_chk, mm_id, user_status FROM user_regist "
                                                    "WHERE username = '" + f[0] + "'")
                                    .trimmed()
                                    .split('\t');
        // An unknown user name gives a single empty field, so this check also guards the indexes
        // used below.
        QCOMPARE(row.size(), 4);
        const QByteArray hash = row[0].toUtf8();
        QVERIFY2(hash.startsWith("$argon2id$"), hash.constData());
        // One character more than the right password must be enough for a refusal.
        const QByteArray good = f[1].toUtf8(), bad = good + "x";
        QVERIFY2(crypto_pwhash_str_verify(hash.constData(), good.constData(), good.size()) == 0, qPrintable(f[0]));
        QVERIFY(crypto_pwhash_str_verify(hash.constData(), bad.constData(), bad.size()) != 0);
        QCOMPARE(row[1], f[2]);
        // Only active accounts count. Role and mm_id are joined into one key, so "admin" with 1
        // becomes "admin1", the form looked for after the loop.
        if (row[3] == "Y")
            roles << row[1] + row[2];
    }
    for (const char *need : {"admin1", "staff2", "staff3", "user3"})
        QVERIFY2(roles.contains(need), need);
}

void TestSchema::demoDatabase_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");

    QTest::newRow("complaints") << "SELECT COUNT(*) FROM show_data_inc" << "400";
    // Each comparison yields 1 if the state occurs at least once. CONCAT_WS skips NULL, so a sum
    // over nothing shortens the text and still fails the comparison.
    QTest::newRow("every state: waiting, received, in steps, closed 2 and 3, status 4")
        << "SELECT CONCAT_WS(',', SUM(a_status = 0) > 0, SUM(a_status = 1 AND a_chk = 0 AND end_status = 1) > 0, "
           "SUM(a_chk = 1 AND d_chk = 0) > 0, SUM(end_status = 2) > 0, SUM(end_status = 3) > 0, "
           "SUM(complaint_status_id = 4) > 0) FROM show_check_all"
        << "1,1,1,1,1,1";
    QTest::newRow("filed within two years before the reference day")
        << "SELECT MIN(date_key) >= '2023-06-30' AND MAX(date_key) < '2025-06-30' FROM data_inc" << "1";
    // Counts records that break a rule. Comparisons with NULL are not true, so missing steps need
    // the IS NULL tests of their own. COALESCE picks the latest step reached. The last condition
    // ties closing to step 4: end_status 2 without d_date gives 1 <> 0 and is counted.
    QTest::newRow("steps in order, none missing, none after the reference day")
        << "SELECT COUNT(*) FROM data_level_detail d JOIN data_inc i USING (id) WHERE chkdate < DATE(i.DATE_TIME_UPPART) "
           "OR a_date < chkdate OR b_date < a_date OR c_date < b_date OR d_date < c_date "
           "OR (b_date IS NOT NULL AND a_date IS NULL) OR (c_date IS NOT NULL AND b_date IS NULL) "
           "OR (d_date IS NOT NULL AND c_date IS NULL) OR COALESCE(d_date, c_date, b_date, a_date, chkdate) > '2025-06-30' "
           "OR (end_status <> 1) <> (d_date IS NOT NULL)"
        << "0";
    // The LEFT JOIN keeps records whose officer is not registered; they show up as mm_id NULL and
    // are counted as well.
    QTest::newRow("assigned to members who may process")
        << "SELECT COUNT(*) FROM data_level_detail d LEFT JOIN user_regist u ON u.user_cid = d.a_user "
           "WHERE u.mm_id IS NULL OR u.mm_id NOT IN (1, 3)"
        << "0";
    QTest::newRow("the demo officer and the admin hold open, closed and intake-status-4 complaints")
        << "SELECT GROUP_CONCAT(u.username ORDER BY u.username) FROM user_regist u WHERE"
           " EXISTS (SELECT 1 FROM show_data_inc s WHERE s.a_user = u.user_cid AND s.end_status = 1"
           "         AND s.complaint_status_id <> 4)"
           " AND EXISTS (SELECT 1 FROM show_data_inc s WHERE s.a_user = u.user_cid AND s.end_status IN (2, 3))"
           " AND EXISTS (SELECT 1 FROM show_data_inc s WHERE s.a_user = u.user_cid AND s.complaint_status_id = 4)"
           " AND u.username IN ('admin', 'officer1')"
        << "admin,officer1";
    QTest::newRow("received by intake officers")
        << "SELECT COUNT(*) FROM data_level_detail d LEFT JOIN user_regist u ON u.user_cid = d.chk_admin "
           "WHERE u.mm_id IS NULL OR u.mm_id NOT IN (1, 2)"
        << "0";
    // Officer and end-status names are required only once a complaint is received, since a waiting
    // one has none.
    QTest::newRow("code names known") << "SELECT COUNT(*) FROM show_check_all WHERE type_org_name IS NULL "
                                         "OR call_status_name IS NULL OR occupation_name IS NULL OR sex_name IS NULL "
                                         "OR (a_status = 1 AND (admin1 IS NULL OR admin2 IS NULL OR end_status_name IS NULL))"
                                      << "0";
    QTest::newRow("home province in the province list")
        << "SELECT name FROM show_address WHERE amppart='00' AND tmbpart='00' AND chwpart='99'" << "เวลโมรา";
    // The SUM counts districts that have no sub-district and must be 0.
    QTest::newRow("home districts, each with sub-districts")
        << "SELECT COUNT(*) >= 3 AND SUM(NOT EXISTS (SELECT 1 FROM thaiaddress b WHERE b.chwpart = a.chwpart "
           "AND b.amppart = a.amppart AND b.tmbpart <> '00')) = 0 FROM thaiaddress a "
           "WHERE a.chwpart = '99' AND a.amppart <> '00' AND a.tmbpart = '00'"
        << "1";
    QTest::newRow("other provinces") << "SELECT COUNT(*) > 1 FROM show_address WHERE amppart = '00' AND chwpart <> '99'" << "1";
    QTest::newRow("incident areas are in the register")
        << "SELECT COUNT(*) FROM data_level_detail d LEFT JOIN thaiaddress a ON a.chwpart = d.chw_code "
           "AND a.amppart = d.amp_code AND a.tmbpart = d.tmb_code WHERE a.name IS NULL"
        << "0";
    // The district key is the province and district codes run together: 99 and 01 give 9901.
    QTest::newRow("district names for tracking")
        << "SELECT COUNT(*) FROM show_check_all s LEFT JOIN show_amp_101 s1 ON s1.c_amp=concat(chw_code,amp_code) "
           "WHERE s.a_status = 1 AND s1.name IS NULL"
        << "0";
    // The doubled backslash leaves \n for the server, which reads it as a line break in the
    // string.
    QTest::newRow("codes unique, texts multi-line")
        << "SELECT COUNT(DISTINCT a_numb_id) = COUNT(*) AND SUM(memo_list_user LIKE '%\\n%') = COUNT(*) "
           "AND MAX(CHAR_LENGTH(a_numb_id)) <= 17 FROM data_inc"
        << "1";
    QTest::newRow("work groups belong to organisations")
        << "SELECT COUNT(*) FROM organize_sub_list s LEFT JOIN organize_list o USING (org_id) WHERE o.org_id IS NULL" << "0";
}

void TestSchema::demoDatabase()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QCOMPARE(value(demoDb, sql), expected);
}

// No windows are needed here, so the test runs without a GUI application or a display.
QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
