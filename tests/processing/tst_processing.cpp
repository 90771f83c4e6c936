// The processing window against the real private MariaDB: rights, the list and its search, the
// road of one complaint through the four steps, the mended faults (continue without a complaint,
// failed saves, two windows on one record, a withdrawn complaint) and the printed form.

#include "PdfText.h"
#include "intake/ComeInU.h"
#include "processing/ComplaintForm.h"
#include "processing/ProcessingStatements.h"
#include "processing/StaffU.h"
#include "platform/db/Connection.h"
#include "platform/report/ReportPreviewDialog.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/LookupCombo.h"
#include "platform/widgets/NullableDateEdit.h"
#include "tests/support/ComplaintList.h"
#include "tests/support/TestDb.h"
#include "tests/support/WindowTest.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <functional>
#include <memory>

namespace S = ProcessingStatements;
using ComplaintList::clickComplaint;
using ComplaintList::count;
using ComplaintList::grid;
using ComplaintList::listed;
using ComplaintList::search;
using ComplaintList::tabs;
using WindowTest::child;
using WindowTest::click;

namespace {
const QString kOfficer = QStringLiteral("3000000000001");  // level 3, holds complaints 1-7
const QString kOther = QStringLiteral("3000000000002");    // level 3, holds complaint 8
const QString kLevel1 = QStringLiteral("1000000000001");   // holds complaint 10
const QString kLevel2 = QStringLiteral("2000000000002");   // intake only
const QString kSpare = QStringLiteral("3000000000099");    // loses the right in one test; holds 11

// A message sink that also notes how many rows the list showed when each message appeared.
class ListAtMessage : public MessageSink {
public:
    // The sink in force is remembered before this object takes its place, and the destructor puts
    // it back. These sinks must therefore be destroyed in reverse order of creation, which local
    // variables in a test are.
    explicit ListAtMessage(std::function<int()> rows) : m_rows(std::move(rows)), m_previous(Messages::sink())
    {
        Messages::setSink(this);
    }
    ~ListAtMessage() override { Messages::setSink(m_previous); }
    // The row count is taken inside the call, at the moment the window reports. Reading it after
    // the action would only give the final state and could not show which came first, the message
    // or the emptied list.
    void information(QWidget *, const QString &text) override { seen << qMakePair(text, m_rows()); }
    void error(QWidget *, const QString &text) override { seen << qMakePair(text, m_rows()); }
    QList<QPair<QString, int>> seen;

private:
    std::function<int()> m_rows;
    MessageSink *m_previous;
};

// Notes the first print preview that opens while the watcher lives and closes it.
std::unique_ptr<QTimer> watchPreview(bool *seen, QString *title = nullptr)
{
    // The tests look at the flag straight after their click on print, so the timer has to fire
    // while that click is still running, from the event loop of the modal preview. The watcher
    // must therefore exist before the click.
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(20);
    QTimer *t = timer.get();
    // The lambda keeps the raw pointers it was given, so the caller's variables must outlive the
    // timer. The tests declare the flag before the watcher, which is then destroyed first.
    QObject::connect(t, &QTimer::timeout, t, [t, seen, title] {
        if (auto *dialog = qobject_cast<ReportPreviewDialog *>(QApplication::activeModalWidget())) {
            // Stopping before the dialog closes makes this a single shot: a second preview would
            // stay open and not be noted.
            t->stop();
            *seen = true;
            // The optional string receives the number of pages as decimal text.
            if (title)
                *title = QString::number(dialog->pageCount());
            // Closing the dialog ends its modal loop and lets the click in the test return.
            dialog->reject();
        }
    });
    t->start();
    return timer;
}
} // namespace

// Each test drives real windows against one database that is created once for the whole run. What
// the window stores is checked through sql(), which is given only the database name and not the
// window's connection, so a check does not lean on the session it is checking. init() puts the
// tables back between tests, and the ids expected below depend on that.
class TestProcessing : public QObject {
    Q_OBJECT

    TestDb::Params params;
    // Shared by the windows of every test that does not pass a connection of its own to open().
    Connection conn;

    // Trimming lets a single value be compared directly, for example a count with "10". Several
    // statements separated by semicolons may be passed in one call.
    QString sql(const QString &s) { return TestDb::sql(params.database, s).trimmed(); }

    // Returns a shown window whose first list has already arrived. Without a connection argument
    // it works on the shared one; a connection passed in must be declared before the window so
    // that it outlives it.
    std::unique_ptr<TStaffFrm> open(const QString &cid, Connection *c = nullptr)
    {
        auto w = std::make_unique<TStaffFrm>(c ? c : &conn);
        w->setSignedInUser(cid, QStringLiteral("ผู้ทดสอบ ") + cid);
        // The printed form's template is looked for below this folder, as Report/Report_001.rtm,
        // so the printing tests need it in the build folder.
        w->setProgramFolder(TestDb::buildDir());
        w->show();
        WindowTest::settle(w.get()); // the list is read off the window's thread
        return w;
    }

    // Click, continue, continue: the step pages of a complaint.
    static void toSteps(TStaffFrm *w, int id)
    {
        // The click selects the complaint, cxButton2 moves to tab 1 with the intake record and
        // cxButton3 to tab 2 with the steps. The row must be in the current list, so a closed
        // complaint needs a search with "all" first.
        clickComplaint(w, id);
        click(w, "cxButton2");
        click(w, "cxButton3");
        // A failing comparison in a helper marks the test as failed but by default returns only
        // from the helper, so the calling test runs on.
        QCOMPARE(tabs(w)->currentIndex(), 2);
    }

    static void setDate(QWidget *w, const char *name, const QDate &date)
    {
        child<NullableDateEdit>(w, name)->setDate(date); // as a pick in the calendar
    }
    // Select the whole date and delete it, as the officer does.
    static void clearDate(QWidget *w, const char *name)
    {
        // Real key presses are sent so that the editor's own handling of an emptied date is
        // tested. An empty date is an invalid QVariant, not some default day.
        auto *edit = child<NullableDateEdit>(w, name);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        QCOMPARE(edit->value(), QVariant());
    }
    static QString memo(QWidget *w, const char *name) { return child<QPlainTextEdit>(w, name)->toPlainText(); }

    // One handling record's step fields as stored: a_date|a_memo|b_date|b_memo|...|end_status.
    QString stored(int id)
    {
        // CONCAT_WS leaves out NULL arguments, which would shift all later fields, so each column
        // is wrapped in IFNULL. An untouched record reads "-|-|-|-|-|-|-|-|1|1": eight NULL step
        // fields, then end_status 1 and in_action_id 1. Because NULL shows as a dash, a field
        // stored as empty text would look different.
        return sql(QStringLiteral("SELECT CONCAT_WS('|', IFNULL(a_date,'-'), IFNULL(a_memo,'-'), IFNULL(b_date,'-'),"
                                  " IFNULL(b_memo,'-'), IFNULL(c_date,'-'), IFNULL(c_memo,'-'), IFNULL(d_date,'-'),"
                                  " IFNULL(d_memo,'-'), IFNULL(end_status,'-'), IFNULL(in_action_id,'-'))"
                                  " FROM data_level_detail WHERE id = %1")
                       .arg(id));
    }

private slots:
    void initTestCase()
    {
        // Set before any window exists, so that the formatting of numbers and dates does not
        // depend on the machine's own locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        params = TestDb::create(QStringLiteral("t_processing"),
                                {TestDb::sourceDir() + QStringLiteral("/tests/processing/fixture.sql")});
        TestDb::configure(conn, params);
        conn.open();
        // The tests change or delete rows in these two tables, and init() refills them from the
        // copies. The copies must be taken before the first test writes anything.
        sql(QStringLiteral("CREATE TABLE saved_detail AS SELECT * FROM data_level_detail;"
                           "CREATE TABLE saved_inc AS SELECT * FROM data_inc"));
    }

    // Each test starts from the fixture.
    void init()
    {
        // The same list names the target and the source columns, since arg() replaces both places
        // of %1. A column left out of it would come back with its default value after a complaint
        // was deleted.
        const QString cols = QStringLiteral(
            "id, full_name, cid, age, sex, occupation, numb, street, moo, home_name, tmb, amp, chw, telephone, memo_name,"
            " memo_list_user, email, call_status_id, type_org_id, ACTIVE, DATE_TIME_UPPART, m_file1, m_file2, a_year, a_numb_id");
        // The trigger goes first because a test that failed halfway may have left it, and it would
        // refuse the saves of later tests. Handling records are replaced as a whole. For
        // complaints, INSERT IGNORE only puts back rows that are gone, such as complaint 2 after
        // the withdrawal test; a row still present keeps its values, so a test that edits one has
        // to undo that itself. The last statement gives the spare officer the right again.
        sql(QStringLiteral("DROP TRIGGER IF EXISTS refuse_step;"
                           "DELETE FROM data_level_detail; INSERT INTO data_level_detail SELECT * FROM saved_detail;"
                           "INSERT IGNORE INTO data_inc (%1) SELECT %1 FROM saved_inc;"
                           "UPDATE user_regist SET mm_id = 3 WHERE user_cid = '3000000000099'")
                .arg(cols));
        // A test that left the shared connection closed does not make the following ones fail.
        if (!conn.isOpen())
            conn.open();
    }

    void rights_data()
    {
        QTest::addColumn<QString>("cid");
        QTest::addColumn<QList<int>>("ids"); // empty: denied
        QTest::newRow("level 3") << kOfficer << QList<int>{1, 2, 3};
        QTest::newRow("level 1") << kLevel1 << QList<int>{10};
        // This user is registered but still denied, whereas levels 1 and 3 are let in; the right
        // is not a matter of being at least some level.
        QTest::newRow("level 2 only") << kLevel2 << QList<int>{};
        QTest::newRow("not a member") << QStringLiteral("9999999999999") << QList<int>{};
    }
    void rights()
    {
        QFETCH(QString, cid);
        QFETCH(QList<int>, ids);
        // An empty list doubles as the sign for denied, so this table cannot describe a permitted
        // user who has no complaints.
        const bool allowed = !ids.isEmpty();
        // Created before the window, because the denial is reported while the window opens.
        MessageRecorder rec;
        auto w = open(cid);
        QCOMPARE(child<QLabel>(w.get(), "txtCID2")->text(), cid);
        QVERIFY(child<QLabel>(w.get(), "txtCID2")->isHidden());
        QCOMPARE(child<QLabel>(w.get(), "txtAdmin")->text(), QStringLiteral("ผู้ทดสอบ ") + cid);
        QCOMPARE(rec.texts(), allowed ? QStringList() : QStringList{QStringLiteral("ไม่มีสิทธิในการลงรับเรื่องเรียน!!!")});
        QCOMPARE(listed(w.get()), ids);
        QCOMPARE(count(w.get()), allowed ? QStringLiteral("รอลงรับ : %1 เรื่อง").arg(ids.size()) : QString()); // no count when denied
        QCOMPARE(tabs(w.get())->isVisible(), allowed);
        QCOMPARE(child<QPushButton>(w.get(), "cxButton2")->isEnabled(), allowed);
        QCOMPARE(tabs(w.get())->currentIndex(), 0);
        // The two later tabs stay locked, even for a permitted user, until a complaint has been
        // chosen and continued.
        QVERIFY(!tabs(w.get())->isTabEnabled(1) && !tabs(w.get())->isTabEnabled(2));
        if (allowed)
            return;
        // Denied: a search repeats the denial, print finds nothing, Exit closes.
        rec.clear();
        // The denial on a search has a different text from the one shown on opening, so both are
        // checked separately. The recorder is cleared first to leave only the messages of the two
        // actions here.
        search(w.get(), QString(), true);
        click(w.get(), "cxButton9");
        QCOMPARE(rec.texts(), (QStringList{QStringLiteral("ไม่มีสิทธิเข้าใช้งาน!!!"), QStringLiteral("ไม่มีข้อมูล!!!")}));
        QCOMPARE(listed(w.get()), QList<int>());
        click(w.get(), "cxButton4");
        QVERIFY(!w->isVisible());
        QCOMPARE(w->result(), int(QDialog::Rejected));
    }

    void rightWithdrawnWhileOpen()
    {
        auto w = open(kSpare);
        QCOMPARE(listed(w.get()), QList<int>{11});
        // The open window is not told of the change, so the next search has to read the right
        // afresh for the denial to appear.
        sql(QStringLiteral("UPDATE user_regist SET mm_id = 2 WHERE user_cid = '3000000000099'"));
        // The lambda refers to the window, which is declared earlier and therefore still exists
        // for as long as this sink is installed.
        ListAtMessage messages([&] { return grid(w.get())->model()->rowCount(); });
        search(w.get(), QString(), false);
        // The list is emptied before the message shows.
        QCOMPARE(messages.seen, (QList<QPair<QString, int>>{{QStringLiteral("ไม่มีสิทธิเข้าใช้งาน!!!"), 0}}));
        QCOMPARE(count(w.get()), QStringLiteral("รอลงรับ : %1 เรื่อง").arg(1)); // closing leaves the label
    }

    void list_data()
    {
        QTest::addColumn<QString>("text");
        // Without "all" the expected ids are those with end status 1 and an intake status other
        // than 4, that is 1, 2 and 3. Complaints 4 and 5 have end status 2 and 3, 6 has intake
        // status 4, and 7 has no end status, so these four need "all".
        QTest::addColumn<bool>("all");
        QTest::addColumn<QList<int>>("ids"); // in list order: oldest sending time first
        using L = QList<int>;
        // 8 is another officer's, 9 waits for intake: never listed.
        QTest::newRow("empty: the pending list") << "" << false << L{1, 2, 3};
        // The order follows the sending time and not the id: complaint 4 was sent on 2024-01-25
        // and so comes before complaint 2.
        QTest::newRow("empty, all: every received one") << "" << true << L{1, 4, 2, 6, 3, 5, 7};
        QTest::newRow("year-month") << "2024-02" << false << L{2, 3};
        QTest::newRow("year-month, all") << "2024-02" << true << L{2, 6, 3};
        QTest::newRow("part of a name") << "ใจดี" << false << L{1};
        QTest::newRow("part of a name, all") << "ใจดี" << true << L{1};
        QTest::newRow("part of a citizen number") << "00000022" << false << L{2};
        QTest::newRow("part of a subject") << "ไฟฟ้า" << false << L{2};
        QTest::newRow("end status 2 only with all") << "ขยะ" << false << L{};
        QTest::newRow("end status 2, all") << "ขยะ" << true << L{4};
        QTest::newRow("end status 3, all") << "เสียงดัง" << true << L{5};
        QTest::newRow("intake status 4 only with all") << "ซ้ำ" << false << L{};
        QTest::newRow("intake status 4, all") << "ซ้ำ" << true << L{6};
        QTest::newRow("no end status only with all") << "ท่อระบาย" << false << L{};
        QTest::newRow("no end status, all") << "ท่อระบาย" << true << L{7};
        // "All" widens the search by status only; the limit to the signed-in officer's own
        // complaints still holds.
        QTest::newRow("another officer's, all") << "ไฟฟ้าส่องสว่าง" << true << L{};
        // The quote has to reach the server as part of the search text. Placed unescaped in the
        // statement it would end the string literal and the search would fail.
        QTest::newRow("quote") << "O'Neil" << false << L{3};
        // The percent sign acts as the LIKE wildcard and matches everything. Taken literally it
        // would find only complaint 3, whose subject contains "100%".
        QTest::newRow("percent") << "%" << false << L{1, 2, 3};
        QTest::newRow("percent, all") << "%" << true << L{1, 4, 2, 6, 3, 5, 7};
        // The underscore stands for exactly one character, here the ด in "ไฟฟ้าดับบ่อย", the
        // subject of complaint 2.
        QTest::newRow("underscore keeps its LIKE meaning") << "ไฟฟ้า_ับ" << false << L{2};
        QTest::newRow("no match") << "ไม่มีเรื่องนี้" << true << L{};
    }
    void list()
    {
        QFETCH(QString, text);
        QFETCH(bool, all);
        QFETCH(QList<int>, ids);
        MessageRecorder rec;
        auto w = open(kOfficer);
        search(w.get(), text, all);
        QCOMPARE(listed(w.get()), ids);
        // The label counts the rows shown, also with "all". A search without a match gives a count
        // of 0 here, while a denied user sees an empty label.
        QCOMPARE(count(w.get()), QStringLiteral("รอลงรับ : %1 เรื่อง").arg(ids.size()));
        QCOMPARE(rec.texts(), QStringList());
    }

    void listShowsIconsAndPart1()
    {
        auto w = open(kOfficer);
        search(w.get(), QString(), true);
        DataGrid *g = grid(w.get());
        // The first column has no caption and holds the running number; the last two hold icons
        // only.
        const QStringList captions{QString(), QStringLiteral("วันที่ส่งเรื่อง"), QStringLiteral("ผู้รับผิดชอบ"),
                                   QStringLiteral("#1"), QStringLiteral("#2")};
        for (int c = 0; c < captions.size(); ++c)
            QCOMPARE(g->model()->headerData(c, Qt::Horizontal).toString(), captions.at(c));
        // QIcon has no comparison, so both the expected and the shown icon are rendered at 16
        // pixels and compared as images.
        const auto picture = [](const QString &name) { return QIcon(QStringLiteral(":/processing/icons/%1.png").arg(name)).pixmap(16).toImage(); };
        const auto iconAt = [&](int row, int col) {
            const QIcon icon = g->model()->index(row, col).data(Qt::DecorationRole).value<QIcon>();
            // A missing icon becomes an empty image, which is what the expected list holds for the
            // complaint without an end status.
            return icon.isNull() ? QImage() : icon.pixmap(16).toImage();
        };
        // Rows in order 1, 4, 2, 6, 3, 5, 7: intake status 2, 2, 1, 4, 2, 2, 2; end status 1, 2, 1, 1, 1, 3, NULL.
        const QImage tick = picture(QStringLiteral("tick")), cross = picture(QStringLiteral("cross")),
                     excluded = picture(QStringLiteral("excluded")), open = picture(QStringLiteral("open"));
        // The comparisons below prove little if two of these pictures look alike. Two pictures
        // that failed to load would also be equal, as empty images, and would be caught here.
        QVERIFY(tick != cross && tick != excluded && tick != open && cross != open && excluded != open);
        // Intake status 2 gives a tick, 1 a cross and 4 the excluded sign. End status 1 gives
        // open, 2 and 3 a tick, NULL nothing. The third row, complaint 2 with status 1 and 1,
        // therefore shows a cross and open.
        const QList<QImage> first{tick, tick, cross, excluded, tick, tick, tick};
        const QList<QImage> second{open, tick, open, open, open, tick, QImage()};
        for (int r = 0; r < 7; ++r) {
            QCOMPARE(iconAt(r, 3), first.at(r));
            QCOMPARE(iconAt(r, 4), second.at(r));
            QCOMPARE(g->cellText(r, 0), QString::number(r + 1));
        }
        QCOMPARE(g->cellText(1, 1), QStringLiteral("2024-01-25"));
        QCOMPARE(g->cellText(1, 2), QStringLiteral("นายสาม ผู้รับผิดชอบ"));
        // Sorting keeps each number with its row.
        g->sortByColumn(1, Qt::DescendingOrder);
        // Complaint 7 was the last of seven rows and is now the first. It still shows 7, so the
        // number belongs to the record and is not counted anew from the position on screen.
        QCOMPARE(g->cellText(0, 0), QStringLiteral("7"));
        QCOMPARE(g->cellText(0, 1), QStringLiteral("2024-03-05"));

        // Complaint 3 has a quote in the name and a percent sign in the subject, so the checks
        // also show that both characters arrive unchanged.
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
        QVERIFY(child<QLineEdit>(w.get(), "txtCid")->isReadOnly());

        // Tab 2: what intake recorded, every record field read only, the area by name.
        click(w.get(), "cxButton2");
        QCOMPARE(tabs(w.get())->currentIndex(), 1);
        QCOMPARE(child<QLineEdit>(w.get(), "txtID1")->text(), QStringLiteral("3"));
        QCOMPARE(child<QLineEdit>(w.get(), "cxDBTextEdit9")->text(), QStringLiteral("น้ำประปาไม่ไหล 100%"));
        QCOMPARE(child<NullableDateEdit>(w.get(), "txtDate2")->value(), QVariant(QDate(2024, 2, 21)));
        QCOMPARE(child<NullableDateEdit>(w.get(), "cxDBDateEdit1")->value(), QVariant(QDate(2024, 2, 21)));
        QCOMPARE(child<QTimeEdit>(w.get(), "txtTime2")->time(), QTime(9, 0));
        QCOMPARE(child<QLineEdit>(w.get(), "txtChk_Admin")->text(), kLevel1);
        // The area here is that of the complaint and differs from the complainant's address in
        // part 1, where the province is "บ้านเรา". An editor bound to the wrong one of the two
        // would fail this table.
        const QList<QPair<const char *, QString>> shown{
            {"txtTtype", QStringLiteral("ขอความช่วยเหลือ")}, {"txtPtype", QStringLiteral("ถนน ไฟฟ้า ประปา สาธารณูปโภค")},
            {"txtCHW", QStringLiteral("จังหวัดข้างเคียง")}, {"txtAMP", QStringLiteral("อำเภอเมืองข้างเคียง")},
            {"txtTMB", QStringLiteral("ตำบลหัวทุ่ง")}, {"txtAction", QStringLiteral("ไม่อยู่ในอำนาจหน้าที่")},
            {"txtA_User", QStringLiteral("นายสาม ผู้รับผิดชอบ")}};
        for (const auto &[name, text] : shown) {
            QCOMPARE(child<LookupCombo>(w.get(), name)->displayText(), text);
            QVERIFY2(!child<LookupCombo>(w.get(), name)->isEnabled(), name);
        }
        for (const char *name : {"txtDate2", "cxDBDateEdit1", "txtTime2", "txtChk_Admin"})
            QVERIFY2(!child<QWidget>(w.get(), name)->isEnabled(), name);
        QVERIFY(child<QWidget>(w.get(), "txtID2")->isHidden());
        // Every editor is reachable by its caption.
        for (QLabel *l : w->findChildren<QLabel *>())
            if (l->buddy())
                QVERIFY2(!l->text().isEmpty(), qPrintable(l->objectName()));
        QCOMPARE(child<QLabel>(w.get(), "lblEnd_Status")->buddy(), child<LookupCombo>(w.get(), "txtEnd_Status"));
    }

    // Continue, continue, steps 1 and 2 saved by step 2; a save with nothing changed; step 4
    // closes the complaint, which stays listed until the next search.
    void roadOfOneComplaint()
    {
        MessageRecorder rec;
        auto w = open(kOfficer);
        toSteps(w.get(), 2);
        QCOMPARE(child<QTabWidget>(w.get(), "cxPageControl2")->currentIndex(), 0);
        // The fixture has ten handling records, so a continue that inserted one would give 11.
        QCOMPARE(sql("select count(*) from data_level_detail"), QStringLiteral("10")); // continue writes nothing

        setDate(w.get(), "txtA_Date", QDate(2024, 2, 7));
        WindowTest::typeInto(w.get(), "txtA_Memo", QStringLiteral("ส่งต่อการไฟฟ้า"));
        child<QTabWidget>(w.get(), "cxPageControl2")->setCurrentIndex(1);
        setDate(w.get(), "txtB_Date", QDate(2024, 2, 8));
        WindowTest::typeInto(w.get(), "txtB_Memo", QStringLiteral("เสนอผู้ว่า"));
        // The buttons cxButton5 to cxButton8 save steps 1 to 4, but all steps belong to one
        // record. Saving step 2 therefore also writes the step 1 entries, which were never saved
        // on their own.
        click(w.get(), "cxButton6");
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("บันทึกขั้นที่ 2 สำเร็จ")});
        QCOMPARE(stored(2), QStringLiteral("2024-02-07|ส่งต่อการไฟฟ้า|2024-02-08|เสนอผู้ว่า|-|-|-|-|1|1"));
        // A successful save ends editing; after a failed one the query stays in Edit, as the tests
        // for failures check.
        QCOMPARE(w->DataQr.state(), Query::Browse);

        // Nothing changed: success, nothing written (a change behind the window's back survives).
        rec.clear();
        // The window still holds NULL for this field. If a save wrote every field instead of only
        // the changed ones, it would wipe out this text.
        sql("UPDATE data_level_detail SET c_memo = 'จากที่อื่น' WHERE id = 2");
        click(w.get(), "cxButton7");
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("บันทึกขั้นที่ 3 สำเร็จ")});
        QCOMPARE(stored(2), QStringLiteral("2024-02-07|ส่งต่อการไฟฟ้า|2024-02-08|เสนอผู้ว่า|-|จากที่อื่น|-|-|1|1"));

        // Step 4 with end status 2: stored; the row stays listed until the next search.
        rec.clear();
        child<QTabWidget>(w.get(), "cxPageControl2")->setCurrentIndex(3);
        setDate(w.get(), "txtD_Date", QDate(2024, 2, 20));
        WindowTest::typeInto(w.get(), "txtD_Memo", QStringLiteral("แจ้งผลแล้ว"));
        // Choosing by the shown text must store the matching key, which is the 2 before the last
        // field in the next check.
        WindowTest::choose(child<LookupCombo>(w.get(), "txtEnd_Status"), QStringLiteral("ส่งหน่วยงานที่เกี่ยวข้อง ยุติเรื่อง"));
        click(w.get(), "cxButton8");
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("บันทึกขั้นที่ 4 สำเร็จ")});
        QVERIFY(stored(2).endsWith(QStringLiteral("|2024-02-20|แจ้งผลแล้ว|2|1")));
        QCOMPARE(listed(w.get()), (QList<int>{1, 2, 3}));
        search(w.get(), QString(), false);
        // With end status 2 the complaint is no longer pending, so only the search drops it, not
        // the save.
        QCOMPARE(listed(w.get()), (QList<int>{1, 3}));
        // This also brings complaint 2 back into the list, which the next toSteps() needs in order
        // to click it.
        search(w.get(), QString(), true);
        QVERIFY(listed(w.get()).contains(2));
        // A step date can be cleared back to empty.
        toSteps(w.get(), 2);
        rec.clear();
        clearDate(w.get(), "txtB_Date");
        click(w.get(), "cxButton6");
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("บันทึกขั้นที่ 2 สำเร็จ")});
        // The cleared date is NULL again, while the memo of the same step and the fields of step 1
        // keep their values.
        QVERIFY(stored(2).startsWith(QStringLiteral("2024-02-07|ส่งต่อการไฟฟ้า|-|เสนอผู้ว่า|")));
    }

    // Unsaved step entries are dropped by a click and continue on another row; the first
    // complaint then shows its stored values.
    void clickAndContinueDropUnsavedEntries()
    {
        MessageRecorder rec;
        auto w = open(kOfficer);
        toSteps(w.get(), 1);
        WindowTest::typeInto(w.get(), "txtA_Memo", QStringLiteral("ยังไม่บันทึก"));
        clickComplaint(w.get(), 3);
        QCOMPARE(tabs(w.get())->currentIndex(), 0);
        // Clicking another row locks the later tabs again, so the steps of the former complaint
        // cannot be reached under the new selection.
        QVERIFY(!tabs(w.get())->isTabEnabled(1) && !tabs(w.get())->isTabEnabled(2));
        click(w.get(), "cxButton2");
        QCOMPARE(child<QLineEdit>(w.get(), "txtID1")->text(), QStringLiteral("3"));
        QCOMPARE(memo(w.get(), "txtA_Memo"), QString());
        toSteps(w.get(), 1);
        // Coming back reads the record from the database, so the memo is empty and not the text
        // typed earlier.
        QCOMPARE(memo(w.get(), "txtA_Memo"), QString());
        QCOMPARE(stored(1), QStringLiteral("-|-|-|-|-|-|-|-|1|1"));
        // The entries are dropped without a question or a warning.
        QCOMPARE(rec.texts(), QStringList());
    }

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
        auto w = open(kSpare);
        if (withdrawRight)
            sql(QStringLiteral("UPDATE user_regist SET mm_id = 2 WHERE user_cid = '3000000000099'"));
        // The search text matches nothing, so the list is empty in both cases. With the right
        // withdrawn the search also raises the denial, which the following clear() removes from
        // the recorder.
        search(w.get(), QStringLiteral("ไม่มีเรื่องนี้"), false);
        rec.clear();
        click(w.get(), "cxButton2");
        QCOMPARE(rec.texts(), QStringList{S::noComplaintSelected()});
        QVERIFY(!tabs(w.get())->isTabEnabled(1));
        QCOMPARE(tabs(w.get())->currentIndex(), 0);
        // No record may be open after the refused continue, since a later save would otherwise
        // have something to write to.
        QVERIFY(!w->DataQr.isActive());
        QCOMPARE(sql("select count(*) from data_level_detail"), QStringLiteral("10"));
    }

    // A save the server refuses or loses: the error report, no success, the entries stay in
    // editing, and a later save stores them.
    void failedSaveKeepsTheEntries_data()
    {
        QTest::addColumn<bool>("lostConnection");
        QTest::newRow("refused by the server") << false;
        QTest::newRow("connection lost") << true;
    }
    void failedSaveKeepsTheEntries()
    {
        QFETCH(bool, lostConnection);
        // The second case kills this session. A connection of its own keeps the shared one alive
        // for the other tests, and being declared before the window it also outlives it.
        Connection own;
        TestDb::configure(own, params);
        own.open();
        MessageRecorder rec;
        auto w = open(kOfficer, &own);
        toSteps(w.get(), 3);
        setDate(w.get(), "txtA_Date", QDate(2024, 2, 22));
        WindowTest::typeInto(w.get(), "txtA_Memo", QStringLiteral("รับเรื่องแล้ว"));
        child<QTabWidget>(w.get(), "cxPageControl2")->setCurrentIndex(2);
        WindowTest::typeInto(w.get(), "txtC_Memo", QStringLiteral("ประสานการประปา"));
        if (lostConnection) {
            // CONNECTION_ID() names the session that asks, so the question has to go through the
            // window's own connection. The KILL itself is sent by another route.
            Query id(&own);
            id.setSql(QStringLiteral("SELECT CONNECTION_ID()"));
            id.open();
            sql(QStringLiteral("KILL CONNECTION %1").arg(id.value(0, 0).toLongLong()));
        } else {
            // The trigger refuses every update of a handling record with an error, while reading
            // still works. The window can thus show the record but not save it.
            sql(QStringLiteral("CREATE TRIGGER refuse_step BEFORE UPDATE ON data_level_detail FOR EACH ROW "
                               "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused for the test'"));
        }
        click(w.get(), "cxButton7");
        // Exactly one message may appear, and it must be an error; a success text after it would
        // mislead the officer.
        QCOMPARE(rec.entries.size(), 1);
        QVERIFY(rec.entries.first().isError);
        QVERIFY(!rec.texts().contains(QStringLiteral("บันทึกขั้นที่ 3 สำเร็จ")));
        QCOMPARE(w->DataQr.state(), Query::Edit);
        QCOMPARE(memo(w.get(), "txtA_Memo"), QStringLiteral("รับเรื่องแล้ว"));
        QCOMPARE(memo(w.get(), "txtC_Memo"), QStringLiteral("ประสานการประปา"));
        QCOMPARE(child<NullableDateEdit>(w.get(), "txtA_Date")->value(), QVariant(QDate(2024, 2, 22)));
        // Neither step 1 nor step 3 was written, so the failed save left no half of the record
        // behind.
        QCOMPARE(stored(3), QStringLiteral("-|-|-|-|-|-|-|-|1|2"));

        rec.clear();
        sql(QStringLiteral("DROP TRIGGER IF EXISTS refuse_step"));
        // The same window saves again without any retyping. After the kill this can only succeed
        // if the connection is working again by then.
        click(w.get(), "cxButton7");
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("บันทึกขั้นที่ 3 สำเร็จ")});
        QCOMPARE(stored(3), QStringLiteral("2024-02-22|รับเรื่องแล้ว|-|-|-|ประสานการประปา|-|-|1|2"));
    }

    // Two windows hold the same handling record: each save writes only what its officer changed.
    void twoWindowsOnOneRecord_data()
    {
        QTest::addColumn<bool>("intakeSecond");
        QTest::newRow("two processing windows") << false;
        QTest::newRow("an intake window and a processing window") << true;
    }
    void twoWindowsOnOneRecord()
    {
        QFETCH(bool, intakeSecond);
        // Each window gets its own session, as two separate workplaces would have.
        Connection second;
        TestDb::configure(second, params);
        second.open();
        MessageRecorder rec;
        auto first = open(kOfficer);
        toSteps(first.get(), 1);
        setDate(first.get(), "txtA_Date", QDate(2024, 1, 12));
        WindowTest::typeInto(first.get(), "txtA_Memo", QStringLiteral("ของเจ้าหน้าที่เอ"));

        if (intakeSecond) {
            auto intake = std::make_unique<TComeInFrm>(&second);
            intake->setSignedInUser(kLevel1, QStringLiteral("ผู้ลงรับ"));
            intake->show();
            WindowTest::settle(intake.get());
            search(intake.get(), QStringLiteral("หน้าวัด"), true);
            clickComplaint(intake.get(), 1);
            // Intake opens the record before the other window saves, so from the next line on its
            // copy of the step fields is out of date.
            click(intake.get(), "cxButton2");
            click(first.get(), "cxButton5"); // the processing officer saves while intake holds the record
            WindowTest::choose(child<LookupCombo>(intake.get(), "txtAction"), QStringLiteral("อยู่ในอำนาจบางส่วน"));
            click(intake.get(), "cxButton3");
            QCOMPARE(rec.texts(), QStringList{QStringLiteral("บันทึกขั้นที่ 1 สำเร็จ")});
            // The step 1 entries survive and in_action_id has become 3. Had intake written its
            // whole outdated copy, the date and memo would be NULL again.
            QCOMPARE(stored(1), QStringLiteral("2024-01-12|ของเจ้าหน้าที่เอ|-|-|-|-|-|-|1|3"));
            return;
        }
        auto other = open(kOfficer, &second);
        // Both windows have now read the record with empty steps, and neither has saved yet.
        toSteps(other.get(), 1);
        child<QTabWidget>(other.get(), "cxPageControl2")->setCurrentIndex(1);
        setDate(other.get(), "txtB_Date", QDate(2024, 1, 13));
        WindowTest::typeInto(other.get(), "txtB_Memo", QStringLiteral("ของอีกหน้าต่าง"));
        click(first.get(), "cxButton5");
        click(other.get(), "cxButton6");
        QCOMPARE(rec.texts(), (QStringList{QStringLiteral("บันทึกขั้นที่ 1 สำเร็จ"), QStringLiteral("บันทึกขั้นที่ 2 สำเร็จ")}));
        // The second save changes only step 2. Writing all its fields would have put back the
        // empty step 1 that this window had read.
        QCOMPARE(stored(1), QStringLiteral("2024-01-12|ของเจ้าหน้าที่เอ|2024-01-13|ของอีกหน้าต่าง|-|-|-|-|1|1"));
    }

    // The filing channel withdrew the complaint while its record was open: nothing is written.
    void withdrawnComplaintIsNotSaved()
    {
        MessageRecorder rec;
        auto w = open(kOfficer);
        toSteps(w.get(), 2);
        WindowTest::typeInto(w.get(), "txtA_Memo", QStringLiteral("หลังถอนเรื่อง"));
        // Only the complaint is deleted; its handling record remains, so an update of that record
        // alone would still succeed. The save therefore has to look for the complaint itself.
        sql(QStringLiteral("DELETE FROM data_inc WHERE id = 2"));
        click(w.get(), "cxButton5");
        QCOMPARE(rec.texts(), QStringList{S::complaintWithdrawn(QStringLiteral("2"))});
        QVERIFY(rec.entries.first().isError);
        // The officer's text stays in the window although there is no longer a complaint to attach
        // it to.
        QCOMPARE(w->DataQr.state(), Query::Edit);
        QCOMPARE(stored(2), QStringLiteral("-|-|-|-|-|-|-|-|1|1"));
        // The list still shows it until the next search; clicking it now finds nothing to print.
        clickComplaint(w.get(), 2);
        rec.clear();
        click(w.get(), "cxButton9");
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("ไม่มีข้อมูล!!!")});
    }

    void printBeforeAnyClick()
    {
        MessageRecorder rec;
        auto w = open(kOfficer);
        QCOMPARE(w->ListQr.value(QStringLiteral("id")).toInt(), 1); // a row is selected, none clicked
        bool previewed = false;
        const auto watcher = watchPreview(&previewed);
        // Printing uses the complaint taken over by a click, not the row that is merely selected,
        // so there is nothing to print yet.
        click(w.get(), "cxButton9");
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("ไม่มีข้อมูล!!!")});
        QVERIFY(!previewed);
    }

    // After a click the form holds that complaint; keyboard moves change part 1, not the form.
    void printTheClickedComplaint()
    {
        MessageRecorder rec;
        auto w = open(kOfficer);
        clickComplaint(w.get(), 2);
        // The pending list is 1, 2, 3, so one step down from complaint 2 selects complaint 3
        // without a click.
        QTest::keyClick(grid(w.get()), Qt::Key_Down);
        QCOMPARE(w->ListQr.value(QStringLiteral("id")).toInt(), 3);
        QCOMPARE(child<QLineEdit>(w.get(), "txtMemoName")->text(), QStringLiteral("น้ำประปาไม่ไหล 100%"));
        QCOMPARE(w->formRow().value(QStringLiteral("id")).toInt(), 2);

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("form.pdf"));
        ComplaintForm::writePdf(pdf, w->programFolder(), w->formRow());
        const PdfText text = PdfText::read(pdf);
        // The words are joined without spaces, so the subject is also found where the text of the
        // PDF is split into several words.
        QString all;
        for (const PdfWord &word : text.words)
            all += word.text;
        QVERIFY2(baseLetters(all).contains(baseLetters(QStringLiteral("ไฟฟ้าดับบ่อย"))), qPrintable(all));
        QVERIFY(!text.find(QStringLiteral("2"), 21.431 + 1.323).isEmpty()); // the number in the first header line
        // Complaint 3 is the selected row at this point, and its subject must not reach the form
        // of complaint 2.
        QVERIFY(!baseLetters(all).contains(baseLetters(QStringLiteral("น้ำประปาไม่ไหล"))));

        bool previewed = false;
        const auto watcher = watchPreview(&previewed);
        click(w.get(), "cxButton9");
        QVERIFY(previewed);
        QCOMPARE(rec.texts(), QStringList());
    }

    void printWithoutTemplate()
    {
        MessageRecorder rec;
        QTemporaryDir dir;
        auto w = open(kOfficer);
        // Replaces the build folder set by open() with an empty one, so the template cannot be
        // found.
        w->setProgramFolder(dir.path());
        clickComplaint(w.get(), 1);
        bool previewed = false;
        const auto watcher = watchPreview(&previewed);
        click(w.get(), "cxButton9");
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("File not found: ")
                                          + QDir::toNativeSeparators(dir.path() + QStringLiteral("/Report/Report_001.rtm"))});
        QVERIFY(rec.entries.first().isError);
        // The missing template stops the printing before a preview opens, so no empty form is
        // shown.
        QVERIFY(!previewed);
    }

    // Readable at 1366 x 768: no caption, button or tab page is cut.
    void nothingCutAt1366x768()
    {
        auto w = open(kOfficer);
        // A maximised window would not take the size given next.
        w->setWindowState(Qt::WindowNoState);
        // The height of 700 leaves 68 of the 768 pixels for what surrounds the window.
        w->resize(1366, 700);
        // A window does not shrink below what its layout needs, so a larger minimum would mean
        // that it cannot fit the screen at all.
        QVERIFY(w->minimumSizeHint().width() <= 1366 && w->minimumSizeHint().height() <= 700);
        toSteps(w.get(), 1);
        auto *steps = child<QTabWidget>(w.get(), "cxPageControl2");
        for (int t = 0; t < 3; ++t) {
            tabs(w.get())->setCurrentIndex(t);
            // Only the third tab contains step pages, so six pages are looked at in total: one
            // each for the first two tabs and four for the third.
            for (int s = 0; s < (t == 2 ? 4 : 1); ++s) {
                steps->setCurrentIndex(s);
                // The layout of a page just switched to is worked out in the event loop, so
                // measuring before this would read old widths.
                QApplication::processEvents();
                for (QWidget *c : w->findChildren<QWidget *>()) {
                    // Our own captions and buttons, not the editors' inner parts.
                    if (!c->isVisible() || c->objectName().isEmpty() || c->objectName().startsWith(QLatin1String("qt_"))
                        || !(qobject_cast<QLabel *>(c) || qobject_cast<QAbstractButton *>(c)))
                        continue;
                    // A widget narrower than its minimum hint cannot show its whole text. Only the
                    // width is compared; the failure text names the widget, its class, the tab and
                    // the step.
                    QVERIFY2(c->width() >= c->minimumSizeHint().width(),
                             qPrintable(QStringLiteral("%1 %2 on tab %3/%4").arg(c->objectName(), QLatin1String(c->metaObject()->className())).arg(t).arg(s)));
                }
            }
        }
    }
};

// The class is declared in a source file, so the moc file included below is needed for its
// Q_OBJECT code to be built. The macro supplies main() with a QApplication, which the windows
// require.
QTEST_MAIN(TestProcessing)
#include "tst_processing.moc"
