// A centre's database as the program we replace left it (tests/upgrade/legacy_*.sql), upgraded in
// place: the windows' statements and the old program's own give the same rows before and after,
// what an old desk writes afterwards is read and recorded, and the real windows work on its data
// (sign-in with a plain-text password, intake, processing, tracking with its charts and export).

#include "complaint/ComplaintStatements.h"
#include "data/SignedInUser.h"
#include "intake/ComeInU.h"
#include "intake/IntakeStatements.h"
#include "platform/charts/ChartView.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/LookupCombo.h"
#include "platform/widgets/NullableDateEdit.h"
#include "processing/ProcessingStatements.h"
#include "processing/StaffU.h"
#include "registries/RegistryStatements.h"
#include "signin/LoginU.h"
#include "signin/SignInStatements.h"
#include "tests/support/ComplaintList.h"
#include "tests/support/SettingsFileSetup.h"
#include "tests/support/TestDb.h"
#include "tests/support/WindowTest.h"
#include "tracking/ChartStatements.h"
#include "tracking/SearchU.h"
#include "tracking/TrackingStatements.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
const QString kDb = QStringLiteral("upgrade_legacy");
const QString kChief = QStringLiteral("3900000000001");
const QString kDesk = QStringLiteral("3900000000002");
const QString kOfficer = QStringLiteral("3900000000003");

using ComplaintList::clickComplaint;
using ComplaintList::listed;
using WindowTest::child;
using WindowTest::click;
using WindowTest::pick;

struct LegacyCase {
    QString name;
    QString sql;
    QVariantHash params;
};

// What the windows send (their *Statements) and, word for word, the old program's statements
// that differ from ours (sign-in compares the password in SQL; the lists as first written).
QList<LegacyCase> statements()
{
    using namespace IntakeStatements;
    const QVariantHash officer{{"cid", kOfficer}};
    const QDate from(2019, 1, 1), to(2023, 12, 31);
    const QVariantHash range{{"date1", Tracking::dateKey(from)}, {"date2", Tracking::dateKey(to)}};
    QVariantHash searched = range;
    searched.insert("pattern", Tracking::likePattern("ไฟฟ้า"));
    const QVariantHash chartRange{{"date1", ChartStatements::dateText(from)}, {"date2", ChartStatements::dateText(to)}};
    QVariantHash chartSearched = chartRange;
    chartSearched.insert("pattern", ChartStatements::searchPattern(""));
    return {
        {"intake: waiting list", waitingList(), {}},
        {"intake: all, searched", searchList(true, true), {{"pattern", searchPattern("ไฟฟ้า")}}},
        {"intake: waiting, searched by year", searchList(false, true), {{"pattern", searchPattern("2019")}}},
        {"intake: receiving right", receivingRight(), {{"cid", kDesk}}},
        {"intake: handling record", handlingRecord(), {{"id", 9}}},
        {"intake: statuses", statusList(), {}},
        {"officers", ComplaintStatements::officerList(), {}},
        {"types", ComplaintStatements::typeList(), {}},
        {"problems", ComplaintStatements::problemList(), {}},
        {"provinces", ComplaintStatements::provinceList(), {}},
        {"districts", ComplaintStatements::districtList(), {{"chw_id", "99"}}},
        {"sign-in", SignInStatements::members(), {{"username", "desk"}}},
        {"processing: pending", ProcessingStatements::pendingList(), officer},
        {"processing: all of the officer's", ProcessingStatements::searchList(true, true),
         {{"cid", kOfficer}, {"pattern", ProcessingStatements::searchPattern("")}}},
        {"processing: end statuses", ProcessingStatements::endStatusList(), {}},
        {"registry: members", RegistryStatements::members(), {}},
        {"registry: organisations", RegistryStatements::organisations(), {}},
        {"tracking: process", Tracking::processSql(), range},
        {"tracking: search", Tracking::searchSql(), searched},
        {"chart 1", ChartStatements::statement(1), chartRange},
        {"chart 4", ChartStatements::statement(4), chartSearched},
        {"chart 5", ChartStatements::statement(5), chartRange},
        {"old sign-in",
         "SELECT u.* FROM user_regist u    LEFT JOIN log_chk l ON l.type=u.user_chk    WHERE (u.username=:u"
         " AND u.password=:p   "
         " AND u.user_chk is not null   "
         " AND u.user_status='Y') ",
         {{"u", "desk"}, {"p", "desk-1234"}}},
        {"old intake list", "SELECT * FROM show_data_inc\nWHERE a_status = 0\norder by DATE_TIME_UPPART ASC", {}},
        {"old processing list",
         " SELECT s.* ,    IF(s.a_date IS NOT NULL,1,0) a_chk ,    IF(s.b_date IS NOT NULL,1,0) b_chk ,     "
         "IF(s.c_date IS NOT NULL,1,0) c_chk ,    IF(s.d_date IS NOT NULL,1,0) d_chk ,e.end_status_name      "
         "FROM show_data_inc s        LEFT JOIN end_status e ON s.end_status=e.end_status_id      WHERE s.a_status = 1"
         "    AND e.end_status_id = 1  AND s.complaint_status_id <> 4     AND s.a_user=:cid ORDER BY s.DATE_TIME_UPPART ASC  ",
         officer},
        {"old tracking",
         " SELECT s.*,s1.name as amp_name   FROM show_check_all s   LEFT JOIN show_amp_101 s1 ON "
         "s1.c_amp=concat(chw_code,amp_code)    WHERE s.date_key BETWEEN '2019-01-01'                 AND '2023-12-31'"
         "     AND s.complaint_status_id <> 4  ORDER BY s.id ASC  ",
         {}},
        {"old address list", "select * from show_address where amppart='00' and tmbpart='00'", {}},
        {"old code lists", "SELECT * FROM type_org", {}},
    };
}

// A statement's rows as name=value lines, in the order they come; with `only`, just those columns.
QStringList rowsOf(const TestDb::Params &p, const LegacyCase &s, const QStringList &only = {})
{
    Connection connection;
    TestDb::configure(connection, p);
    connection.open();
    Query q(&connection);
    q.setSql(s.sql);
    for (auto it = s.params.begin(); it != s.params.end(); ++it)
        q.setParam(it.key(), it.value());
    q.open();
    QStringList rows;
    for (int r = 0; r < q.recordCount(); ++r) {
        QStringList cols;
        for (int c = 0; c < q.fieldCount(); ++c) {
            const QString name = q.fields().at(c).name;
            if (!only.isEmpty() && !only.contains(name))
                continue;
            const QVariant v = q.value(r, c);
            cols << name + QLatin1Char('=') + (v.isNull() ? QStringLiteral("NULL") : v.toString());
        }
        rows << cols.join(QLatin1Char('|'));
    }
    return rows;
}

QStringList columnsOf(const TestDb::Params &p, const LegacyCase &s)
{
    Connection connection;
    TestDb::configure(connection, p);
    connection.open();
    Query q(&connection);
    q.setSql(s.sql);
    for (auto it = s.params.begin(); it != s.params.end(); ++it)
        q.setParam(it.key(), it.value());
    q.open();
    QStringList names;
    for (const FieldInfo &f : q.fields())
        names << f.name;
    return names;
}

QJsonArray readXls(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {TestDb::sourceDir() + QStringLiteral("/tests/platform_xls/read_xls.py"), path});
    p.waitForFinished(120000);
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object().value(QStringLiteral("sheets")).toArray();
}
} // namespace

class TestUpgrade : public QObject {
    Q_OBJECT

    TestDb::Params root; // the server's account: the old program's desks had their own
    TestDb::Params desk; // grants.sql's desk account, made after the upgrade
    QMap<QString, QStringList> before;
    QMap<QString, QStringList> columnsBefore;
    QString upgradeOutput;
    QTemporaryDir config;
    QTemporaryDir workDir;
    QString startDir;
    Connection conn;

    QString sql(const QString &s) { return TestDb::sql(kDb, s).trimmed(); }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(config.isValid() && workDir.isValid());
        TestDb::useConfigFolder(config.path());
        const QString here = TestDb::sourceDir() + QStringLiteral("/tests/upgrade/");
        root = TestDb::create(kDb, {here + "legacy_schema.sql", here + "legacy_data.sql"}, false);
        for (const LegacyCase &s : statements()) {
            before.insert(s.name, rowsOf(root, s));
            columnsBefore.insert(s.name, columnsOf(root, s));
        }
        upgradeOutput = TestDb::upgrade(kDb);
        desk = TestDb::desk(kDb);
        TestDb::grant(kDb, desk.user, {}, desk.password);
        TestDb::configure(conn, desk);
        conn.open();
        startDir = QDir::currentPath();
        QDir::setCurrent(workDir.path());
    }
    void cleanupTestCase() { QDir::setCurrent(startDir); }

    // Thai text is still TIS-620 in the tables; the members who share an empty citizen number
    // were reported and kept.
    void storedAsBefore()
    {
        QCOMPARE(sql("SELECT HEX(memo_name) FROM data_inc WHERE id = 4"), QStringLiteral("E4BFBFE9D2B4D1BAB7D1E9A7ABCDC2"));
        QVERIFY2(upgradeOutput.contains(QStringLiteral("members share a citizen number ('')")), qPrintable(upgradeOutput));
        QCOMPARE(sql("SELECT COUNT(*), SUM(user_cid = '') FROM user_regist"), QStringLiteral("6\t2"));
        QCOMPARE(sql("SELECT COUNT(*) FROM complaint_history"), QStringLiteral("0"));
    }

    // Every statement gives the rows it gave before, column for column (a member row has the new
    // key user_id after its old columns).
    void statementsGiveTheSameRows_data()
    {
        QTest::addColumn<QString>("name");
        for (const LegacyCase &s : statements())
            QTest::newRow(qPrintable(s.name)) << s.name;
    }
    void statementsGiveTheSameRows()
    {
        QFETCH(QString, name);
        for (const LegacyCase &s : statements()) {
            if (s.name != name)
                continue;
            const QStringList cols = columnsOf(desk, s);
            QCOMPARE(cols.mid(0, columnsBefore.value(name).size()), columnsBefore.value(name));
            QStringList now = rowsOf(desk, s, columnsBefore.value(name));
            QStringList was = before.value(name);
            QVERIFY2(!was.isEmpty(), "the fixture gives this statement no rows");
            // Rows without an order, and groups ordered by a column that is not grouped (the
            // server's pick of a row), may come in another order.
            if (!s.sql.contains(QLatin1String("order by"), Qt::CaseInsensitive)
                || s.sql.contains(QLatin1String("group by"), Qt::CaseInsensitive)) {
                now.sort();
                was.sort();
            }
            QCOMPARE(now, was);
        }
    }

    // An old desk's saves: a handling record stored without our session values counts as
    // received and reads end status 1; its history line names no member. A member that the old
    // registry adds (plain-text password, no key given) gets a key.
    void oldDeskWritesAreRead()
    {
        sql("INSERT INTO data_level_detail (id, chkdate, chktime, chk_admin, type_org_id, call_status_id, a_user)"
            " VALUES (3, '2024-01-05', '10:00:00', '3900000000002', 1, 1, '3900000000003')");
        QCOMPARE(sql("SELECT CONCAT_WS('|', a_status, end_status, admin1, admin2) FROM show_data_inc WHERE id = 3"),
                 QStringLiteral("1|1|นางสาวรับเรื่อง ศูนย์เก่า|นายดำเนินการ ศูนย์เก่า"));
        sql("UPDATE data_level_detail SET a_date = '2024-01-06' WHERE id = 3");
        QCOMPARE(sql("SELECT GROUP_CONCAT(CONCAT_WS('|', operation, IFNULL(member_cid, '-'), IFNULL(action, '-'))"
                     " ORDER BY history_id) FROM complaint_history WHERE id = 3"),
                 QStringLiteral("I|-|-,U|-|-"));
        QCOMPARE(sql("SELECT new_value FROM complaint_history_field f JOIN complaint_history h USING (history_id)"
                     " WHERE h.id = 3 AND h.operation = 'U'"),
                 QStringLiteral("2024-01-06"));
        sql("INSERT INTO user_regist (user_cid, user_fullname, username, password, user_chk, user_status, mm_id)"
            " VALUES ('3900000000005', 'นางใหม่ จากโปรแกรมเก่า', 'newbie', 'newbie-1234', 'staff', 'Y', 2)");
        QCOMPARE(sql("SELECT user_id > 6 FROM user_regist WHERE username = 'newbie'"), QStringLiteral("1"));
    }

    // Sign-in reads the plain-text passwords the old registry stored; a retired member and one
    // with an empty password stay out.
    void signIn_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("cid"); // empty: refused
        QTest::newRow("admin") << "chief" << "chief-1234" << kChief;
        QTest::newRow("intake, empty e-mail") << "desk" << "desk-1234" << kDesk;
        QTest::newRow("added by an old desk after the upgrade") << "newbie" << "newbie-1234" << "3900000000005";
        QTest::newRow("role user, NULL work group") << "viewer" << "viewer-1234" << "3900000000004";
        QTest::newRow("retired") << "old1" << "old1-1234" << "";
        QTest::newRow("empty password") << "old2" << "" << "";
    }
    void signIn()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, cid);
        TestDb::writeSettingsFile(desk);
        SignedInUser::set({});
        Connection c;
        TLoginFrm w(nullptr, &c);
        w.show();
        MessageRecorder messages;
        child<QLineEdit>(&w, "txtUsername")->setText(username);
        child<QLineEdit>(&w, "txtPassword")->setText(password);
        QTest::keyClick(child<QLineEdit>(&w, "txtPassword"), Qt::Key_Return);
        QCOMPARE(w.isSignedIn(), !cid.isEmpty());
        QCOMPARE(SignedInUser::current().cid, cid);
        QCOMPARE(messages.texts(), cid.isEmpty() ? QStringList{TLoginFrm::refusalText()} : QStringList());
    }

    // Intake: the waiting list holds the complaints never received (the one without a sending
    // time first); receiving one stores it, stamps history with the member, and it leaves.
    void intake()
    {
        MessageRecorder rec;
        auto w = std::make_unique<TComeInFrm>(&conn);
        w->setSignedInUser(kDesk, QStringLiteral("นางสาวรับเรื่อง ศูนย์เก่า"));
        w->show();
        WindowTest::settle(w.get());
        QCOMPARE(listed(w.get()), (QList<int>{2, 1}));
        QCOMPARE(ComplaintList::count(w.get()), QStringLiteral("รอลงรับ : 2 เรื่อง"));
        clickComplaint(w.get(), 1);
        QCOMPARE(child<QPlainTextEdit>(w.get(), "txtMemoList")->toPlainText(),
                 QStringLiteral("ถนนหน้าบ้าน\nเป็นหลุมมาสองปี"));
        click(w.get(), "cxButton2");
        pick(w.get(), "txtTtype", QStringLiteral("แจ้งเบาะแส"));
        pick(w.get(), "txtPtype", QStringLiteral("ยาเสพติด"));
        pick(w.get(), "txtCHW", QStringLiteral("เวลโมรา"));
        pick(w.get(), "txtAMP", QStringLiteral("เมืองเวลโมรา"));
        pick(w.get(), "txtTMB", QStringLiteral("ในเมือง"));
        pick(w.get(), "txtAction", QStringLiteral("อยู่ในอำนาจหน้าที่"));
        pick(w.get(), "cxDBLookupComboBox1", QStringLiteral("รับเรื่องและดำเนินการเอง"));
        pick(w.get(), "txtA_User", QStringLiteral("นายดำเนินการ ศูนย์เก่า"));
        click(w.get(), "cxButton3");
        QCOMPARE(rec.texts(), QStringList());
        QCOMPARE(listed(w.get()), (QList<int>{2}));
        QCOMPARE(sql("SELECT CONCAT_WS('|', a_status, end_status, a_user, chw_code, amp_code, tmb_code) FROM show_data_inc"
                     " WHERE id = 1"),
                 QStringLiteral("1|1|3900000000003|99|01|01"));
        QCOMPARE(sql("SELECT CONCAT_WS('|', operation, member_cid) FROM complaint_history WHERE id = 1"),
                 QStringLiteral("I|") + kDesk);
    }

    // Processing: the officer's open complaints, among them records the old desks saved (an empty
    // end status or one no longer in the code table stays out); a step saved on one of them.
    void processing()
    {
        MessageRecorder rec;
        auto w = std::make_unique<TStaffFrm>(&conn);
        w->setSignedInUser(kOfficer, QStringLiteral("นายดำเนินการ ศูนย์เก่า"));
        w->setProgramFolder(TestDb::buildDir());
        w->show();
        WindowTest::settle(w.get());
        QCOMPARE(listed(w.get()), (QList<int>{3, 1, 4, 5})); // 3 was filed at a zero time
        clickComplaint(w.get(), 4);
        click(w.get(), "cxButton2");
        click(w.get(), "cxButton3");
        QCOMPARE(child<NullableDateEdit>(w.get(), "txtA_Date")->value(), QVariant(QDate(2023, 6, 3)));
        QCOMPARE(child<QPlainTextEdit>(w.get(), "txtA_Memo")->toPlainText(), QStringLiteral("ส่งการไฟฟ้า"));
        child<QTabWidget>(w.get(), "cxPageControl2")->setCurrentIndex(1);
        child<NullableDateEdit>(w.get(), "txtB_Date")->setDate(QDate(2023, 6, 5));
        WindowTest::typeInto(w.get(), "txtB_Memo", QStringLiteral("เสนอนายอำเภอ"));
        click(w.get(), "cxButton6");
        QCOMPARE(rec.texts(), QStringList{ProcessingStatements::stepSaved(2)});
        QCOMPARE(sql("SELECT CONCAT_WS('|', a_date, b_date, b_memo, end_status) FROM data_level_detail WHERE id = 4"),
                 QStringLiteral("2023-06-03|2023-06-05|เสนอนายอำเภอ|1"));
        QCOMPARE(sql("SELECT CONCAT_WS('|', operation, member_cid) FROM complaint_history WHERE id = 4"),
                 QStringLiteral("U|") + kOfficer);
    }

    // Tracking: the range leaves out the complaint without a date, the one filed at a zero date
    // and intake status 4; the five charts are counted; the export holds every listed row.
    void tracking()
    {
        MessageRecorder rec;
        auto w = std::make_unique<TSearchFrm>(&conn);
        QList<QUrl> opened;
        w->setOpener([&opened](const QUrl &url) { opened << url; });
        w->resize(1200, 700);
        w->show();
        child<NullableDateEdit>(w.get(), "txtDate1")->setValue(QDate(2019, 1, 1));
        child<NullableDateEdit>(w.get(), "txtDate2")->setValue(QDate(2023, 12, 31));
        click(w.get(), "cxButton1");
        QTRY_VERIFY_WITH_TIMEOUT(!w->isBusy(), 60000);
        QCOMPARE(rec.texts(), QStringList{Tracking::successMessage()});
        QCOMPARE(listed(w.get()), (QList<int>{1, 4, 5, 6, 8, 9, 10}));
        for (int n = 1; n <= 5; ++n) {
            ChartView *chart = child<ChartView>(w.get(), QStringLiteral("DBChart%1").arg(n).toLatin1().constData());
            qint64 total = 0;
            for (const ChartRow &r : chart->rows())
                total += r.count;
            QVERIFY2(total > 0, qPrintable(QStringLiteral("chart %1 is empty").arg(n)));
            if (n == 1)
                QCOMPARE(total, 7);
        }
        click(w.get(), "cxButton3");
        QCOMPARE(opened.size(), 1);
        const QJsonArray rows =
            readXls(QDir::current().absoluteFilePath(Tracking::exportFileName())).at(0).toObject().value("rows").toArray();
        QCOMPARE(rows.size(), 1 + 7);
    }
};

QTEST_MAIN(TestUpgrade)
#include "tst_upgrade.moc"
