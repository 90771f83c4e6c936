// Faults against a private MariaDB of this program's own (it restarts it): the server restarted
// while an editing window holds typed values, an export into a full disk, an unusable settings file,
// a cut form template, and hostile text in every field that reaches SQL. Each row checks what the
// officer sees and compares the table rows before and after.

#include "data/Connect2U.h"
#include "intake/ComeInU.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportTemplate.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/LookupCombo.h"
#include "platform/widgets/NullableDateEdit.h"
#include "processing/ProcessingStatements.h"
#include "processing/StaffU.h"
#include "registries/DepartU.h"
#include "registries/OrganizeU.h"
#include "registries/RegistU.h"
#include "tests/support/TestDb.h"
#include "tests/support/WindowTest.h"
#include "tracking/SearchU.h"
#include "tracking/TrackingStatements.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using namespace WindowTest;

// The intake windows sign in as this officer, and the number comes back in the stored row: after
// the save in serverRestarted() the dump must hold "4|2222222222222|2|", where the second part is
// chk_admin.
const QString kOfficer = QStringLiteral("2222222222222");
const QString kStaffOfficer = QStringLiteral("3000000000001"); // processing: holds complaints 1-7

// Directory handed to the scripts/db tool to say which server to stop or start. It is an empty
// string when the variable is not set.
QString dbDir() { return qEnvironmentVariable("VELMORA_TESTDB_DIR"); }

// Runs the scripts/db tool and waits up to 300000 ms, five minutes, for it to end with exit code
// 0. QVERIFY leaves this helper and not its caller, so after a failed run the failure is recorded
// while the calling code goes on to its next line.
void runDb(const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    // The given environment replaces the inherited one as a whole. A caller that adds variables
    // has to start from a copy of the system environment, as restartServerUp() does.
    p.setProcessEnvironment(env);
    p.start(TestDb::sourceDir() + QStringLiteral("/scripts/db"), args);
    QVERIFY(p.waitForFinished(300000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
}


// Clicks the intake list row of a complaint.
void clickComplaint(TComeInFrm *w, int id)
{
    DataGrid *g = child<DataGrid>(w, "cxGrid1DBTableView1");
    // Grid rows and dataset rows are numbered apart, so the grid row r is turned into a ListQr row
    // with sourceRow() before the id is read. The click then uses the grid's own row number.
    for (int r = 0; r < g->model()->rowCount(); ++r) {
        if (w->ListQr.value(g->sourceRow(r), w->ListQr.fieldIndex(QStringLiteral("id"))).toInt() == id) {
            // The row has to be in view before visualRect() is asked for its place. For a row
            // scrolled out, the centre would lie outside the viewport and the click would miss it.
            g->scrollTo(g->model()->index(r, 1));
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(r, 1)).center());
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("complaint %1 is not listed").arg(id)));
}
} // namespace

// One private server holds four databases, each with its own long-lived connection. init() puts
// the intake and registry tables back and reopens all four connections before every row, because a
// restart in one test breaks the sessions of the others too. A test then opens a window on one of
// the connections, takes a copy of the rows through sql(), causes the fault, and compares
// messages, window state and rows. The processing and tracking databases are filled once and keep
// what a test writes.
class TestFaults : public QObject {
    Q_OBJECT

    TestDb::Params intakeDb, regDb, procDb, trackDb;
    // The windows are given pointers to these connections. As members of the test object they
    // outlive each window, which is local to one test function.
    Connection intakeConn, regConn, procConn, trackConn;
    QTemporaryDir exportDir;
    QString regFixture, intakeReset;

    // Reads and writes through the TestDb helper, not through the window's connection, so a check
    // does not depend on the state the fault left there. The trim removes the final line break, so
    // splitting at line breaks gives one entry per row. An empty result would still split into one
    // empty entry, so the "one row more" checks need a table that already has rows.
    QString sql(const TestDb::Params &p, const QString &s) { return TestDb::sql(p.database, s).trimmed(); }

    // One editing window with typed values, as the fault rows see it.
    struct Editing {
        // Owns the window. Moving the struct out of openTyped() moves this ownership along, and
        // the window is destroyed with the struct at the end of the test.
        std::unique_ptr<QDialog> dialog;
        // Points at a dataset inside the dialog's form, so it must not be used once the dialog is
        // gone.
        Query *query = nullptr;
        QString saveButton;
        // Lists the table the window saves into, ordered by its key. The fixed order makes the
        // before and after lists comparable, and it puts a row with a new highest key last.
        QString dumpSql;
        const TestDb::Params *db = nullptr;
        QStringList typedFields; // line edits holding typed text
    };

    // Opens the named window, brings it to a new unsaved record and fills it in, leaving the save
    // to the caller. The intake window returns early: it is filled from lists, ignores the text
    // argument and leaves typedFields empty, so a loop over those fields checks nothing for it.
    // Any name other than intake, organize or depart opens the registration window.
    Editing openTyped(const QString &which, const QString &text)
    {
        Editing e;
        if (which == QLatin1String("intake")) {
            auto *w = new TComeInFrm(&intakeConn);
            e.dialog.reset(w);
            w->setSignedInUser(kOfficer, QStringLiteral("นายสอง ลงรับ"));
            w->show();
            // The complaint list must have arrived before clickComplaint() searches it for a row.
            WindowTest::settle(w);
            // Complaint 4 can be received afresh each time, because init() deletes every
            // data_level_detail row except those of complaints 5 and 6.
            clickComplaint(w, 4);
            click(w, "cxButton2");
            pick(w, "txtTtype", QStringLiteral("แจ้งเบาะแส"));
            pick(w, "txtPtype", QStringLiteral("ยาเสพติด"));
            pick(w, "txtA_User", QStringLiteral("นายสาม ผู้รับผิดชอบ"));
            e.query = &w->DataQr;
            e.saveButton = QStringLiteral("cxButton3");
            // concat_ws leaves out NULL columns together with their separator, so a row can show
            // fewer than five parts. The registry dumps further down use concat, which turns
            // wholly NULL if one part is NULL, and therefore wrap the name in ifnull.
            e.dumpSql = QStringLiteral("select concat_ws('|', id, chk_admin, type_org_id, call_status_id, a_user)"
                                       " from data_level_detail order by id");
            e.db = &intakeDb;
            return e;
        }
        QString field;
        if (which == QLatin1String("organize")) {
            auto *f = new TOrganizeFrm(&regConn);
            e.dialog.reset(f);
            e.query = &f->DataQr;
            field = QStringLiteral("cxDBTextEdit1");
            e.dumpSql = QStringLiteral("select concat(org_id, '|', ifnull(org_full_name, 'NULL')) from organize_list order by org_id");
        } else if (which == QLatin1String("depart")) {
            auto *f = new TDepartFrm(&regConn);
            e.dialog.reset(f);
            // This window has two datasets. The one under test is SubQr, which saves into
            // organize_sub_list.
            e.query = &f->SubQr;
            field = QStringLiteral("cxDBTextEdit4");
            e.dumpSql = QStringLiteral("select concat(org_sub_id, '|', org_id, '|', ifnull(org_sub_full_name, 'NULL'))"
                                       " from organize_sub_list order by org_sub_id");
        } else {
            auto *f = new TRegistFrm(&regConn);
            e.dialog.reset(f);
            e.query = &f->UserQr;
            field = QStringLiteral("cxDBTextEdit2");
            e.dumpSql = QStringLiteral("select concat(user_id, '|', ifnull(user_fullname, 'NULL')) from user_regist order by user_id");
        }
        e.db = &regDb;
        e.saveButton = QStringLiteral("btnSave");
        e.dialog->show();
        // A failed check has to end the run with qFatal here: QVERIFY returns without a value,
        // which a function returning Editing cannot do.
        if (!QTest::qWaitForWindowExposed(e.dialog.get()))
            qFatal("window not shown");
        WindowTest::settle(e.dialog.get()); // the list is read off the window's thread
        // A new organize_sub_list row also carries an org_id, so a row of the window's grid is
        // selected before btnAdd is clicked.
        if (which == QLatin1String("depart"))
            clickCell(child<DataGrid>(e.dialog.get(), "cxGrid1DBTableView1"), 0);
        click(e.dialog.get(), "btnAdd");
        auto *edit = child<QLineEdit>(e.dialog.get(), field.toLatin1());
        // hostileField() passes an empty text: nothing is typed here, and that test fills the
        // field of its own row afterwards.
        type(edit, text);
        e.typedFields << field;
        return e;
    }

    // Stops the one server behind all four databases. A test that calls this has to bring the
    // server up again, or the init() of the next row cannot connect.
    void restartServerDown()
    {
        runDb({QStringLiteral("stop"), dbDir()});
    }
    void restartServerUp()
    {
        // The server must return on the same port with the same password. The Connection objects
        // were configured once in initTestCase() and the open windows go on using them, so a new
        // port would look like a server that is still down. The last line checks the port.
        const TestDb::Params s = TestDb::server();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMORA_DB_WANT_PORT"), QString::number(s.port));
        env.insert(QStringLiteral("VELMORA_DB_WANT_PASSWORD"), s.password);
        runDb({QStringLiteral("start"), dbDir()}, env);
        QCOMPARE(TestDb::server().port, s.port);
    }

private slots:
    void initTestCase()
    {
        // Fixes the default locale so that dates and numbers read the same whatever the machine is
        // set to.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        intakeDb = TestDb::create(QStringLiteral("t_faults_intake"),
                                  {TestDb::sourceDir() + QStringLiteral("/tests/intake/fixture.sql")});
        const QString regFixtureFile = TestDb::sourceDir() + QStringLiteral("/tests/registries/fixture.sql");
        regDb = TestDb::create(QStringLiteral("t_faults_reg"), {regFixtureFile});
        QFile f(regFixtureFile);
        // A check that fails in initTestCase() keeps Qt Test from running the test functions, so
        // none of them starts without its fixture.
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Kept as text because init() runs the whole registry fixture again before every row.
        regFixture = QString::fromUtf8(f.readAll());
        procDb = TestDb::create(QStringLiteral("t_faults_proc"),
                                {TestDb::sourceDir() + QStringLiteral("/tests/processing/fixture.sql")});
        trackDb = TestDb::create(QStringLiteral("t_faults_track"),
                                 {TestDb::sourceDir() + QStringLiteral("/tests/tracking/fixture.sql")});
        // Titles and names holding the hostile characters, so that a literal match has something to find.
        sql(procDb, QStringLiteral("UPDATE data_inc SET full_name = 'ร้าน O''Neil \"ดี\"' WHERE id = 1;"
                                   "UPDATE data_inc SET memo_name = 'C:\\\\temp 100% a_b !' WHERE id = 2;"
                                   "UPDATE data_inc SET memo_name = 'x'';-- ก\u0E48' WHERE id = 5"));
        // Two layers of escaping apply: four backslashes in the source are two in the SQL and one
        // in the table, and a doubled quote is stored as a single one. Complaint 6 ends up as
        // C:\temp 100% a_b ! in memo_name. init() does not restore this database, so the values
        // stay for the whole run.
        sql(trackDb, QStringLiteral("UPDATE data_inc SET memo_name = 'ร้าน O''Neil \"ดี\"' WHERE id = 1;"
                                    "UPDATE data_inc SET memo_name = 'C:\\\\temp 100% a_b !' WHERE id = 6;"
                                    "UPDATE data_inc SET a_numb_id = 'x'';-- ก\u0E48' WHERE id = 7"));
        TestDb::configure(intakeConn, intakeDb);
        TestDb::configure(regConn, regDb);
        TestDb::configure(procConn, procDb);
        TestDb::configure(trackConn, trackDb);
        intakeConn.open();
        regConn.open();
        QVERIFY(exportDir.isValid());
    }

    void init()
    {
        // Removes what an earlier row received, such as complaint 4. The rows of complaints 5 and
        // 6 stay, which also keeps the table from being empty for the row counts.
        sql(intakeDb, QStringLiteral("DELETE FROM data_level_detail WHERE id NOT IN (5, 6)"));
        sql(regDb, regFixture);
        // Fresh connections: one left idle across a restart fails its next statement once.
        for (Connection *c : {&intakeConn, &regConn, &procConn, &trackConn}) {
            c->close();
            c->open();
        }
    }

    // The server goes down under a window holding typed values, and comes back.
    void serverRestarted_data()
    {
        QTest::addColumn<QString>("window");
        for (const char *w : {"intake", "organize", "depart", "regist"})
            QTest::newRow(w) << QString::fromLatin1(w);
    }
    void serverRestarted()
    {
        QFETCH(QString, window);
        // The apostrophe makes the final save prove two things at once: that the typed text
        // survived the outage and that it is stored character for character.
        const QString typed = QStringLiteral("ชื่อที่พิมพ์ไว้ O'Neil");
        MessageRecorder rec;
        Editing e = openTyped(window, typed);
        // No message may have come from opening and filling the window, so the two counted below
        // belong to the two failed saves.
        QCOMPARE(rec.texts(), QStringList());
        // Has to be read before the stop, since sql() needs the running server as well.
        const QStringList before = sql(*e.db, e.dumpSql).split(u'\n');

        restartServerDown();
        click(e.dialog.get(), e.saveButton.toLatin1()); // the server is gone
        click(e.dialog.get(), e.saveButton.toLatin1()); // and still down: cannot connect
        QCOMPARE(rec.entries.size(), 2);
        for (const auto &m : rec.entries) {
            QVERIFY(m.isError);
            QVERIFY2(m.text.contains(QStringLiteral("การเชื่อมต่อกับเซิร์ฟเวอร์ฐานข้อมูลขาดหาย")), qPrintable(m.text));
        }
        // The record must still be a pending insert. The third click, after the restart, saves
        // this same record without anything being typed again.
        QCOMPARE(e.query->state(), Query::Insert);
        for (const QString &f : e.typedFields)
            QCOMPARE(child<QLineEdit>(e.dialog.get(), f.toLatin1())->text(), typed);
        restartServerUp();
        QCOMPARE(sql(*e.db, e.dumpSql).split(u'\n'), before); // nothing written meanwhile

        // Same window and same Connection object, with no reopening by the test: the program has
        // to reconnect by itself. The message count staying at 2 shows that this save raised no
        // error.
        click(e.dialog.get(), e.saveButton.toLatin1());
        QCOMPARE(rec.entries.size(), 2);
        const QStringList after = sql(*e.db, e.dumpSql).split(u'\n');
        QCOMPARE(after.size(), before.size() + 1); // stored once
        // In the registry windows the new row has the highest key and is last in the dump, so its
        // end must be the typed name. The intake row is looked up by its beginning instead:
        // complaint 4, received by kOfficer, type_org_id 2. Exactly one row may match.
        if (window != QLatin1String("intake"))
            QVERIFY2(after.last().endsWith(u'|' + typed), qPrintable(after.last()));
        else
            QVERIFY2(after.filter(QStringLiteral("4|2222222222222|2|")).size() == 1, qPrintable(after.join(u',')));
        click(e.dialog.get(), e.saveButton.toLatin1()); // a second save writes nothing more
        QCOMPARE(sql(*e.db, e.dumpSql).split(u'\n').size(), before.size() + 1);
    }

    // The processing window holds typed step values when the server goes down, and comes back.
    void processingServerRestarted()
    {
        // The client doubles a backslash in its output: shown as <bs>.
        const QString dump = QStringLiteral(
            "select concat_ws('|', id, ifnull(a_date,'-'), ifnull(replace(a_memo, char(92), '<bs>'),'-'),"
            " ifnull(b_date,'-'), ifnull(b_memo,'-'), ifnull(c_date,'-'), ifnull(c_memo,'-'), ifnull(end_status,'-'))"
            " from data_level_detail order by id");
        MessageRecorder rec;
        TStaffFrm w(&procConn);
        w.setSignedInUser(kStaffOfficer, QStringLiteral("นายสาม ผู้รับผิดชอบ"));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        WindowTest::settle(&w);
        DataGrid *g = child<DataGrid>(&w, "cxGrid1DBTableView1");
        // Stays -1 when complaint 3 is not listed, and the check after the loop then stops the
        // test before a click lands on an invalid row.
        int row = -1;
        for (int r = 0; r < g->model()->rowCount(); ++r)
            if (w.ListQr.value(g->sourceRow(r), w.ListQr.fieldIndex(QStringLiteral("id"))).toInt() == 3)
                row = r;
        QVERIFY(row >= 0);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(row, 1)).center());
        click(&w, "cxButton2");
        click(&w, "cxButton3");
        child<NullableDateEdit>(&w, "txtA_Date")->setDate(QDate(2024, 2, 22));
        const QString memoA = QStringLiteral("รับเรื่องแล้ว O'Neil \\ ';--");
        const QString memoC = QStringLiteral("ประสานการประปา");
        auto *a = child<QPlainTextEdit>(&w, "txtA_Memo");
        a->setFocus();
        type(a, memoA);
        // The memo of the third step sits on the page with index 2. The page must be brought to
        // the front first, since a widget on a hidden page cannot take the focus for typing.
        child<QTabWidget>(&w, "cxPageControl2")->setCurrentIndex(2);
        auto *c = child<QPlainTextEdit>(&w, "txtC_Memo");
        c->setFocus();
        type(c, memoC);
        QCOMPARE(rec.texts(), QStringList());
        // Complaint 3 is still untouched here and reads "3|-|-|-|-|-|-|1": no dates, no memos,
        // end_status 1. The expected result below is built from this line.
        const QStringList before = sql(procDb, dump).split(u'\n');

        restartServerDown();
        // A failed check returns from the function at once. The guard then starts the server so
        // that later tests find it running, and this flag keeps it from starting the server a
        // second time once the normal path has done so.
        bool down = true;
        const auto back = qScopeGuard([&] { // also when a check below fails
            if (down)
                restartServerUp();
        });
        click(&w, "cxButton7"); // the server is gone
        click(&w, "cxButton7"); // and still down: cannot connect
        QCOMPARE(rec.entries.size(), 2);
        for (const auto &m : rec.entries) {
            QVERIFY(m.isError);
            QVERIFY2(m.text.contains(QStringLiteral("การเชื่อมต่อกับเซิร์ฟเวอร์ฐานข้อมูลขาดหาย")), qPrintable(m.text));
        }
        QCOMPARE(w.DataQr.state(), Query::Edit);
        QCOMPARE(a->toPlainText(), memoA);
        QCOMPARE(c->toPlainText(), memoC);
        QCOMPARE(child<NullableDateEdit>(&w, "txtA_Date")->value(), QVariant(QDate(2024, 2, 22)));
        restartServerUp();
        down = false;
        QCOMPARE(sql(procDb, dump).split(u'\n'), before); // nothing written meanwhile

        // Forgets the two failure messages, so the next comparison sees just what the successful
        // save says.
        rec.clear();
        click(&w, "cxButton7");
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("บันทึกขั้นที่ 3 สำเร็จ")});
        QStringList expected = before;
        const int i = expected.indexOf(QStringLiteral("3|-|-|-|-|-|-|1"));
        QVERIFY(i >= 0);
        // Only the parts that were filled in change: a_date, a_memo and c_memo. The steps left
        // empty keep their dashes, giving "3|2024-02-22|memo A|-|-|-|memo C|1". The backslash in
        // memo A is written as <bs>, the same replacement the dump query makes, and it is done on
        // a copy because memoA is still compared with the widget's text.
        expected[i] = QStringLiteral("3|2024-02-22|%1|-|-|-|%2|1")
                          .arg(QString(memoA).replace(u'\\', QStringLiteral("<bs>")), memoC);
        QCOMPARE(sql(procDb, dump).split(u'\n'), expected); // stored once, no other row touched
        click(&w, "cxButton7"); // a second save writes nothing more
        QCOMPARE(sql(procDb, dump).split(u'\n'), expected);
    }

    // The tracking export into a full disk (a file-size limit on this process): a clear error
    // naming the workbook, the previous one untouched, nothing opened.
    void trackingExportDiskFull()
    {
        const QString startDir = QDir::currentPath();
        // The export writes its workbook into the current directory, so the test moves into its
        // temporary folder. The guard on the next line moves back however the test ends.
        QVERIFY(QDir::setCurrent(exportDir.path()));
        const auto home = qScopeGuard([&] { QDir::setCurrent(startDir); });
        const QString book = QDir::current().absoluteFilePath(QStringLiteral("สรุปข้อมูล TVN.xls"));
        // 22 characters of text and 1000 of filler, 1022 bytes in all. They are compared byte for
        // byte after the refused export, so a truncated or partly overwritten workbook would show.
        const QByteArray previousBytes = QByteArray("the previous workbook ") + QByteArray(1000, 'x');
        {
            // The inner block closes the file, so its content is on disk before the export runs.
            QFile previous(book);
            QVERIFY(previous.open(QIODevice::WriteOnly));
            previous.write(previousBytes);
        }
        MessageRecorder rec;
        QList<QUrl> opened;
        TSearchFrm w(&trackConn);
        // The window hands its finished workbook to this function. It records the address, so no
        // desktop program starts and the test can tell whether anything was opened.
        w.setOpener([&opened](const QUrl &url) { opened << url; });
        w.resize(1200, 700);
        w.show();
        child<NullableDateEdit>(&w, "txtDate1")->setValue(QDate(2023, 6, 1));
        child<NullableDateEdit>(&w, "txtDate2")->setValue(QDate(2023, 6, 30));
        click(&w, "cxButton2");
        QCOMPARE(rec.texts(), QStringList());
        QCOMPARE(w.ListQr.recordCount(), 1200); // some hundred kilobytes of workbook

        rlimit old{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        // Only the soft limit is lowered, to 32768 bytes. The hard limit stays as it was, which
        // lets the process raise the soft limit again without special rights.
        small.rlim_cur = 32 * 1024;
        // Left at its default action, this signal would end the test process at the first write
        // past the limit.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN); // write() fails with EFBIG instead
        {
            // The limit covers every file this process writes, not just the workbook, so it is
            // lifted right after the click and before the checks. The guard is set up before the
            // limit is lowered, so a failed check cannot leave the limit in place.
            const auto restore = qScopeGuard([&] {
                ::setrlimit(RLIMIT_FSIZE, &old);
                // Comes after the limit is raised. In the other order a write in between could
                // still meet the limit with the default action back in force.
                std::signal(SIGXFSZ, oldHandler);
            });
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
            click(&w, "cxButton3");
        }
        // Reuses the variable to read the limit back, which proves the guard restored it before
        // the second export.
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &small), 0);
        QCOMPARE(small.rlim_cur, old.rlim_cur);

        QCOMPARE(rec.entries.size(), 1);
        QVERIFY(rec.entries.first().isError);
        QVERIFY2(rec.last().contains(QDir::toNativeSeparators(book)), qPrintable(rec.last()));
        qInfo("refused: %s", qPrintable(rec.last().left(200)));
        QVERIFY(opened.isEmpty());
        QFile previous(book);
        QVERIFY(previous.open(QIODevice::ReadOnly));
        QCOMPARE(previous.readAll(), previousBytes);
        // The folder holds the old workbook and nothing else, so the refused export left no
        // partial or temporary file behind.
        QCOMPARE(QDir::current().entryList(QDir::Files), QStringList{QStringLiteral("สรุปข้อมูล TVN.xls")});
        QVERIFY(!child<QProgressBar>(&w, "exportProgress")->isVisible());

        // Room again: the same export writes the workbook and opens it.
        rec.clear();
        click(&w, "cxButton3");
        QCOMPARE(rec.texts(), QStringList());
        QCOMPARE(opened.size(), 1);
        // The finished workbook is larger than the limit used above, which shows that the first
        // export really ran into it.
        QVERIFY(QFileInfo(book).size() > 32 * 1024);
    }


    // Hostile text in every field that reaches SQL. A stored text reads back exactly; a refused
    // one leaves a clear message, the row still in editing and the table as it was; a search
    // finds exactly the rows holding the text literally. None runs as SQL, none crashes.
    void hostileField_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("column"); // table.column the field is stored in
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("stored");
        struct F { const char *window, *field, *column; int length; };
        const F fields[] = {{"organize", "cxDBTextEdit1", "organize_list.org_full_name", 200},
                            {"organize", "cxDBTextEdit2", "organize_list.org_sort_name", 100},
                            {"depart", "cxDBTextEdit4", "organize_sub_list.org_sub_full_name", 200},
                            {"regist", "cxDBTextEdit2", "user_regist.user_fullname", 100}};
        // Four fields times eleven texts make 44 rows. The column and the text's name together
        // form the row's name, which keeps the names distinct.
        for (const F &f : fields) {
            const auto row = [&](const char *name, const QString &text, bool stored) {
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(f.column), QLatin1String(name))))
                    << QString::fromLatin1(f.window) << QString::fromLatin1(f.field) << QString::fromLatin1(f.column)
                    << f.length << text << stored;
            };
            row("quote", QStringLiteral("ร้าน O'Neil"), true);
            row("double quote", QStringLiteral("ร้าน \"ดี\""), true);
            row("backslashes", QStringLiteral("C:\\temp\\ \\' \\"), true);
            row("percent and underscore", QStringLiteral("100% a_b !"), true);
            row("statement end and comment", QStringLiteral("x'); DROP TABLE organize_list; -- "), true);
            row("NUL byte", QStringLiteral("ก") + QChar(0) + QStringLiteral("ข"), true);
            row("Thai marks alone and doubled", QStringLiteral("\u0E31\u0E48ก\u0E35\u0E35\u0E48\u0E48 \u0E4C"), true);
            // Lengths count characters, not bytes. This Thai letter takes three bytes in UTF-8, so
            // 200 of them are 600 bytes and must still fit a column of 200.
            row("exactly the column's length", QString(f.length, QChar(0x0E01)), true);
            row("one past the column's length", QString(f.length + 1, QChar(0x0E01)), false);
            row("10,000 characters", QString(10000, QChar(0x0E02)), false);
            // The emoji lies outside the 16-bit range and is a pair of units in a QString. It must
            // be refused, and the message names it by its code point.
            row("emoji", QStringLiteral("ร้าน😀"), false);
        }
    }
    void hostileField()
    {
        QFETCH(QString, window);
        QFETCH(QString, field);
        QFETCH(QString, column);
        QFETCH(int, length);
        QFETCH(QString, text);
        QFETCH(bool, stored);
        Q_UNUSED(length);
        MessageRecorder rec;
        // Opened with no text, because the field under test can differ from the one openTyped()
        // fills. For organize that is cxDBTextEdit1, while some rows test cxDBTextEdit2.
        Editing e = openTyped(window, QString());
        auto *edit = child<QLineEdit>(e.dialog.get(), field.toLatin1());
        edit->setFocus();
        edit->selectAll();
        // Of the texts in the table just the 10,000 character one is inserted in one go. The
        // longest typed one has 201 characters.
        if (text.size() > 300) { // pasted rather than typed key by key
            edit->insert(text);
            QTest::keyClick(edit, Qt::Key_End);
        } else {
            type(edit, text);
        }
        // Later checks compare with what the field holds, not with the test's own text, so
        // anything the widget changes while taking the text in is not blamed on the save.
        const QString shown = edit->text();
        const QString table = column.section(u'.', 0, 0);
        const QString col = column.section(u'.', 1);
        const QString countSql = QStringLiteral("select count(*) from %1").arg(table);
        const QString before = sql(regDb, countSql);
        click(e.dialog.get(), "btnSave");
        // One of the texts spells out a statement that drops organize_list. The table must still
        // exist after every save, whether the text was stored or refused.
        QCOMPARE(sql(regDb, QStringLiteral("select count(*) from information_schema.tables where table_schema = database()"
                                           " and table_name = 'organize_list'")),
                 QStringLiteral("1"));
        if (stored) {
            QCOMPARE(rec.texts(), QStringList());
            QCOMPARE(sql(regDb, countSql).toInt(), before.toInt() + 1);
            Query q(&regConn);
            // The newest row is found by its key. After both replacements the first field reads
            // "select org_full_name v from organize_list order by org_id desc limit 1". Plain
            // "order by 1" would sort by the text itself and could return another row. The value
            // is read through the program's connection because the command line client doubles
            // backslashes and sql() trims blanks.
            q.setSql(QStringLiteral("select %1 v from %2 order by 1 desc limit 1")
                         .arg(col, table)
                         .replace(QStringLiteral("order by 1"),
                                  QStringLiteral("order by %1").arg(table == QLatin1String("organize_list") ? QStringLiteral("org_id")
                                                                    : table == QLatin1String("user_regist") ? QStringLiteral("user_id")
                                                                                                             : QStringLiteral("org_sub_id"))));
            q.open();
            QCOMPARE(q.value(QStringLiteral("v")).toString(), shown);
            qInfo("stored literally (%lld characters)", qlonglong(shown.size()));
        } else {
            // A refusal takes one of two forms: the text is too long for the column, or it holds a
            // character that cannot be stored. Either way there is one error message, the count is
            // unchanged, and the record with its text stays open for correction.
            QCOMPARE(rec.entries.size(), 1);
            QVERIFY(rec.entries.first().isError);
            QVERIFY2(rec.last().contains(QStringLiteral("ยาวเกิน")) || rec.last().contains(QStringLiteral("U+1F600")),
                     qPrintable(rec.last()));
            qInfo("refused: %s", qPrintable(rec.last().left(160)));
            QCOMPARE(sql(regDb, countSql), before);
            QCOMPARE(e.query->state(), Query::Insert);
            QCOMPARE(edit->text(), shown);
        }
    }

    // The searches take hostile text as a bound LIKE pattern ('%' and '_' keep their LIKE meaning):
    // exactly the rows the same pattern finds through a bound value, or a clear refusal.
    void hostileSearch_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("text");
        // Four windows times twelve texts give 48 rows.
        for (const char *w : {"intake", "members", "processing", "tracking"}) {
            const auto row = [&](const char *name, const QString &text) {
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(w), QLatin1String(name))))
                    << QString::fromLatin1(w) << text;
            };
            row("quote", QStringLiteral("'"));
            row("double quote", QStringLiteral("\""));
            // The window puts '%' on both sides, giving %\%. With LIKE's default escape the
            // backslash takes the last '%' as a plain character, so the pattern finds values
            // ending in a percent sign.
            row("backslash", QStringLiteral("\\"));
            row("percent", QStringLiteral("%"));
            // Becomes %_%, which matches every value with at least one character, not just those
            // holding an underscore.
            row("underscore", QStringLiteral("_"));
            row("bang", QStringLiteral("!"));
            row("statement end and comment", QStringLiteral("';--"));
            row("always true", QStringLiteral("' OR '1'='1"));
            row("NUL byte", QString(QChar(0)));
            row("10,000 characters", QString(10000, QChar(0x0E01)));
            row("emoji", QStringLiteral("😀"));
            row("Thai mark alone", QStringLiteral("\u0E48"));
        }
    }
    void hostileSearch()
    {
        QFETCH(QString, window);
        QFETCH(QString, text);
        // Tracking is the case where all three flags are false, and the choices below fall through
        // to it last.
        const bool intake = window == QLatin1String("intake");
        const bool members = window == QLatin1String("members");
        const bool processing = window == QLatin1String("processing");
        const TestDb::Params &db = intake ? intakeDb : members ? regDb : processing ? procDb : trackDb;
        Connection &conn = intake ? intakeConn : members ? regConn : processing ? procConn : trackConn;
        // Rows that hold the hostile characters, so that a literal match has something to find
        // (the processing and tracking fixtures were given theirs at the start).
        if (intake || members) {
            // Filed as the server's full account: the desk account files no complaints.
            TestDb::Params full = TestDb::server();
            // Same server and full account, but pointed at the database of the window under test.
            full.database = db.database;
            Connection admin;
            TestDb::configure(admin, full);
            admin.open();
            Query add(&admin);
            const QStringList names{QStringLiteral("ร้าน O'Neil \"ดี\""), QStringLiteral("C:\\temp 100% a_b !"),
                                    QStringLiteral("x';-- ก\u0E48")};
            // The added rows get ids 100 to 102, and the cleanup at the end deletes from 100 up.
            // For intake that cleanup is needed, since init() does not touch data_inc.
            for (int i = 0; i < names.size(); ++i) {
                if (intake)
                    add.setSql(QStringLiteral("insert into data_inc (id, full_name, cid, memo_name, DATE_TIME_UPPART)"
                                              " values (:id, :n, :cid, 'ทดสอบ', '2024-05-01 10:00:00')"));
                else
                    add.setSql(QStringLiteral("insert into user_regist (user_id, user_fullname, user_cid) values (:id, :n, :cid)"));
                add.setParam(QStringLiteral("id"), 100 + i);
                add.setParam(QStringLiteral("n"), names.at(i));
                add.setParam(QStringLiteral("cid"), QStringLiteral("90000000000%1").arg(i));
                add.execSql();
            }
        }
        const QDate from(2024, 1, 1), to(2024, 12, 31);
        // What the pattern finds, worked out with bound values.
        QList<int> expected;
        bool refusedExpected = false;
        // The expected answer comes from a separate query with the same pattern as a bound value.
        // If the database layer refuses the text here, the window has to refuse it too, and that
        // is what refusedExpected carries down to the checks.
        try {
            Query q(&conn);
            if (intake)
                q.setSql(QStringLiteral("select id from show_data_inc where a_status = 0 and (full_name like :t"
                                        " or cid like :t or memo_name like :t"
                                        " or DATE_FORMAT(DATE_TIME_UPPART,'%Y-%m-%d') like :t) order by id"));
            else if (members)
                q.setSql(QStringLiteral("select user_id id from user_regist where user_fullname like :t"
                                        " or user_cid like :t or email like :t order by user_id"));
            else if (processing) // every complaint assigned to the officer ("all" ticked)
                q.setSql(QStringLiteral("select id from show_data_inc where a_status = 1 and a_user = :cid"
                                        " and (DATE_FORMAT(DATE_TIME_UPPART,'%Y-%m-%d') like :t or full_name like :t"
                                        " or cid like :t or memo_name like :t) order by id"));
            else
                q.setSql(QStringLiteral("select id from show_check_all where date_key between :d1 and :d2"
                                        " and complaint_status_id <> 4 and (a_numb_id like :t or memo_name like :t) order by id"));
            // One value serves every :t in the statement. The other parameters are set just for
            // the statements that contain them.
            q.setParam(QStringLiteral("t"), QLatin1Char('%') + text + QLatin1Char('%'));
            if (processing)
                q.setParam(QStringLiteral("cid"), kStaffOfficer);
            if (!intake && !members && !processing) {
                q.setParam(QStringLiteral("d1"), Tracking::dateKey(from));
                q.setParam(QStringLiteral("d2"), Tracking::dateKey(to));
            }
            q.open();
            for (int r = 0; r < q.recordCount(); ++r)
                expected << q.value(r, 0).toInt();
        } catch (const DbError &) {
            refusedExpected = true;
        }
        MessageRecorder rec;
        std::unique_ptr<QDialog> w;
        // Points into the window that w owns. The grid shows rows, and this dataset is where their
        // ids are read.
        Query *list = nullptr;
        if (intake) {
            auto *f = new TComeInFrm(&intakeConn);
            f->setSignedInUser(kOfficer, QStringLiteral("นายสอง ลงรับ"));
            w.reset(f);
            list = &f->ListQr;
        } else if (members) {
            auto *f = new TRegistFrm(&regConn);
            w.reset(f);
            list = &f->UserQr;
        } else if (processing) {
            auto *f = new TStaffFrm(&procConn);
            f->setSignedInUser(kStaffOfficer, QStringLiteral("นายสาม ผู้รับผิดชอบ"));
            w.reset(f);
            list = &f->ListQr;
        } else {
            auto *f = new TSearchFrm(&trackConn);
            f->setOpener([](const QUrl &) {});
            w.reset(f);
            list = &f->ListQr;
        }
        w->show();
        WindowTest::settle(w.get());
        DataGrid *grid = child<DataGrid>(w.get(), "cxGrid1DBTableView1");
        if (processing)
            child<QCheckBox>(w.get(), "cxCheckBox1")->setChecked(true);
        if (!intake && !members && !processing) {
            child<NullableDateEdit>(w.get(), "txtDate1")->setValue(from);
            child<NullableDateEdit>(w.get(), "txtDate2")->setValue(to);
        }
        auto *search = child<QLineEdit>(w.get(), "txtSearch");
        // Set directly, not typed, and then read back: the search must receive the full text,
        // including the NUL character and all 10,000 letters.
        search->setText(text);
        QCOMPARE(search->text(), text);
        // The tracking window searches with a different button from the other three.
        click(w.get(), (intake || members || processing) ? "cxButton1" : "cxButton2");
        if (refusedExpected) {
            QCOMPARE(rec.entries.size(), 1);
            QVERIFY2(rec.last().contains(QStringLiteral("U+")), qPrintable(rec.last()));
            qInfo("refused: %s", qPrintable(rec.last().left(120)));
        } else {
            QCOMPARE(rec.texts(), QStringList());
            QList<int> found;
            // Collects the ids of the rows the grid shows, so rows that were read but not
            // displayed do not count as found.
            for (int r = 0; r < grid->model()->rowCount(); ++r)
                found << list->value(grid->sourceRow(r), list->fieldIndex(QString::fromLatin1(members ? "user_id" : "id"))).toInt();
            // The expected ids are ordered by key while the grid has an order of its own. Sorting
            // makes the comparison about which rows were found, and a row listed twice would still
            // fail it.
            std::sort(found.begin(), found.end());
            QCOMPARE(found, expected);
            qInfo("matched as the bound pattern: %lld rows", qlonglong(found.size()));
        }
        // Whatever the text was, the database must still have more than five tables.
        QCOMPARE(sql(db, QStringLiteral("select count(*) from information_schema.tables where table_schema = database()")).toInt() > 5, true);
        if (intake || members)
            sql(db, intake ? QStringLiteral("delete from data_inc where id >= 100") : QStringLiteral("delete from user_regist where user_id >= 100"));
    }

    // The settings window reading an unusable settings file: the defaults, a clear message.
    void settingsFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("message");
        QTest::newRow("missing: the defaults, no message") << "missing" << false;
        QTest::newRow("a folder") << "folder" << true;
        QTest::newRow("a pipe (would block)") << "fifo" << true;
        QTest::newRow("a link to nowhere") << "dangling" << true;
        QTest::newRow("unreadable (not as root)") << "unreadable" << true;
        QTest::newRow("binary garbage") << "binary" << true;
        QTest::newRow("not UTF-8") << "latin1" << true;
        QTest::newRow("two megabytes") << "huge" << true;
        QTest::newRow("text that is no INI file") << "prose" << true;
    }
    void settingsFile()
    {
        QFETCH(QString, kind);
        QFETCH(bool, message);
        QTemporaryDir config;
        // Sends the program's settings lookup to an empty temporary folder. It has to be set
        // before the settings window is created, because the window reads the file in its
        // constructor.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        const QString ini = config.path() + QStringLiteral("/connect_p.ini");
        const auto write = [&](const QByteArray &b) {
            QFile f(ini);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(b);
        };
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(ini));
        } else if (kind == QLatin1String("fifo")) {
            // Opening a pipe for reading waits until something writes to it, and nothing does
            // here. Code that simply opened it would hang.
            QCOMPARE(::mkfifo(QFile::encodeName(ini).constData(), 0600), 0);
        } else if (kind == QLatin1String("dangling")) {
            QVERIFY(QFile::link(config.path() + QStringLiteral("/nowhere.ini"), ini));
        } else if (kind == QLatin1String("unreadable")) {
            // File permissions do not stop root, so the file would be readable and no message
            // would come.
            if (::geteuid() == 0)
                QSKIP("root reads every file");
            write("[setting2]\nServer=elsewhere\n");
            QVERIFY(QFile::setPermissions(ini, QFileDevice::WriteOwner));
        } else if (kind == QLatin1String("binary")) {
            // The length is given because a plain C string would end at the first NUL. The literal
            // is split after \x7f because E is a hex digit and would be taken into the escape.
            write(QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0[setting2]\nServer=x\n", 27));
        } else if (kind == QLatin1String("latin1")) {
            // The byte e9 is a letter in Latin-1. In UTF-8 it opens a longer sequence, so followed
            // by a line break it is invalid.
            write("[setting2]\nServer=caf\xe9\n");
        } else if (kind == QLatin1String("huge")) {
            // Begins as a valid settings file and goes on with 2 << 20, or 2,097,152, further
            // bytes, so the size is what sets it apart.
            write("[setting2]\nServer=x\n" + QByteArray(2 << 20, 'a'));
        } else if (kind == QLatin1String("prose")) {
            write("Dear officer, this is a letter.\nIt holds no settings at all.\n");
        }
        MessageRecorder rec;
        Connection conn;
        TConnect2Frm f(nullptr, &conn, {});
        const ConnectSettings &d = ConnectSettings::defaults();
        // The fields are checked straight after construction, without showing the window. They
        // must hold the defaults and nothing from the file, even where it names a server.
        QCOMPARE(child<QLineEdit>(&f, "host1")->text(), d.server);
        QCOMPARE(child<QLineEdit>(&f, "port1")->text(), d.port);
        QCOMPARE(rec.entries.size(), message ? 1 : 0);
        if (message) {
            QVERIFY(rec.entries.first().isError);
            QVERIFY2(rec.last().contains(QStringLiteral("ใช้ค่าเริ่มต้น")) && rec.last().contains(ini), qPrintable(rec.last()));
        }
        qunsetenv("XDG_CONFIG_HOME");
    }

    // The form template cut after every 97th byte: each cut is refused with a clear error.
    void templateCut()
    {
        const QString path = TestDb::buildDir() + QStringLiteral("/Report/Report_001.rtm");
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray whole = f.readAll();
        QVERIFY(whole.size() > 1000);
        // Throws if the complete template is not accepted. Without this, a parser that refused
        // everything would pass the loop below.
        ReportTemplate::parse(whole, path); // the whole one loads
        int cuts = 0;
        // Starts with the empty template at n = 0, then 97 bytes, 194 and so on.
        for (qsizetype n = 0; n < whole.size(); n += 97) {
            const QByteArray cut = whole.left(n);
            // A cut that loses nothing but trailing blanks is still a whole template and may load,
            // so it is not counted.
            if (cut.trimmed() == whole.trimmed())
                continue;
            try {
                ReportTemplate::parse(cut, path);
                // Reached when the parser accepted the cut. The refusal that is wanted arrives as
                // a ReportError below, and an exception of another type is not caught here and
                // fails the test.
                QFAIL(qPrintable(QStringLiteral("a template cut at byte %1 loaded").arg(n)));
            } catch (const ReportError &e) {
                const QString text = QString::fromUtf8(e.what());
                QVERIFY2(text.contains(path), qPrintable(text));
            }
            ++cuts;
        }
        // More than 800 cuts at steps of 97 need a template of over 77,600 bytes, so the test also
        // fails if the file shrinks until it covers little.
        QVERIFY(cuts > 800);
    }
};

// Supplies main() with the application object that the windows need. The moc file is included
// below it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
