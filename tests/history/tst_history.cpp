// Each complaint's history, the complainant's earlier complaints and the age of open complaints,
// against the real private MariaDB: the lines the saves write (and the ones they must not), an
// outside writer, the earlier complaints by citizen number and telephone, and the overdue mark.

#include "complaint/Aging.h"
#include "complaint/ComplaintHistoryView.h"
#include "complaint/EarlierComplaints.h"
#include "complaint/HistoryStatements.h"
#include "intake/ComeInU.h"
#include "processing/StaffU.h"
#include "tracking/SearchU.h"
#include "tracking/TrackingStatements.h"
#include "platform/db/Connection.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/LookupCombo.h"
#include "platform/widgets/NullableDateEdit.h"
#include "tests/support/ComplaintList.h"
#include "tests/support/TestDb.h"
#include "tests/support/WindowTest.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using ComplaintList::clickComplaint;
using ComplaintList::grid;
using ComplaintList::rowOf;
using WindowTest::child;

namespace {
// Citizen numbers the windows sign in with; the expected history lines are built from the same
// constants.
const QString kIntake = QStringLiteral("2222222222222");
const QString kOfficer = QStringLiteral("3333333333333");

// Runs f on the first modal dialog of the given name that opens, then closes it.
std::unique_ptr<QTimer> onDialog(const QString &name, std::function<void(QDialog *)> f)
{
    // The timer has to be running before the click that opens the dialog, because that click
    // returns only once the modal dialog is closed. The caller keeps the returned pointer until
    // then: destroying the timer ends the watch.
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(20);
    QTimer *t = timer.get();
    QObject::connect(t, &QTimer::timeout, t, [t, name, f] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (d && d->objectName() == name) {
            // Stopping first keeps f to a single run, even if f itself lets events through. The
            // reject() after it closes the dialog and lets the waiting click return.
            t->stop();
            f(d);
            d->reject();
        }
    });
    t->start();
    return timer;
}
} // namespace

// Drives the real windows by object name, then compares what they show with what the database
// holds. One database and one connection serve the whole run: initTestCase() loads them once, and
// init() puts the rows back before each test function and each data row, so no test relies on the
// changes of another. A window is created with the shared connection, signed in, shown and settled
// before it is clicked.
class TestHistory : public QObject {
    Q_OBJECT

    TestDb::Params params;
    Connection conn;
    QTemporaryDir config;

    // Trimming removes the line end after the result, so a single value can be compared or turned
    // into a number directly.
    QString sql(const QString &s) { return TestDb::sql(params.database, s).trimmed(); }
    int lines(int id) { return sql(QStringLiteral("SELECT COUNT(*) FROM complaint_history WHERE id = %1").arg(id)).toInt(); }
    // The newest line of a complaint: member|action|operation, and its fields as field=old>new.
    QString newestLine(int id)
    {
        // CONCAT_WS skips NULL arguments, so each nullable part becomes '-' to keep the three
        // positions: an outside update reads "-|-|U", not "U".
        return sql(QStringLiteral("SELECT CONCAT_WS('|', IFNULL(member_cid,'-'), IFNULL(action,'-'), operation)"
                                  " FROM complaint_history WHERE id = %1 ORDER BY history_id DESC LIMIT 1")
                       .arg(id));
    }
    QStringList newestFields(int id)
    {
        // CONCAT gives NULL as soon as one argument is NULL, hence the '-' for an empty old or new
        // value: a first memo reads "a_memo=->text". Ordering by field name makes the list
        // comparable as a whole, and skipping empty parts turns no rows into an empty list.
        return sql(QStringLiteral("SELECT CONCAT(f.field, '=', IFNULL(f.old_value,'-'), '>', IFNULL(f.new_value,'-'))"
                                  " FROM complaint_history_field f WHERE f.history_id ="
                                  " (SELECT MAX(history_id) FROM complaint_history WHERE id = %1) ORDER BY f.field")
                       .arg(id))
            .split(u'\n', Qt::SkipEmptyParts);
    }

    std::unique_ptr<TStaffFrm> staff(const QString &cid = kOfficer)
    {
        // The member is set before the window is shown, and it is the one the saves are expected
        // to record. The window works on the shared connection, so conn must be open by now.
        auto w = std::make_unique<TStaffFrm>(&conn);
        w->setSignedInUser(cid, QStringLiteral("ผู้ทดสอบ"));
        w->show();
        WindowTest::settle(w.get());
        return w;
    }
    std::unique_ptr<TComeInFrm> intake()
    {
        auto w = std::make_unique<TComeInFrm>(&conn);
        w->setSignedInUser(kIntake, QStringLiteral("นายสอง ลงรับ"));
        w->show();
        WindowTest::settle(w.get());
        return w;
    }
    static void searchAll(QWidget *w)
    {
        // Widens the list before a complaint is looked up that the default list may leave out,
        // such as one already received or closed.
        child<QCheckBox>(w, "cxCheckBox1")->setChecked(true);
        WindowTest::click(w, "cxButton1");
    }
    static void choose(QWidget *w, const char *combo, const QString &text)
    {
        WindowTest::choose(child<LookupCombo>(w, combo), text);
    }
    // Continue, continue: the step pages of complaint id.
    static void toSteps(TStaffFrm *w, int id)
    {
        // The row comes first, because both buttons carry on with the complaint that is current.
        clickComplaint(w, id);
        WindowTest::click(w, "cxButton2");
        WindowTest::click(w, "cxButton3");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(config.isValid());
        // Has to be set before the first window is created. The temporary folder also keeps a
        // developer's own settings out of the results.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8()); // no settings file: the default limit
        // A fixed locale keeps dates and numbers in the same form on every machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The complaint numbers used throughout the tests are rows of this fixture.
        params = TestDb::create(QStringLiteral("t_history"),
                                {TestDb::sourceDir() + QStringLiteral("/tests/history/fixture.sql")});
        TestDb::configure(conn, params);
        conn.open();
        // A plain copy of the rows as loaded, from which init() restores the table. CREATE TABLE
        // AS SELECT copies no triggers, so the copy records nothing itself.
        sql(QStringLiteral("CREATE TABLE saved_detail AS SELECT * FROM data_level_detail"));
    }

    void init()
    {
        // The order matters. The refusing triggers go first, so that one left by a failed test
        // cannot hinder the next. The history is emptied last, after the complaints are restored,
        // so that lines caused by the restore go too and every test starts counting at zero. Field
        // rows are deleted before the lines they belong to.
        sql(QStringLiteral("DROP TRIGGER IF EXISTS refuse_update; DROP TRIGGER IF EXISTS refuse_history;"
                           "DELETE FROM data_level_detail; INSERT INTO data_level_detail SELECT * FROM saved_detail;"
                           "DELETE FROM complaint_history_field; DELETE FROM complaint_history"));
        // age() writes this file; without the removal its limit would carry over into later tests.
        QFile::remove(config.filePath(QStringLiteral("connect_p.ini")));
        if (!conn.isOpen())
            conn.open();
    }

    // Each processing step writes exactly one line: the officer, the step, the step's fields.
    void stepWritesOneLine_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("endStatus");
        QTest::newRow("step 1") << 1 << false;
        QTest::newRow("step 2") << 2 << false;
        QTest::newRow("step 3") << 3 << false;
        QTest::newRow("step 4") << 4 << false;
        // The end status is chosen in the last step only, and it adds a third field to the
        // expected line.
        QTest::newRow("step 4 with the end status") << 4 << true;
    }
    void stepWritesOneLine()
    {
        QFETCH(int, step);
        QFETCH(bool, endStatus);
        MessageRecorder messages;
        auto w = staff();
        toSteps(w.get(), 2);
        // The step number selects the letter in the widget and column names: step 1 gives A, so
        // txtA_Date and a_date; step 4 gives D, so txtD_Date and d_date.
        const char letter = char('A' + step - 1);
        const QByteArray date = QByteArray("txt") + letter + "_Date";
        const QByteArray memo = QByteArray("txt") + letter + "_Memo";
        // The step serves as the day too, so each step saves a date of its own: step 3 enters 3
        // February and expects 2024-02-03.
        child<NullableDateEdit>(w.get(), date.constData())->setDate(QDate(2024, 2, step));
        WindowTest::typeInto(w.get(), memo.constData(), QStringLiteral("ขั้นตอนที่ทำแล้ว"));
        if (endStatus)
            choose(w.get(), "txtEnd_Status", QStringLiteral("ดำเนินการแล้วเสร็จ ยุติเรื่อง"));
        // The save buttons follow the steps at a distance of four: cxButton5 saves step 1 and
        // cxButton8 saves step 4.
        const QByteArray save = "cxButton" + QByteArray::number(4 + step);
        WindowTest::click(w.get(), save.constData());
        // Comparing the whole list also rules out an error or a second message beside the success
        // text.
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("บันทึกขั้นที่ %1 สำเร็จ").arg(step)});

        QCOMPARE(lines(2), 1);
        QCOMPARE(newestLine(2), kOfficer + QStringLiteral("|step%1|U").arg(step));
        const QString l = QString(QLatin1Char(letter)).toLower();
        QStringList expected{l + QStringLiteral("_date=->2024-02-0%1").arg(step),
                             l + QStringLiteral("_memo=->ขั้นตอนที่ทำแล้ว")};
        // The list is chosen by its caption but recorded by its code: the complaint had status 1
        // and the chosen text is stored as 3.
        if (endStatus)
            expected << QStringLiteral("end_status=1>3");
        // newestFields() sorts by field name, so the expected list is brought into the same order.
        expected.sort();
        QCOMPARE(newestFields(2), expected);

        // The history tab shows it, newest first, with the member's name and the step.
        ComplaintHistoryView *view = w->history();
        child<QTabWidget>(w.get(), "cxPageControl1")->setCurrentWidget(view);
        QCOMPARE(view->lineCount(), 1);
        QCOMPARE(view->model()->item(0, 1)->text(), QStringLiteral("นายสาม ผู้รับผิดชอบ (%1)").arg(kOfficer));
        QCOMPARE(view->model()->item(0, 2)->text(), QStringLiteral("บันทึกขั้นที่ %1").arg(step));
        // The view has one row per changed field, while lineCount() counts saves: step 4 with the
        // end status gives one line and three rows.
        QCOMPARE(view->model()->rowCount(), expected.size());
        QVERIFY(view->table()->editTriggers() == QAbstractItemView::NoEditTriggers);
    }

    // Intake: receiving writes one line with every stamped and chosen field; a later change of
    // the grouping, the officer and a withdrawal (intake status 4) writes one more with just those.
    void intakeWritesOneLinePerSave()
    {
        MessageRecorder messages;
        auto w = intake();
        clickComplaint(w.get(), 1);
        WindowTest::click(w.get(), "cxButton2");
        choose(w.get(), "txtTtype", QStringLiteral("แจ้งเบาะแส"));
        choose(w.get(), "txtPtype", QStringLiteral("ยาเสพติด"));
        choose(w.get(), "txtA_User", QStringLiteral("นายสาม ผู้รับผิดชอบ"));
        WindowTest::click(w.get(), "cxButton3");
        // Unlike the processing steps, a successful intake save shows no message, so an empty list
        // is the sign of success.
        QCOMPARE(messages.texts(), QStringList());
        QCOMPARE(lines(1), 1);
        QCOMPARE(newestLine(1), kIntake + QStringLiteral("|intake|I"));
        const QStringList received = newestFields(1);
        // Checked by membership, so other fields of the receiving save may stand beside these.
        // chk_admin and end_status were not chosen in the window: the save fills them with the
        // signed-in member and the starting status 1.
        for (const QString &f : {QStringLiteral("type_org_id=->2"), QStringLiteral("call_status_id=->3"),
                                 QStringLiteral("a_user=->") + kOfficer, QStringLiteral("chk_admin=->") + kIntake,
                                 QStringLiteral("end_status=->1")})
            QVERIFY2(received.contains(f), qPrintable(received.join(u' ')));

        searchAll(w.get());
        clickComplaint(w.get(), 1);
        WindowTest::click(w.get(), "cxButton2");
        choose(w.get(), "txtTtype", QStringLiteral("ขอความช่วยเหลือ"));
        choose(w.get(), "txtA_User", QStringLiteral("นางสามสี่ ผู้รับผิดชอบ"));
        choose(w.get(), "cxDBLookupComboBox1", QStringLiteral("ไม่รับเรื่อง (ซ้ำหรือข้อมูลไม่ครบถ้วน)"));
        WindowTest::click(w.get(), "cxButton3");
        QCOMPARE(messages.texts(), QStringList());
        QCOMPARE(lines(1), 2);
        QCOMPARE(newestLine(1), kIntake + QStringLiteral("|intake|U"));
        // Here the whole list is compared: the unchanged ptype must not appear, even though the
        // save went through the same form. The intake status had no value before, hence the
        // '-'-less old side of the other two and "->4" here.
        QCOMPARE(newestFields(1), (QStringList{QStringLiteral("a_user=%1>3333333333344").arg(kOfficer),
                                               QStringLiteral("complaint_status_id=->4"),
                                               QStringLiteral("type_org_id=2>3")}));
    }

    // A save the database refuses writes no line; a history line the database cannot write takes
    // the save back with it, and the officer reads the error with the entries kept.
    void failedSaveWritesNoLine_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("serverText");
        // SIGNAL with state 45000 makes the server fail the statement with the given text, which
        // the message to the officer must contain.
        QTest::newRow("the save refused") << QStringLiteral("CREATE TRIGGER refuse_update BEFORE UPDATE ON data_level_detail"
                                                            " FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no save'")
                                          << QStringLiteral("no save");
        // This one lets the update of the complaint start and fails on the history field, so it
        // shows that both are undone together.
        QTest::newRow("the history line refused")
            << QStringLiteral("CREATE TRIGGER refuse_history BEFORE INSERT ON complaint_history_field"
                              " FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no history'")
            << QStringLiteral("no history");
    }
    void failedSaveWritesNoLine()
    {
        QFETCH(QString, trigger);
        QFETCH(QString, serverText);
        MessageRecorder messages;
        auto w = staff();
        toSteps(w.get(), 2);
        WindowTest::typeInto(w.get(), "txtA_Memo", QStringLiteral("ไม่ควรถูกบันทึก"));
        // Created only now, so that opening the complaint and its step pages runs undisturbed and
        // just the save meets the trigger. init() drops it again.
        sql(trigger);
        WindowTest::click(w.get(), "cxButton5");
        QCOMPARE(messages.entries.size(), 1);
        QVERIFY2(messages.last().contains(serverText), qPrintable(messages.last()));
        QCOMPARE(lines(2), 0);
        QCOMPARE(sql(QStringLiteral("SELECT IFNULL(a_memo, '-') FROM data_level_detail WHERE id = 2")), QStringLiteral("-"));
        // Still editing, with the typed memo in place: the officer can save again without typing
        // it anew.
        QVERIFY(w->DataQr.isEditing());
        QCOMPARE(w->DataQr.value(QStringLiteral("a_memo")).toString(), QStringLiteral("ไม่ควรถูกบันทึก"));
        // The member's name does not linger on the connection for a later writer.
        QCOMPARE(sql(QStringLiteral("SELECT IFNULL(@velmora_member, '-')")), QStringLiteral("-"));
    }

    // A writer that knows nothing of history keeps working; its change is recorded without a member.
    void outsideUpdateIsRecordedWithoutMember()
    {
        // Runs outside the windows, so nothing supplies a member or an action and both are
        // recorded as NULL.
        sql(QStringLiteral("UPDATE data_level_detail SET b_memo = 'จากระบบอื่น', end_status = 2 WHERE id = 4"));
        QCOMPARE(sql(QStringLiteral("SELECT b_memo FROM data_level_detail WHERE id = 4")), QStringLiteral("จากระบบอื่น"));
        QCOMPARE(lines(4), 1);
        QCOMPARE(newestLine(4), QStringLiteral("-|-|U"));
        QCOMPARE(newestFields(4), (QStringList{QStringLiteral("b_memo=->จากระบบอื่น"), QStringLiteral("end_status=1>2")}));
        // An update that changes nothing is no change.
        sql(QStringLiteral("UPDATE data_level_detail SET end_status = 2 WHERE id = 4"));
        // Status 2 was set to 2 again: with no field changed there is no second line.
        QCOMPARE(lines(4), 1);

        ComplaintHistoryView view(&conn);
        view.show();
        view.showComplaint(4);
        QCOMPARE(view.lineCount(), 1);
        QCOMPARE(view.model()->item(0, 1)->text(), QStringLiteral("(ไม่ระบุ: ภายนอกโปรแกรม)"));
        QCOMPARE(view.model()->item(0, 2)->text(), QStringLiteral("แก้ไขจากภายนอกโปรแกรม"));
        // Codes show with their names.
        QCOMPARE(view.model()->item(1, 5)->text(), QStringLiteral("ส่งหน่วยงานที่เกี่ยวข้อง ยุติเรื่อง (2)"));
    }

    // A note longer than the history column is stored whole; its line is cut between Thai
    // character clusters and marked, and the save goes through.
    void longNoteIsCutInItsLine()
    {
        MessageRecorder messages;
        auto w = staff();
        toSteps(w.get(), 2);
        // Each cluster is a consonant, a vowel sign and a tone mark, one QChar each, so a length
        // divisible by three means that no cluster was split.
        const QString note = QStringLiteral("ที่").repeated(200); // 600 characters, clusters of three
        child<QPlainTextEdit>(w.get(), "txtA_Memo")->setPlainText(note);
        WindowTest::click(w.get(), "cxButton5");
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("บันทึกขั้นที่ 1 สำเร็จ")});
        QCOMPARE(sql(QStringLiteral("SELECT CHAR_LENGTH(a_memo) FROM data_level_detail WHERE id = 2")), QStringLiteral("600"));
        // No complaint number is needed in the query, since init() emptied the table and this save
        // is the only one.
        const QString kept = sql(QStringLiteral("SELECT new_value FROM complaint_history_field WHERE field = 'a_memo'"));
        QVERIFY(kept.size() <= 500);
        QVERIFY(kept.endsWith(QStringLiteral(" [...]")));
        // The marker " [...]" is six characters long and counts towards the 500. That leaves 494
        // for the text, of which whole clusters fill at most 492, or 498 with the marker.
        const QString head = kept.chopped(6);
        QCOMPARE(head.size() % 3, 0);
        QVERIFY(note.startsWith(head));
    }

    // The complainant's other complaints by citizen number, else by telephone.
    void earlierComplaints_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 7 << qint64(0) << QStringList() << QStringLiteral("ไม่พบเรื่องร้องเรียนอื่นของผู้ร้อง (ตามเลขบัตรประชาชน)");
        QTest::newRow("one") << 4 << qint64(1) << QStringList{QStringLiteral("6")}
                             << QStringLiteral("ผู้ร้องเคยร้องเรียนเรื่องอื่น 1 เรื่อง (ตามเลขบัตรประชาชน)");
        // Newest first goes by date and not by number, hence 1, 5, 3. Complaint 2 itself is not
        // counted among the three.
        QTest::newRow("many, newest first") << 2 << qint64(3)
                                            << QStringList{QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("3")}
                                            << QStringLiteral("ผู้ร้องเคยร้องเรียนเรื่องอื่น 3 เรื่อง (ตามเลขบัตรประชาชน)");
        // The text names the key that was used, so this row also proves that the telephone is
        // searched only in place of a missing citizen number.
        QTest::newRow("no citizen number: by telephone") << 9 << qint64(1) << QStringList{QStringLiteral("8")}
                                                         << QStringLiteral("ผู้ร้องเคยร้องเรียนเรื่องอื่น 1 เรื่อง (ตามเบอร์โทร)");
        QTest::newRow("neither") << 10 << qint64(0) << QStringList() << QStringLiteral("ไม่มีเลขบัตรประชาชนหรือเบอร์โทรสำหรับค้นเรื่องเดิม");
    }
    void earlierComplaints()
    {
        QFETCH(int, id);
        QFETCH(qint64, count);
        QFETCH(QStringList, ids);
        QFETCH(QString, text);
        auto w = intake();
        searchAll(w.get());
        clickComplaint(w.get(), id);
        EarlierComplaints *bar = w->earlier();
        QCOMPARE(bar->count(), count);
        QCOMPARE(bar->text(), text);
        QCOMPARE(child<QPushButton>(bar, "earlierButton")->isEnabled(), count > 0);
        QStringList listed;
        for (const QStringList &row : bar->list())
            listed << row.first();
        QCOMPARE(listed, ids);
        // The button is disabled when nothing was found, so there is no dialog to open.
        if (count == 0)
            return;
        // The button opens the short list: number, date, subject, status, officer.
        QList<QStringList> shown;
        // The cells are copied out as text while the dialog exists, because it is closed right
        // after the callback. The watcher stays in scope until the click below has returned.
        auto watcher = onDialog(QStringLiteral("earlierDialog"), [&shown](QDialog *d) {
            auto *model = child<QTableView>(d, "earlierTable")->model();
            for (int r = 0; r < model->rowCount(); ++r) {
                QStringList row;
                for (int c = 0; c < model->columnCount(); ++c)
                    row << model->index(r, c).data().toString();
                shown << row;
            }
        });
        WindowTest::click(bar, "earlierButton");
        QCOMPARE(shown, bar->list());
        // mid(1) leaves out the number, which was compared above. The officer is empty because the
        // complaint has not been received yet.
        if (id == 2) // 1 waits, 5 is open with its officer, 3 is closed
            QCOMPARE(shown.at(0).mid(1), (QStringList{QStringLiteral("2024-03-01"), QStringLiteral("ถนนชำรุดอีกครั้ง"),
                                                     QStringLiteral("รอลงรับ"), QString()}));
    }

    // The processing window shows the same for the row it is on.
    void earlierComplaintsInProcessing()
    {
        auto w = staff();
        clickComplaint(w.get(), 2);
        // Going from three to none shows that the bar follows the current row and keeps nothing of
        // the previous one.
        QCOMPARE(w->earlier()->count(), 3);
        clickComplaint(w.get(), 7);
        QCOMPARE(w->earlier()->count(), 0);
    }

    // Age in days since received, the mark past the limit (colour and text), and the count in the
    // status bar; the limit comes from a section of its own in the settings file.
    void age_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QStringList>("ages"); // complaints 2, 4, 5, 7 received 14, 15, 16, 40 days ago
        QTest::addColumn<QString>("count");
        // The limit itself is still in time: 15 days carries no mark and 16 does, so two of the
        // four are overdue.
        QTest::newRow("default 15 days") << QString()
                                         << QStringList{QStringLiteral("14"), QStringLiteral("15"),
                                                        QStringLiteral("16 เกินกำหนด"), QStringLiteral("40 เกินกำหนด")}
                                         << QStringLiteral("เกินกำหนด : 2 เรื่อง");
        // With 30 days only the complaint of 40 days is past the limit. The other section in the
        // file must not disturb the reading.
        QTest::newRow("[aging] OverdueDays=30")
            << QStringLiteral("[setting2]\nServer=127.0.0.1\n[aging]\nOverdueDays=30\n")
            << QStringList{QStringLiteral("14"), QStringLiteral("15"), QStringLiteral("16"), QStringLiteral("40 เกินกำหนด")}
            << QStringLiteral("เกินกำหนด : 1 เรื่อง");
    }
    void age()
    {
        QFETCH(QString, settings);
        QFETCH(QStringList, ages);
        QFETCH(QString, count);
        // Written before the window is created, so that it finds the limit. The file is closed at
        // the end of this block, which puts the text on disk.
        if (!settings.isEmpty()) {
            QFile f(config.filePath(QStringLiteral("connect_p.ini")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(settings.toUtf8());
        }
        // Counted back from the server's current date, so the expected ages hold on whatever day
        // the test runs. The remaining complaints get today's date and age 0, which keeps them out
        // of the overdue count.
        sql(QStringLiteral("UPDATE data_level_detail SET chkdate = CURDATE() - INTERVAL CASE id"
                           " WHEN 2 THEN 14 WHEN 4 THEN 15 WHEN 5 THEN 16 WHEN 7 THEN 40 ELSE 0 END DAY"));
        const QList<int> ids{2, 4, 5, 7};

        auto w = staff();
        DataGrid *g = grid(w.get());
        // The age is taken to be the last column; the header check guards the cell checks below
        // against a column added after it.
        const int ageColumn = g->model()->columnCount() - 1;
        QCOMPARE(g->model()->headerData(ageColumn, Qt::Horizontal).toString(), QStringLiteral("อายุเรื่อง (วัน)"));
        QStringList shown;
        for (int id : ids)
            shown << g->cellText(rowOf(w.get(), id), ageColumn);
        QCOMPARE(shown, ages);
        QCOMPARE(child<QLabel>(w.get(), "txtOverdue")->text(), count);
        // The overdue cell is red as well as marked; a cell within the limit is not.
        g->selectRow(rowOf(w.get(), 8));
        const auto cellColour = [&](int id) {
            const QModelIndex cell = g->model()->index(rowOf(w.get(), id), ageColumn);
            // A cell outside the visible part would not be in the picture, so it is scrolled into
            // view before the grab and before its rectangle is asked for.
            g->scrollTo(cell);
            const QImage picture = g->viewport()->grab().toImage();
            const QRect r = g->visualRect(cell);
            const qreal dpr = picture.devicePixelRatio();
            // Samples near the left edge, at half height, to hit the background and not the text.
            // Positions are in logical pixels and the picture in device pixels: at a ratio of 2, a
            // cell starting at 100 is read at 206.
            return picture.pixelColor(int((r.left() + 3) * dpr), int(r.center().y() * dpr));
        };
        const QColor late = cellColour(7);
        // Bounds instead of an exact shade: strong red with little green and blue. The cell within
        // the limit needs only enough green to rule that red out.
        QVERIFY2(late.red() > 150 && late.green() < 90 && late.blue() < 90, qPrintable(late.name()));
        const QColor early = cellColour(2);
        QVERIFY2(early.green() > 150, qPrintable(early.name()));

        // A closed complaint has no age; with "ทั้งหมด" it is listed without one.
        searchAll(w.get());
        QCOMPARE(g->cellText(rowOf(w.get(), 3), ageColumn), QString());
        // The list now holds closed complaints too, and the overdue count must not change with
        // them.
        QCOMPARE(child<QLabel>(w.get(), "txtOverdue")->text(), count);

        // The tracking list marks the same complaints.
        TSearchFrm track(&conn);
        track.show();
        // The range is wide enough to bring all four complaints into the tracking list.
        child<NullableDateEdit>(&track, "txtDate1")->setValue(QDate(2023, 1, 1));
        child<NullableDateEdit>(&track, "txtDate2")->setValue(QDate(2024, 12, 31));
        WindowTest::click(&track, "cxButton2");
        DataGrid *tg = grid(&track);
        const int trackAge = Tracking::columnIndex(QStringLiteral("age_days"));
        QStringList tracked;
        for (int id : ids) {
            int row = -1;
            // The grid's rows need not follow the order of the query, so each one is mapped to its
            // record through sourceRow() before the number is compared.
            for (int r = 0; r < tg->model()->rowCount(); ++r)
                if (track.ListQr.value(tg->sourceRow(r), track.ListQr.fieldIndex(QStringLiteral("id"))).toInt() == id)
                    row = r;
            tracked << tg->cellText(row, trackAge);
        }
        QCOMPARE(tracked, ages);
    }

    // The tracking window opens the current row's history on demand.
    void trackingShowsHistoryOnDemand()
    {
        // Gives complaint 2 exactly one history line, as init() left it with none.
        sql(QStringLiteral("UPDATE data_level_detail SET c_memo = 'ประสานแล้ว' WHERE id = 2"));
        MessageRecorder messages;
        TSearchFrm track(&conn);
        track.show();
        child<NullableDateEdit>(&track, "txtDate1")->setValue(QDate(2024, 1, 1));
        child<NullableDateEdit>(&track, "txtDate2")->setValue(QDate(2024, 1, 31));
        WindowTest::click(&track, "cxButton2");
        // The history button works on the current row, so the test first makes sure that the
        // search for January ended on complaint 2.
        QCOMPARE(track.ListQr.value(QStringLiteral("id")).toInt(), 2);
        // Starts at -1 so that a dialog that never opened differs from one that opened with no
        // lines.
        int shown = -1;
        auto watcher = onDialog(QStringLiteral("historyDialog"), [&shown](QDialog *d) {
            shown = d->findChild<ComplaintHistoryView *>()->lineCount();
        });
        WindowTest::click(&track, "historyButton");
        QCOMPARE(shown, 1);
        QCOMPARE(messages.texts(), QStringList());
    }
};

// Supplies main() with the application object the windows need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestHistory)
#include "tst_history.moc"
