// The main window: ribbon layout, the sign-in run from its creation with the ribbon rights and
// status bar panels that follow, the clock and the commands, against the real private MariaDB.

#include "app/AppIcon.h"
#include "app/MainU.h"
#include "data/MyMDU.h"
#include "data/SignedInUser.h"
#include "platform/db/Connection.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/Ribbon.h"
#include "signin/LoginU.h"
#include "tests/support/SettingsFileSetup.h"
#include "tests/support/TestDb.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
// Builds the real main window, acts on its widgets found by object name, and compares what the
// ribbon and status bar show afterwards. The fixture creates one database, settings file and data
// module first, and the window tests then each put their own main window on the stack. Tests that
// sign in go through runFormCreate, which reaches the sign-in window from a timer while the
// creation call is still waiting for it. The settings file, the signed-in user and the MainFrm and
// LoginFrm pointers are shared by the tests, so a test that changes one of them resets it.
const char *const kCommands[] = {"dxBarLargeButton30", "dxBarLargeButton31", "dxBarLargeButton32",
                                 "dxBarLargeButton12", "dxBarLargeButton13", "dxBarLargeButton8"};

// These lookups search all descendants and give null when the name or the type does not match. The
// callers use the result directly, so an object name in the window cannot be changed without
// changing it here.
RibbonButton *command(QWidget *w, const char *name) { return w->findChild<RibbonButton *>(QLatin1String(name)); }
Ribbon *ribbon(QWidget *w) { return w->findChild<Ribbon *>(QStringLiteral("dxRibbon1")); }
RibbonTab *tab(QWidget *w, const char *name) { return w->findChild<RibbonTab *>(QLatin1String(name)); }

// Runs the main window's creation; `act` is applied to the sign-in window once it is up.
bool runFormCreate(TMainFrm &w, const std::function<void(TLoginFrm &)> &act)
{
    // The timer goes on firing every 10 ms while the sign-in window is up; this flag makes `act`
    // run once only.
    bool done = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!done && LoginFrm && LoginFrm->isVisible()) {
            // Set before `act` runs, because signing in may process events and let the timer fire
            // again inside it.
            done = true;
            // Nothing of the main window shows behind the sign-in window.
            QVERIFY(!w.isVisible());
            act(*LoginFrm);
        }
    });
    // The timer has to run before FormCreate is called: the whole sign-in takes place inside that
    // call, so nothing after it could still reach the sign-in window.
    poll.start(10);
    // True after a completed sign-in, false when the sign-in window's close button ended it.
    return w.FormCreate();
}
} // namespace

// Members are destroyed in reverse order, so the data module goes first, while the temporary
// settings folder still exists.
class TestApp : public QObject {
    Q_OBJECT

    QTemporaryDir config;
    // Kept so that a test that rewrites the settings file can put the working values back.
    TestDb::Params params;
    std::unique_ptr<TDataModule1> dataModule;

private slots:
    // The order matters: the settings folder is redirected before the settings file is written,
    // and the file is there before the data module is created.
    void initTestCase()
    {
        QVERIFY(config.isValid());
        TestDb::useConfigFolder(config.path());
        // The script supplies the member accounts that the sign-in rows below use.
        params = TestDb::create(QStringLiteral("t_app"),
                                {TestDb::sourceDir() + QStringLiteral("/tests/signin/members.sql")});
        TestDb::writeSettingsFile(params);
        dataModule = std::make_unique<TDataModule1>();
    }

    // Without an installed theme icon the window icon is the drawn one built into the program.
    void iconFallsBackToThePackagedPictures()
    {
        const QIcon icon = applicationIcon();
        QVERIFY(!icon.isNull());
        // With a theme icon installed, the sizes depend on the machine, so they are compared only
        // for the built-in pictures.
        if (!QIcon::hasThemeIcon(QStringLiteral("velmoraapp"))) {
            QCOMPARE(icon.availableSizes().size(), 8);
            // QIcon does not scale a picture up, so a width of 256 shows that a picture at least
            // that large is included.
            QCOMPARE(icon.pixmap(256).width(), 256);
        }
    }

    void windowAsBuilt()
    {
        TMainFrm w;
        QCOMPARE(MainFrm, &w);
        QCOMPARE(w.windowTitle(), QStringLiteral("VelmoraApp Version " VELMORA_VERSION));
        Ribbon *r = ribbon(&w);
        QCOMPARE(r->count(), 2);
        // The ribbon is flattened to one line per tab and per group, so one comparison covers
        // names, captions and order. findChildren returns the groups in child order, which makes
        // the order of creation part of what is checked.
        QStringList layout;
        for (int t = 0; t < r->count(); ++t) {
            layout << r->widget(t)->objectName() + QLatin1Char(' ') + r->tabText(t);
            for (RibbonGroup *g : r->widget(t)->findChildren<RibbonGroup *>()) {
                const auto buttons = g->findChildren<RibbonButton *>();
                // A failed QCOMPARE leaves the test here, so first() below is not called on an
                // empty list.
                QCOMPARE(buttons.size(), 1);
                layout << QStringLiteral("  %1 %2: %3 %4")
                              .arg(g->objectName(), g->caption(), buttons.first()->objectName(),
                                   buttons.first()->caption());
                QCOMPARE(buttons.first()->iconSize(), QSize(32, 32));
                QCOMPARE(buttons.first()->toolTip(), buttons.first()->caption());
            }
        }
        // The extra parentheses keep the preprocessor from splitting the braced list into macro
        // arguments at its commas.
        QCOMPARE(layout, (QStringList{
                             "history_menu งานร้องเรียน-ร้องทุกข์",
                             "  dxBarManager1Bar1 staff: dxBarLargeButton30 รับเรื่อง ร้องเรียน",
                             "  dxBarManager1Bar2 staff: dxBarLargeButton31 เจ้าหน้าที่ TVN.",
                             "  dxBarManager1Bar3 Staff: dxBarLargeButton32 ระบบติดตาม และรายงาน",
                             "regist_menu ระบบงานทะเบียน",
                             "  dxBarManager1Bar7 admin: dxBarLargeButton12 ลงทะเบียน หน่วยงาน",
                             "  dxBarManager1Bar11 admin: dxBarLargeButton13 ลงทะเบียน กลุ่มงาน",
                             "  dxBarManager1Bar12 admin: dxBarLargeButton8 ลงทะเบียน สมาชิก",
                         }));
        // Before sign-in: both tabs, the complaints tab active, every command enabled.
        QVERIFY(r->isTabShown(tab(&w, "history_menu")) && r->isTabShown(tab(&w, "regist_menu")));
        QCOMPARE(r->activeTab(), tab(&w, "history_menu"));
        // Commands start enabled and the sign-in run is what disables them, so a disabled command
        // after sign-in is the work of the rights.
        for (const char *name : kCommands)
            QVERIFY2(command(&w, name)->isEnabled(), name);
        QVERIFY(!w.panelText(1).isEmpty());
        // Panels 2 to 6 are filled by the sign-in and panel 7 by the clock, so all of them are
        // still empty here.
        for (int i = 2; i <= 7; ++i)
            QVERIFY2(w.panelText(i).isEmpty(), qPrintable(QString::number(i)));
    }

    // `complaints` stands for buttons 30 and 31, `registries` for 12, 13 and 8. Button 32 has no
    // column because it stays enabled in every row.
    void signInSetsPanelsAndRibbon_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("complaints");
        QTest::addColumn<bool>("registries");
        QTest::addColumn<QStringList>("panels"); // 2 to 6
        QTest::newRow("admin") << "admin" << "admin-pass" << true << true
                               << QStringList{"1100000000011", "สมชาย ใจดี", "admin", "11", "1"};
        QTest::newRow("staff") << "staff" << "staff-pass" << true << false
                               << QStringList{"1100000000022", "สุดา รักงาน", "staff", "12", "2"};
        QTest::newRow("user") << "user" << "user-pass" << false << false
                              << QStringList{"1100000000033", "วิชัย ตามเรื่อง", "user", "", ""};
        // A role word that gives neither right must still let the member sign in and fill the
        // panels.
        QTest::newRow("unknown role") << "guest" << "guest-pass" << false << false
                                      << QStringList{"1100000000055", "ผู้มาเยือน", "guest", "11", "5"};
        // The role shown is admin, yet no right is given: the role word alone is not enough when
        // several members share the user name.
        QTest::newRow("duplicate members") << "twin" << "twin-pass" << false << false
                                           << QStringList{"1100000000066", "แฝด หนึ่ง", "admin", "11", "6"};
    }
    void signInSetsPanelsAndRibbon()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(bool, complaints);
        QFETCH(bool, registries);
        QFETCH(QStringList, panels);
        TMainFrm w;
        // Sign-in must show and activate the tabs itself.
        ribbon(&w)->setActiveTab(tab(&w, "regist_menu"));
        // Starts from the wrong state on purpose: the other tab active and the complaints tab
        // hidden.
        ribbon(&w)->setTabShown(tab(&w, "history_menu"), false);
        MessageRecorder messages;
        const bool run = runFormCreate(w, [&](TLoginFrm &login) {
            login.findChild<QLineEdit *>(QStringLiteral("txtUsername"))->setText(username);
            login.findChild<QLineEdit *>(QStringLiteral("txtPassword"))->setText(password);
            // Return in the password field starts the sign-in, so no button has to be pressed.
            QTest::keyClick(login.findChild<QLineEdit *>(QStringLiteral("txtPassword")), Qt::Key_Return);
        });
        QVERIFY(run);
        QVERIFY2(messages.entries.isEmpty(), qPrintable(messages.texts().join('\n')));
        // The pointer must be null again, since runFormCreate in the next test takes a non-null
        // LoginFrm for a live window.
        QVERIFY(LoginFrm == nullptr);
        QVERIFY(w.isVisible());
        Ribbon *r = ribbon(&w);
        // Both tabs are shown whatever the role is; missing rights disable buttons and do not hide
        // tabs.
        QVERIFY(r->isTabShown(tab(&w, "history_menu")));
        QVERIFY(r->isTabShown(tab(&w, "regist_menu")));
        QCOMPARE(r->activeTab(), tab(&w, "history_menu"));
        QCOMPARE(command(&w, "dxBarLargeButton30")->isEnabled(), complaints);
        QCOMPARE(command(&w, "dxBarLargeButton31")->isEnabled(), complaints);
        QVERIFY(command(&w, "dxBarLargeButton32")->isEnabled());
        QCOMPARE(command(&w, "dxBarLargeButton12")->isEnabled(), registries);
        QCOMPARE(command(&w, "dxBarLargeButton13")->isEnabled(), registries);
        QCOMPARE(command(&w, "dxBarLargeButton8")->isEnabled(), registries);
        // Index 0 of the list is panel 2 and index 4 is panel 6.
        QCOMPARE((QStringList{w.panelText(2), w.panelText(3), w.panelText(4), w.panelText(5), w.panelText(6)}), panels);
    }

    // A first node that does not answer: sign-in goes on at the next one and the status bar
    // says which server the desk works on.
    void signInOnTheNextNodeSaysSo()
    {
        const QString dead = QStringLiteral("127.0.0.1:1"); // no server there: refused at once
        // A copy, so that `params` still holds the working host for the restore below.
        TestDb::Params twoNodes = params;
        // The host setting is a comma-separated list tried in order, here the dead node first and
        // the real server second.
        twoNodes.host = dead + QLatin1Char(',') + params.host;
        TestDb::writeSettingsFile(twoNodes);
        TMainFrm w;
        MessageRecorder messages;
        const bool run = runFormCreate(w, [&](TLoginFrm &login) {
            login.findChild<QLineEdit *>(QStringLiteral("txtUsername"))->setText(QStringLiteral("admin"));
            login.findChild<QLineEdit *>(QStringLiteral("txtPassword"))->setText(QStringLiteral("admin-pass"));
            QTest::keyClick(login.findChild<QLineEdit *>(QStringLiteral("txtPassword")), Qt::Key_Return);
        });
        // Restored before the checks, because a failing check returns at once and would leave the
        // dead node in the file for the tests that follow.
        TestDb::writeSettingsFile(params);
        QVERIFY(run);
        QVERIFY2(messages.entries.isEmpty(), qPrintable(messages.texts().join('\n')));
        QCOMPARE(w.findChild<QStatusBar *>(QStringLiteral("dxRibbonStatusBar1"))->currentMessage(),
                 QStringLiteral("เชื่อมต่อเซิร์ฟเวอร์ %1 ไม่ได้ จึงเข้าระบบที่เซิร์ฟเวอร์ %2 แล้ว").arg(dead, params.host));
    }

    void closeProgramEndsBeforeTheMainLoop()
    {
        TMainFrm w;
        // Earlier tests leave a signed-in user behind; it is cleared so that the empty panel 2
        // below says something about this run.
        SignedInUser::set({});
        const bool run = runFormCreate(
            w, [](TLoginFrm &login) { login.findChild<QPushButton *>(QStringLiteral("cxButton2"))->click(); });
        // False tells the caller not to enter the main loop, and the main window has not been
        // shown by then.
        QVERIFY(!run);
        QVERIFY(!w.isVisible());
        QVERIFY(w.panelText(2).isEmpty());
    }

    void clockTicksEverySecond()
    {
        // The month names expected below are English, so the test depends on this locale.
        QCOMPARE(QLocale::system().language(), QLocale::C); // ctest runs with LC_ALL=C.UTF-8
        TMainFrm w;
        // Day, hour, minute and second are single digits to show the zero padding: 5 gives 05 and
        // 9:7:3 gives 09:07:03.
        QDateTime now(QDate(2024, 3, 5), QTime(9, 7, 3));
        // The clock reads `now` by reference, so assigning to it later changes what the next tick
        // shows.
        w.setClock([&] { return now; });
        // Setting the clock draws nothing by itself; the text appears with the first tick, once
        // events are processed.
        QVERIFY(w.panelText(7).isEmpty());
        // Two seconds leave room for a full one-second interval and some delay.
        QTRY_COMPARE_WITH_TIMEOUT(w.panelText(7), QStringLiteral("DateTime : 05 March 2024  09:07:03"), 2000);
        now = QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59));
        QTRY_COMPARE_WITH_TIMEOUT(w.panelText(7), QStringLiteral("DateTime : 31 December 2025  23:59:59"), 2000);
    }

    void commandsOpenTheirWindowsModally_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("window"); // class of the window, empty while it does not exist
        QTest::newRow("intake") << "dxBarLargeButton30" << "TComeInFrm";
        QTest::newRow("processing") << "dxBarLargeButton31" << "TStaffFrm";
        QTest::newRow("tracking") << "dxBarLargeButton32" << "TSearchFrm";
        QTest::newRow("organisations") << "dxBarLargeButton12" << "TOrganizeFrm";
        QTest::newRow("work groups") << "dxBarLargeButton13" << "TDepartFrm";
        QTest::newRow("members") << "dxBarLargeButton8" << "TRegistFrm";
    }
    void commandsOpenTheirWindowsModally()
    {
        QFETCH(QString, name);
        QFETCH(QString, window);
        TMainFrm w;
        MessageRecorder messages;
        QString opened;
        bool modal = false;
        // Runs inside the window's modal loop: note what is open, then close it.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            // Only the first modal window is noted; once `opened` has a value the timer does
            // nothing more.
            if (QWidget *m = QApplication::activeModalWidget(); m && opened.isEmpty()) {
                opened = QString::fromLatin1(m->metaObject()->className());
                modal = m->isModal();
                // Closing the window ends its modal loop; otherwise the wait below would not
                // return.
                m->close();
            }
        });
        poll.start(10);
        // The press returns at once, as an accessibility "press" must; the window opens after it.
        QAccessibleInterface *button = QAccessible::queryAccessibleInterface(command(&w, name.toLatin1().constData()));
        QVERIFY(button && button->actionInterface());
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // No events have been processed since the press, so nothing may have opened yet.
        QVERIFY(opened.isEmpty() && messages.entries.isEmpty());
        // Waits for either outcome, so an unexpected message ends the wait as well. The modal loop
        // runs nested inside this wait, which means the window has already been closed when it
        // returns.
        QTRY_VERIFY(!opened.isEmpty() || !messages.entries.isEmpty());
        if (window.isEmpty()) {
            QCOMPARE(messages.entries.size(), 1);
            QVERIFY(messages.last().contains(command(&w, name.toLatin1().constData())->caption()));
            return;
        }
        QCOMPARE(opened, window);
        QVERIFY(modal);
        // Freed when closed: nothing of it survives to the next opening.
        QCOMPARE(w.findChildren<QDialog *>().size(), 0);
    }

    void insertKeyTogglesOverwrite()
    {
        TMainFrm w;
        w.show();
        // The key events below go to the native window, which has to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.panelText(0).contains(QLatin1String("INS")));
        // Sent to the window handle and not to a widget, so the key takes the application's normal
        // route to whatever handles it.
        QTest::keyClick(w.windowHandle(), Qt::Key_Insert);
        QVERIFY2(w.panelText(0).contains(QLatin1String("OVR")), qPrintable(w.panelText(0)));
        QTest::keyClick(w.windowHandle(), Qt::Key_Insert);
        QVERIFY(w.panelText(0).contains(QLatin1String("INS")));
    }
};

// Creates a QApplication, which the widgets need, and runs the slots in the order they are
// declared.
QTEST_MAIN(TestApp)
#include "tst_app.moc"
