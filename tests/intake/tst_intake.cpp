// The intake window against the real private MariaDB: rights, the search, the road of one
// complaint, the address cascade, the mended faults and the row numbers of a long list.

#include "complaint/AddressCascade.h"
#include "intake/ComeInU.h"
#include "platform/db/Connection.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/DataBinder.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/LookupCombo.h"
#include "tests/support/ComplaintList.h"
#include "tests/support/TableLock.h"
#include "tests/support/TestDb.h"
#include "tests/support/WindowTest.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <memory>

#include "platform/widgets/NullableDateEdit.h"

namespace {
// The two accounts that rights_data expects to be let in are kLevel1 and kLevel2, while kLevel3 is
// a known user who is refused. The numbers must match user_cid values in the fixture, since the
// SQL in these tests finds the accounts by them.
const QString kLevel1 = QStringLiteral("1111111111111");
const QString kLevel2 = QStringLiteral("2222222222222");
const QString kLevel2Spare = QStringLiteral("2222222222299"); // loses the right in one test
const QString kLevel3 = QStringLiteral("3333333333333");
// Expected when a user without the right opens the window. A search by such a user gives the other
// text, kNoRight, so the tests can tell which step refused.
const QString kDenied = QStringLiteral("ไม่มีสิทธิในการลงรับเรื่องเรียน!!!");
const QString kNoRight = QStringLiteral("ไม่มีสิทธิเข้าใช้งาน!!!");

using ComplaintList::clickComplaint;
using ComplaintList::count;
using ComplaintList::grid;
using ComplaintList::listed;
using ComplaintList::tabs;
using WindowTest::child;
using WindowTest::click;
using WindowTest::pick;
} // namespace

// Qt Test runs the private slots in the order they are declared: initTestCase once, then init
// before each test function and again before each of its data rows. The tests therefore share one
// database and one connection but may not rely on rows an earlier test saved. Most drive real
// widgets by object name and then compare three views of the result: what the window shows, what
// the recorder caught and what the database holds.
class TestIntake : public QObject {
    Q_OBJECT

    TestDb::Params params;
    // Used by every window that open() makes without a connection of its own. As a member it
    // outlives those windows, which are locals of the test functions.
    Connection conn;

    // Goes by database name and not through conn, so a check reads what was really stored and not
    // what the window holds in memory. Trimming lets a single value be compared directly with a
    // literal.
    QString sql(const QString &s) { return TestDb::sql(params.database, s).trimmed(); }

    // Gives back a window whose list has been read, owned by the caller and destroyed when the
    // test ends. A null connection means the shared one. Messages can already be raised in here,
    // so a test that checks them has to create its MessageRecorder first.
    std::unique_ptr<TComeInFrm> open(const QString &cid, Connection *c = nullptr)
    {
        auto w = std::make_unique<TComeInFrm>(c ? c : &conn);
        // The user is set before the window is shown, because by the time open() returns the tests
        // expect the right to have been checked for this citizen number.
        w->setSignedInUser(cid, QStringLiteral("ผู้ทดสอบ ") + cid);
        w->show();
        WindowTest::settle(w.get()); // the list is read off the window's thread
        return w;
    }

    // Texts of the named combo's entries in list order, so a test can compare the whole list and
    // catch extra or misplaced entries too.
    static QStringList items(QWidget *w, const char *combo) { return WindowTest::items(child<LookupCombo>(w, combo)); }

    // Counts waiting complaints in the database itself, to be set against the window's own list.
    // Text that is not a number becomes 0, which fails a comparison with 4.
    static int waitingInDb(TestIntake *t) { return t->sql(QStringLiteral("select count(*) from show_data_inc where a_status = 0")).toInt(); }

private slots:
    void initTestCase()
    {
        // Row numbers are formatted with the default locale, and rowNumbersStayWithTheirRows
        // expects "1,000" with a comma. Setting it before any widget exists keeps the result
        // independent of the machine's regional settings.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The database is built once for the whole run; init() only undoes what the tests are
        // known to change.
        params = TestDb::create(QStringLiteral("t_intake"), {TestDb::sourceDir() + QStringLiteral("/tests/intake/fixture.sql")});
        TestDb::configure(conn, params);
        conn.open();
    }

    // Each test starts from the fixture: only complaints 5 and 6 received, rights as loaded.
    void init()
    {
        // Removing the other detail rows makes complaints 1 to 4 wait again, and the update gives
        // back the right that two tests withdraw. Nothing else is restored: a new test that edits
        // the details of 5 or 6, or another table, must undo that itself.
        sql(QStringLiteral("DELETE FROM data_level_detail WHERE id NOT IN (5, 6);"
                           "UPDATE user_regist SET mm_id = 2 WHERE user_cid = '2222222222299';"));
    }

    // Column names and types here must match the QFETCH lines in rights(). The last row checks
    // that a number absent from the members is refused just like a known user without the right.
    void rights_data()
    {
        QTest::addColumn<QString>("cid");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("level 1") << kLevel1 << true;
        QTest::newRow("level 2") << kLevel2 << true;
        QTest::newRow("level 3 only") << kLevel3 << false;
        QTest::newRow("not a member") << QStringLiteral("9999999999999") << false;
    }
    void rights()
    {
        QFETCH(QString, cid);
        QFETCH(bool, allowed);
        // Created before the window, because the refusal is raised while the window opens and
        // would otherwise be missed.
        MessageRecorder rec;
        auto w = open(cid);
        QCOMPARE(child<QLabel>(w.get(), "txtCID2")->text(), cid);
        // isHidden() is true only for a widget hidden on its own account, not because a parent is
        // out of sight, so this holds for refused users as well, whose tabs are not visible.
        QVERIFY(child<QLabel>(w.get(), "txtCID2")->isHidden());
        QCOMPARE(child<QLabel>(w.get(), "txtAdmin")->text(), QStringLiteral("ผู้ทดสอบ ") + cid);
        // The count of the list read when the window was built stays, granted or not.
        QCOMPARE(count(w.get()), QStringLiteral("รอลงรับ : 4 เรื่อง"));
        // Comparing the whole list also proves that an allowed user gets no message and a refused
        // one gets exactly one.
        QCOMPARE(rec.texts(), allowed ? QStringList() : QStringList{kDenied});
        QCOMPARE(grid(w.get())->model()->rowCount(), allowed ? 4 : 0);
        QCOMPARE(tabs(w.get())->isVisible(), allowed);
        QCOMPARE(tabs(w.get())->currentIndex(), 0);
        // The second tab stays locked even for an allowed user; the continue button, cxButton2, is
        // what opens it.
        QVERIFY(!tabs(w.get())->isTabEnabled(1));
        if (!allowed) {
            // A refused user who searches anyway gets a second, different message, and the list
            // stays empty.
            ComplaintList::search(w.get(), QString(), false);
            QCOMPARE(rec.texts(), (QStringList{kDenied, kNoRight}));
            QCOMPARE(grid(w.get())->model()->rowCount(), 0);
        }
    }

    // Building the window does not wait for the count of its list: the count shows when it comes.
    void countComesWhenRead()
    {
        MessageRecorder rec;
        // The lock must be held before the window is built. If the constructor waited for the
        // count, it would hang here, because the release comes later on this same thread.
        TableLock lock(params.database, QStringLiteral("data_inc")); // the count waits on it
        QVERIFY(lock.isLocked());
        // Built directly and not through open(), which would wait for the read to finish. Without
        // a signed-in user or show(), the only list read in play is the one the constructor
        // starts.
        auto w = std::make_unique<TComeInFrm>(&conn);
        // The empty label shows that the constructor returned while the count was still blocked.
        QCOMPARE(count(w.get()), QString());
        QVERIFY(lock.release());
        WindowTest::settle(w.get());
        QCOMPARE(count(w.get()), QStringLiteral("รอลงรับ : 4 เรื่อง"));
        QCOMPARE(rec.texts(), QStringList());
    }

    void rightWithdrawnWhileOpen()
    {
        MessageRecorder rec;
        auto w = open(kLevel2Spare);
        QCOMPARE(listed(w.get()), (QList<int>{1, 2, 3, 4}));
        // Changed behind the window's back, so the refusal that follows proves that a search asks
        // the database for the right again and does not trust what was found at opening.
        sql(QStringLiteral("UPDATE user_regist SET mm_id = 3 WHERE user_cid = '2222222222299'"));
        ComplaintList::search(w.get(), QStringLiteral("ไฟฟ้า"), false);
        QCOMPARE(rec.texts(), QStringList{kNoRight});
        QCOMPARE(grid(w.get())->model()->rowCount(), 0);
        QCOMPARE(count(w.get()), QStringLiteral("รอลงรับ : 4 เรื่อง")); // closing leaves the label
    }

    // Complaints 1 to 4 wait and 5 and 6 are received, so each pair of rows with the same text
    // shows what "all" adds. For "2024-02", the waiting hits are 2 and 3, and "all" adds 6.
    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QList<int>>("ids"); // in list order: oldest sending time first
        using L = QList<int>;
        QTest::newRow("year-month") << "2024-02" << false << L{2, 3};
        QTest::newRow("year-month, all") << "2024-02" << true << L{2, 3, 6};
        QTest::newRow("part of a name") << "ใจดี" << false << L{1};
        QTest::newRow("part of a citizen number") << "00000022" << false << L{2};
        QTest::newRow("part of a subject") << "ถนนชำรุด" << false << L{1};
        QTest::newRow("part of a subject, all") << "ถนนชำรุด" << true << L{1, 5};
        QTest::newRow("received never without all") << "ครบถ้วน" << false << L{};
        QTest::newRow("received, all") << "ครบถ้วน" << true << L{6};
        // The apostrophe has to reach the server as part of the text; if it ended the SQL string,
        // the search would fail and not find complaint 3.
        QTest::newRow("quote") << "O'Neil" << false << L{3};
        // '%' and '_' keep their LIKE meaning.
        QTest::newRow("percent") << "%" << false << L{1, 2, 3, 4};
        // Received complaints are sorted in among the waiting ones by sending time and not added
        // at the end, hence 5 right after 1.
        QTest::newRow("percent, all") << "%" << true << L{1, 5, 2, 3, 6, 4};
        QTest::newRow("empty") << "" << false << L{1, 2, 3, 4};
        QTest::newRow("empty, all") << "" << true << L{1, 5, 2, 3, 6, 4};
        // Spaces are searched as typed: only the complaints with a space somewhere.
        QTest::newRow("one space") << " " << false << L{1, 2, 3};
        QTest::newRow("spaces only") << "   " << false << L{};
        QTest::newRow("one space, all") << " " << true << L{1, 5, 2, 3, 6};
        QTest::newRow("no match") << "ไม่มีเรื่องนี้" << true << L{};
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(bool, all);
        QFETCH(QList<int>, ids);
        MessageRecorder rec;
        auto w = open(kLevel2);
        ComplaintList::search(w.get(), text, all);
        QCOMPARE(listed(w.get()), ids);
        // The label counts whatever the search lists, received complaints included: "%" with "all"
        // gives 6 although only 4 are waiting.
        QCOMPARE(count(w.get()), QStringLiteral("รอลงรับ : %1 เรื่อง").arg(ids.size()));
        QCOMPARE(rec.texts(), QStringList());
        // The statement of the search serves the next re-read as well.
        w->ListQr.reopen();
        QCOMPARE(listed(w.get()), ids);
    }

    void listShowsIconsAndTab1()
    {
        auto w = open(kLevel1);
        // Needs "all" so that both kinds of icon are present. The order is then 1, 5, 2 and so on,
        // which makes grid row 0 a waiting complaint and row 1 the received complaint 5.
        ComplaintList::search(w.get(), QString(), true);
        DataGrid *g = grid(w.get());
        QCOMPARE(g->cellText(1, 1), QStringLiteral("ถนนชำรุดซอยห้า"));
        QCOMPARE(g->cellText(1, 2), QStringLiteral("2024-01-20"));
        const QIcon received = g->model()->index(1, 3).data(Qt::DecorationRole).value<QIcon>();
        const QIcon waiting = g->model()->index(0, 3).data(Qt::DecorationRole).value<QIcon>();
        QVERIFY(!received.isNull() && !waiting.isNull());
        // QIcon has no equality operator, so both icons are drawn at the same size and their
        // pixels compared.
        QVERIFY(received.pixmap(16).toImage() != waiting.pixmap(16).toImage());
        // Complaint 3 carries an apostrophe in its name and a percent sign in its subject, so the
        // editors are also checked for showing such characters unchanged.
        clickComplaint(w.get(), 3);
        QCOMPARE(child<QLineEdit>(w.get(), "txtCid")->text(), QStringLiteral("1100100000033"));
        QCOMPARE(child<QLineEdit>(w.get(), "txtFullName")->text(), QStringLiteral("O'Neil สมิท"));
        QCOMPARE(child<QSpinBox>(w.get(), "txtAge")->value(), 52);
        QCOMPARE(child<QLineEdit>(w.get(), "txtSex")->text(), QStringLiteral("ชาย"));
        QCOMPARE(child<QLineEdit>(w.get(), "txtOccupation")->text(), QStringLiteral("พนักงานบริษัทเอกชน"));
        QCOMPARE(child<QLineEdit>(w.get(), "txtTelephone")->text(), QStringLiteral("0810000003"));
        QCOMPARE(child<QLineEdit>(w.get(), "txtNumb")->text(), QStringLiteral("77"));
        QCOMPARE(child<QLineEdit>(w.get(), "txtMoo")->text(), QStringLiteral("1"));
        QCOMPARE(child<QLineEdit>(w.get(), "txtTmbName")->text(), QStringLiteral("นาดี"));
        QCOMPARE(child<QLineEdit>(w.get(), "txtAmpName")->text(), QStringLiteral("นาดี"));
        QCOMPARE(child<QLineEdit>(w.get(), "txtChwName")->text(), QStringLiteral("บ้านเรา"));
        QCOMPARE(child<QLineEdit>(w.get(), "txtMemoName")->text(), QStringLiteral("น้ำประปาไม่ไหล 100%"));
        QCOMPARE(child<QPlainTextEdit>(w.get(), "txtMemoList")->toPlainText(), QStringLiteral("ไม่มีน้ำใช้สามวัน"));
        QCOMPARE(child<QLineEdit>(w.get(), "txtTypeName")->text(), QStringLiteral("ขอความช่วยเหลือ"));
        QCOMPARE(child<QLineEdit>(w.get(), "txtCallName")->text(), QStringLiteral("ถนน ไฟฟ้า ประปา สาธารณูปโภค"));
        // Every editor is reachable by its caption.
        for (QLabel *l : w->findChildren<QLabel *>())
            if (l->buddy())
                QVERIFY2(!l->text().isEmpty(), qPrintable(l->objectName()));
        // The loop above would pass if no label had a buddy at all, so one pair is checked by
        // name.
        QCOMPARE(child<QLabel>(w.get(), "lblA_User")->buddy(), child<LookupCombo>(w.get(), "txtA_User"));
    }

    void roadOfOneComplaint()
    {
        MessageRecorder rec;
        auto w = open(kLevel2);
        QCOMPARE(count(w.get()), QStringLiteral("รอลงรับ : 4 เรื่อง"));
        clickComplaint(w.get(), 2);
        // One second of slack, because the stamp may be held in whole seconds: a click at
        // 10:15:30.900 could show as 10:15:30, which is earlier than the exact time taken just
        // before it.
        const QTime before = QTime::currentTime().addSecs(-1);
        click(w.get(), "cxButton2");
        QVERIFY(tabs(w.get())->isTabEnabled(1));
        QCOMPARE(tabs(w.get())->currentIndex(), 1);
        QCOMPARE(child<QLineEdit>(w.get(), "txtID1")->text(), QStringLiteral("2"));
        QCOMPARE(child<QLineEdit>(w.get(), "cxDBTextEdit9")->text(), QStringLiteral("ไฟฟ้าดับบ่อย"));
        QCOMPARE(child<NullableDateEdit>(w.get(), "txtDate2")->value(), QVariant(QDate::currentDate()));
        QVERIFY(child<QTimeEdit>(w.get(), "txtTime2")->time() >= before);
        QCOMPARE(child<QLineEdit>(w.get(), "txtChk_Admin")->text(), kLevel2);
        QVERIFY(!child<QLineEdit>(w.get(), "txtChk_Admin")->isEnabled());
        // The two rows are those of complaints 5 and 6, which init() leaves in place.
        QCOMPARE(sql("select count(*) from data_level_detail"), QStringLiteral("2")); // continue writes nothing

        pick(w.get(), "txtTtype", QStringLiteral("แจ้งเบาะแส"));
        pick(w.get(), "txtPtype", QStringLiteral("ยาเสพติด"));
        // Province, district and sub-district must be picked in this order, since the lower lists
        // stay empty until the level above is chosen.
        pick(w.get(), "txtCHW", QStringLiteral("จังหวัดบ้านเรา"));
        pick(w.get(), "txtAMP", QStringLiteral("อำเภอนาดี"));
        pick(w.get(), "txtTMB", QStringLiteral("ตำบลนาดี"));
        pick(w.get(), "txtAction", QStringLiteral("อยู่ในอำนาจหน้าที่"));
        pick(w.get(), "cxDBLookupComboBox1", QStringLiteral("รับเรื่องและส่งต่อหน่วยงานที่เกี่ยวข้อง"));
        pick(w.get(), "txtA_User", QStringLiteral("นายสาม ผู้รับผิดชอบ"));
        click(w.get(), "cxButton3");
        QCOMPARE(rec.texts(), QStringList());

        // Saving re-reads the list: complaint 2 is gone, the count drops to 3 and the first
        // complaint becomes the current one, which is why txtID1 shows 1 below.
        QCOMPARE(listed(w.get()), (QList<int>{1, 3, 4}));
        QCOMPARE(count(w.get()), QStringLiteral("รอลงรับ : 3 เรื่อง"));
        // Back at the list, as after a click on it: tab 2 never shows the saved record beside
        // the list's first complaint.
        QCOMPARE(tabs(w.get())->currentIndex(), 0);
        QVERIFY(!tabs(w.get())->isTabEnabled(1));
        QCOMPARE(child<QLineEdit>(w.get(), "txtID1")->text(), QStringLiteral("1"));
        // One joined string checks all columns at once. concat_ws leaves out NULL values, so a
        // column that was not filled shortens the result and fails the comparison. The final 1 is
        // the truth value of chkdate = curdate().
        QCOMPARE(sql("select concat_ws('|', a_status, end_status, a_user, admin2, admin1, type_org_id, call_status_id,"
                     " chw_code, amp_code, tmb_code, in_action_id, complaint_status_id, chkdate = curdate())"
                     " from show_data_inc where id = 2"),
                 QStringLiteral("1|1|3333333333333|นายสาม ผู้รับผิดชอบ|นายสอง ลงรับ|2|3|99|02|01|1|2|1"));
        // The save button is out of reach now; a save that still came is refused by the data
        // layer and writes nothing.
        QVERIFY(!child<QPushButton>(w.get(), "cxButton3")->isVisible());
        // Called directly because a hidden button cannot be clicked by a user; this reaches the
        // save code without the protection of the tab.
        w->cxButton3Click();
        QCOMPARE(rec.entries.size(), 1);
        QVERIFY(rec.last().contains(QStringLiteral("not in edit or insert mode")));
        QCOMPARE(sql("select count(*) from data_level_detail where id = 2"), QStringLiteral("1"));
        rec.clear();

        // Later, through "all": the stored record with its stamps; a change updates it.
        ComplaintList::search(w.get(), QString(), true);
        clickComplaint(w.get(), 2);
        // Read before continuing, so the next check can show that opening a received complaint
        // keeps its time and does not stamp a new one.
        const QString storedTime = sql("select chktime from data_level_detail where id = 2");
        click(w.get(), "cxButton2");
        QCOMPARE(child<QTimeEdit>(w.get(), "txtTime2")->time().toString(QStringLiteral("HH:mm:ss")), storedTime);
        QCOMPARE(child<LookupCombo>(w.get(), "txtTMB")->displayText(), QStringLiteral("ตำบลนาดี"));
        pick(w.get(), "txtAction", QStringLiteral("ไม่อยู่ในอำนาจหน้าที่"));
        click(w.get(), "cxButton3");
        QCOMPARE(rec.texts(), QStringList());
        // A count of 1 proves the second save updated the row and did not insert another. Only
        // in_action_id moved, from 1 to 2; the time and type are as first saved. The max() calls
        // just allow the columns to stand beside count(*).
        QCOMPARE(sql("select concat_ws('|', count(*), max(in_action_id), max(chktime), max(type_org_id))"
                     " from data_level_detail where id = 2"),
                 QStringLiteral("1|2|%1|2").arg(storedTime));
    }

    void storedRecordShowsItsStampsAndNames()
    {
        auto w = open(kLevel1);
        ComplaintList::search(w.get(), QStringLiteral("ซอยห้า"), true);
        clickComplaint(w.get(), 5);
        click(w.get(), "cxButton2");
        // The stamps expected here are the fixture's own, and the officer is kLevel2 although
        // kLevel1 is signed in. Continuing on a received complaint thus loads its record and
        // leaves date, time and officer alone.
        QCOMPARE(child<NullableDateEdit>(w.get(), "txtDate2")->value(), QVariant(QDate(2024, 1, 21)));
        QCOMPARE(child<QTimeEdit>(w.get(), "txtTime2")->time(), QTime(10, 15, 30));
        QCOMPARE(child<QLineEdit>(w.get(), "txtChk_Admin")->text(), kLevel2);
        QCOMPARE(child<LookupCombo>(w.get(), "txtCHW")->displayText(), QStringLiteral("จังหวัดบ้านเรา"));
        QCOMPARE(child<LookupCombo>(w.get(), "txtAMP")->displayText(), QStringLiteral("อำเภอเมืองบ้านเรา"));
        QCOMPARE(child<LookupCombo>(w.get(), "txtTMB")->displayText(), QStringLiteral("ตำบลริมน้ำ"));
        QCOMPARE(child<LookupCombo>(w.get(), "txtTtype")->displayText(), QStringLiteral("แจ้งเบาะแส"));
        QCOMPARE(child<LookupCombo>(w.get(), "txtA_User")->displayText(), QStringLiteral("นายสาม ผู้รับผิดชอบ"));
        // A click on the list goes back to tab 1 and leaves the record alone.
        clickComplaint(w.get(), 5);
        QCOMPARE(tabs(w.get())->currentIndex(), 0);
        QVERIFY(!tabs(w.get())->isTabEnabled(1));
        // Continue on another complaint: the lists follow the new, empty record.
        ComplaintList::search(w.get(), QString(), false);
        clickComplaint(w.get(), 1);
        click(w.get(), "cxButton2");
        QCOMPARE(child<LookupCombo>(w.get(), "txtCHW")->displayText(), QString());
        QCOMPARE(items(w.get(), "txtAMP"), QStringList());
        QCOMPARE(items(w.get(), "txtTMB"), QStringList());
    }

    // An empty province, district or otherProvince means that pick is skipped. The last two
    // columns separate what the combo shows from the code the record holds, because the two can
    // differ after a change of province.
    void cascade_data()
    {
        QTest::addColumn<QString>("province");
        QTest::addColumn<QString>("district");
        QTest::addColumn<QString>("otherProvince"); // chosen last, while the district is held
        QTest::addColumn<QStringList>("districts");
        QTest::addColumn<QStringList>("subDistricts");
        QTest::addColumn<QString>("districtShown");
        QTest::addColumn<QString>("storedDistrict");
        const QString home = QStringLiteral("จังหวัดบ้านเรา"), near = QStringLiteral("จังหวัดข้างเคียง");
        const QString town = QStringLiteral("อำเภอเมืองบ้านเรา"), nadee = QStringLiteral("อำเภอนาดี");
        QTest::newRow("new record") << "" << "" << "" << QStringList() << QStringList() << "" << "";
        QTest::newRow("province") << home << "" << "" << QStringList{town, nadee} << QStringList() << "" << "";
        // The sub-district list starts with an entry named like the district itself, so two real
        // sub-districts give three entries.
        QTest::newRow("district, with its own row") << home << town << "" << QStringList{town, nadee}
                                                    << QStringList{town, QStringLiteral("ตำบลในเมือง"), QStringLiteral("ตำบลริมน้ำ")}
                                                    << town << "01";
        QTest::newRow("province without districts") << QStringLiteral("จังหวัดไม่มีอำเภอ") << "" << "" << QStringList()
                                                     << QStringList() << "" << "";
        // The held district code stays; the combo names the other province's district of that code.
        QTest::newRow("other province, same code") << home << town << near << QStringList{QStringLiteral("อำเภอเมืองข้างเคียง")}
                                                   << QStringList{town, QStringLiteral("ตำบลในเมือง"), QStringLiteral("ตำบลริมน้ำ")}
                                                   << QStringLiteral("อำเภอเมืองข้างเคียง") << "01";
        // The record keeps code 02, but the other province has no district with it, so the combo
        // shows nothing. The sub-districts still follow the held code and not the empty combo.
        QTest::newRow("other province, no such code") << home << nadee << near << QStringList{QStringLiteral("อำเภอเมืองข้างเคียง")}
                                                      << QStringList{nadee, QStringLiteral("ตำบลนาดี")} << "" << "02";
    }
    void cascade()
    {
        QFETCH(QString, province);
        QFETCH(QString, district);
        QFETCH(QString, otherProvince);
        QFETCH(QStringList, districts);
        QFETCH(QStringList, subDistricts);
        QFETCH(QString, districtShown);
        QFETCH(QString, storedDistrict);
        MessageRecorder rec;
        auto w = open(kLevel1);
        // Complaint 4 has not been received, so continuing starts a new record and both lower
        // lists begin empty.
        clickComplaint(w.get(), 4);
        click(w.get(), "cxButton2");
        QCOMPARE(items(w.get(), "txtAMP"), QStringList());
        QCOMPARE(items(w.get(), "txtTMB"), QStringList());
        QVERIFY(items(w.get(), "txtCHW").contains(QStringLiteral("จังหวัดบ้านเรา")));
        if (!province.isEmpty())
            pick(w.get(), "txtCHW", province);
        if (!district.isEmpty())
            pick(w.get(), "txtAMP", district);
        // Chosen after the district on purpose: this is the step that changes the district list
        // while a district code is already held.
        if (!otherProvince.isEmpty())
            pick(w.get(), "txtCHW", otherProvince);
        QCOMPARE(items(w.get(), "txtAMP"), districts);
        QCOMPARE(items(w.get(), "txtTMB"), subDistricts);
        QCOMPARE(child<LookupCombo>(w.get(), "txtAMP")->displayText(), districtShown);
        // Read from the record, because an empty combo alone cannot tell a cleared code from a
        // held code without a matching entry.
        QCOMPARE(w->DataQr.value(QStringLiteral("amp_code")).toString(), storedDistrict);
        QCOMPARE(rec.texts(), QStringList());
    }

    void twinShowsButNeverChooses()
    {
        // The processing window's copy: same lists, driven by the record only.
        Query record(&conn);
        record.setSql(QStringLiteral("select * from data_level_detail where id = :id"));
        // Owns the three combos as their parent. Locals are destroyed in reverse order, so the
        // cascade and the binder go first, then the combos, and the query they read goes last.
        QWidget host;
        auto *chw = new LookupCombo(&host), *amp = new LookupCombo(&host), *tmb = new LookupCombo(&host);
        DataBinder binder(&record);
        AddressCascade twin(&conn, &binder, chw, amp, tmb);
        twin.setChoosable(false);
        // Opened while the record is still closed, so the district list has nothing to follow and
        // must be empty.
        twin.openLists();
        QCOMPARE(amp->count(), 0);
        record.setParam(QStringLiteral("id"), 6);
        record.open();
        QVERIFY(!chw->isEnabled() && !amp->isEnabled() && !tmb->isEnabled());
        QCOMPARE(chw->displayText(), QStringLiteral("จังหวัดข้างเคียง"));
        QCOMPARE(amp->displayText(), QStringLiteral("อำเภอเมืองข้างเคียง"));
        QCOMPARE(tmb->displayText(), QStringLiteral("ตำบลหัวทุ่ง"));
        // Only the parameter changes here; the names then have to follow the re-read record with
        // no pick by a user.
        record.setParam(QStringLiteral("id"), 5);
        record.reopen();
        QCOMPARE(tmb->displayText(), QStringLiteral("ตำบลริมน้ำ"));
    }

    // Two ways to have no current complaint: a search without hits, and a refused search that
    // closes the list. Continue must answer both with the same request to choose one first.
    void continueWithoutComplaint_data()
    {
        QTest::addColumn<bool>("withdrawRight");
        QTest::newRow("empty list") << false;
        QTest::newRow("list closed after the right was withdrawn") << true;
    }
    void continueWithoutComplaint()
    {
        QFETCH(bool, withdrawRight);
        MessageRecorder rec;
        // The spare account is used so that withdrawing its right cannot disturb tests that sign
        // in as kLevel2.
        auto w = open(kLevel2Spare);
        if (withdrawRight)
            sql(QStringLiteral("UPDATE user_regist SET mm_id = 3 WHERE user_cid = '2222222222299'"));
        ComplaintList::search(w.get(), QStringLiteral("ไม่มีเรื่องนี้"), false);
        // Drops the refusal that the search raises when the right was withdrawn, leaving only the
        // answer to the continue button to compare.
        rec.clear();
        click(w.get(), "cxButton2");
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("กรุณาเลือกเรื่องร้องเรียนจากรายการก่อน")});
        QVERIFY(!tabs(w.get())->isTabEnabled(1));
        QCOMPARE(tabs(w.get())->currentIndex(), 0);
        QCOMPARE(w->DataQr.recordCount(), 0);
        // With no record started, a click on save must leave the table at its two fixture rows.
        click(w.get(), "cxButton3");
        QCOMPARE(sql("select count(*) from data_level_detail"), QStringLiteral("2"));
    }

    void secondOfficerCannotReceiveTwice()
    {
        MessageRecorder rec;
        auto first = open(kLevel2);
        auto second = open(kLevel1);
        // Both windows must start their record before either one saves. If the second continued
        // after the first save, it would load the stored record and there would be no conflict to
        // test.
        for (TComeInFrm *w : {first.get(), second.get()}) {
            clickComplaint(w, 4);
            click(w, "cxButton2");
        }
        pick(first.get(), "txtTtype", QStringLiteral("ร้องเรียน/ร้องทุกข์"));
        pick(first.get(), "txtPtype", QStringLiteral("สิ่งแวดล้อม มลพิษ เหตุรำคาญ"));
        pick(first.get(), "txtA_User", QStringLiteral("นายสาม ผู้รับผิดชอบ"));
        click(first.get(), "cxButton3");
        QCOMPARE(rec.texts(), QStringList());

        // Type and responsible officer differ from the first window's picks, so the final query
        // can tell whose values were stored.
        pick(second.get(), "txtTtype", QStringLiteral("ชมเชย"));
        pick(second.get(), "txtPtype", QStringLiteral("ยาเสพติด"));
        pick(second.get(), "txtA_User", QStringLiteral("นางสามสี่ ผู้รับผิดชอบ"));
        click(second.get(), "cxButton3");
        QCOMPARE(rec.entries.size(), 1);
        QVERIFY(rec.entries.first().isError);
        QVERIFY2(rec.last().contains(QStringLiteral("ถูกลงรับไปแล้ว")), qPrintable(rec.last()));
        // The second officer's entries stay on screen, still unsaved.
        QCOMPARE(child<LookupCombo>(second.get(), "txtTtype")->displayText(), QStringLiteral("ชมเชย"));
        // Still in insert state, so the refused save has not discarded the record or turned it
        // into an update of the first officer's row.
        QCOMPARE(second->DataQr.state(), Query::Insert);
        // One row, holding the first officer's number and choices, shows that the refused save
        // neither added nor overwrote anything.
        QCOMPARE(sql("select concat_ws('|', count(*), max(chk_admin), max(type_org_id), max(a_user))"
                     " from data_level_detail where id = 4"),
                 QStringLiteral("1|2222222222222|1|3333333333333"));
    }

    void saveNeedsBothGroupings_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("missing");
        QTest::newRow("no type") << "" << "ยาเสพติด" << "จัดกลุ่มตามประเภท";
        QTest::newRow("no problem") << "แจ้งเบาะแส" << "" << "จัดกลุ่มตามปัญหา";
        // With both missing, the message must name the type, so that grouping is expected to be
        // reported first.
        QTest::newRow("neither") << "" << "" << "จัดกลุ่มตามประเภท";
    }
    void saveNeedsBothGroupings()
    {
        QFETCH(QString, type);
        QFETCH(QString, problem);
        QFETCH(QString, missing);
        MessageRecorder rec;
        auto w = open(kLevel2);
        clickComplaint(w.get(), 3);
        click(w.get(), "cxButton2");
        if (!type.isEmpty())
            pick(w.get(), "txtTtype", type);
        if (!problem.isEmpty())
            pick(w.get(), "txtPtype", problem);
        click(w.get(), "cxButton3");
        // Exactly one message even when both groupings are missing; the refusal must not be
        // followed by a second error from the database.
        QCOMPARE(rec.entries.size(), 1);
        QVERIFY(rec.entries.first().isError);
        QVERIFY2(rec.last().contains(missing), qPrintable(rec.last()));
        QCOMPARE(w->DataQr.state(), Query::Insert);
        QCOMPARE(sql("select count(*) from data_level_detail"), QStringLiteral("2"));
        QCOMPARE(listed(w.get()), (QList<int>{1, 2, 3, 4}));
        // The line above checks the window's list, this one the database, so a status changed by a
        // half-done save would be noticed even if the list had not been re-read.
        QCOMPARE(waitingInDb(this), 4);
    }

    void continueTwiceRestamps()
    {
        auto w = open(kLevel2);
        clickComplaint(w.get(), 1);
        click(w.get(), "cxButton2");
        pick(w.get(), "txtTtype", QStringLiteral("แจ้งเบาะแส"));
        QDateTime now(QDate(2024, 5, 1), QTime(9, 30, 15));
        // The lambda holds a reference to now, so moving now forward moves the window's clock
        // without setting it again.
        w->setClock([&] { return now; });
        click(w.get(), "cxButton2");
        QCOMPARE(w->DataQr.value(QStringLiteral("chktime")).toTime(), QTime(9, 30, 15));
        // 61 seconds change both minute and second, 9:30:15 to 9:31:16, so a stamp that was only
        // partly renewed would show.
        now = now.addSecs(61);
        click(w.get(), "cxButton2");
        QCOMPARE(w->DataQr.value(QStringLiteral("chktime")).toTime(), QTime(9, 31, 16));
        QCOMPARE(w->DataQr.value(QStringLiteral("chkdate")).toDate(), QDate(2024, 5, 1));
        // Continuing again starts the record afresh: the type picked before is gone, and the count
        // below shows a single pending record, not one for each click.
        QCOMPARE(child<LookupCombo>(w.get(), "txtTtype")->displayText(), QString());
        QCOMPARE(w->DataQr.recordCount(), 1);
    }

    void rowNumbersStayWithTheirRows()
    {
        // A database of its own keeps the 1,200 extra complaints out of the shared one, whose
        // lists the other tests compare exactly.
        TestDb::Params many = TestDb::create(QStringLiteral("t_intake_rows"),
                                             {TestDb::sourceDir() + QStringLiteral("/tests/intake/fixture.sql")});
        // seq_1_to_1200 is a virtual table of MariaDB's Sequence engine. Sending times rise with
        // seq while the number in the subject falls, from 1999 to 0800, so sorting by subject
        // really rearranges the rows. With the fixture's 4 waiting complaints the list has 1,204.
        TestDb::sql(many.database, QStringLiteral(
            "INSERT INTO data_inc (full_name, cid, memo_name, DATE_TIME_UPPART)"
            " SELECT CONCAT('ผู้ร้อง ', seq), LPAD(seq, 13, '0'), CONCAT('เรื่อง ', LPAD(2000 - seq, 4, '0')),"
            "        '2024-06-01 00:00:00' + INTERVAL seq MINUTE FROM seq_1_to_1200"));
        // Declared before the window so that it is destroyed after it.
        Connection c;
        TestDb::configure(c, many);
        c.open();
        auto w = open(kLevel2, &c);
        DataGrid *g = grid(w.get());
        QCOMPARE(g->model()->rowCount(), 1204);
        QCOMPARE(g->cellText(999, 0), QStringLiteral("1,000"));
        QCOMPARE(g->cellText(1000, 0), QStringLiteral("1,001"));
        g->sortByColumn(1, Qt::AscendingOrder);
        // Makes sure the sort moved the rows; if the order had stayed the same, the loop below
        // would prove nothing.
        QVERIFY(g->cellText(0, 0) != QStringLiteral("1"));
        // Each number must equal the row's place in the unsorted list plus one, so it travels with
        // its complaint and is not counted anew from the top of the view.
        for (int r = 0; r < g->model()->rowCount(); ++r)
            QCOMPARE(g->cellText(r, 0), QLocale().toString(g->sourceRow(r) + 1));
        // The same mapping in the other direction: unsorted row 999 is looked up wherever the sort
        // put it and must still read 1,000.
        QCOMPARE(g->cellText(g->viewRow(999), 0), QStringLiteral("1,000"));
    }
};

// Supplies main() with the application object the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestIntake)
#include "tst_intake.moc"
