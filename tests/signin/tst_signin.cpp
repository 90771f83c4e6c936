// The sign-in window against the real private MariaDB: the automatic connect from the settings
// file, the one refusal, the signed-in member and the ribbon rights of each role.

#include "data/Connect2U.h"
#include "data/SignedInUser.h"
#include "platform/db/Connection.h"
#include "platform/ui/Messages.h"
#include "signin/LoginU.h"
#include "tests/support/SettingsFileSetup.h"
#include "tests/support/TestDb.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// QSignalSpy keeps signal arguments as QVariant; this declaration lets the rights be stored there
// and read back with value<RibbonRights>().
Q_DECLARE_METATYPE(RibbonRights)

namespace {
// Finds a child by object name at any depth, or gives nullptr. The tests use the result unchecked,
// so the names have to match those in the form.
QLineEdit *edit(QWidget *w, const char *name) { return w->findChild<QLineEdit *>(QLatin1String(name)); }
QPushButton *button(QWidget *w, const char *name) { return w->findChild<QPushButton *>(QLatin1String(name)); }

// Types the credentials and presses Enter in the password box.
void signIn(TLoginFrm &w, const QString &username, const QString &password)
{
    edit(&w, "txtUsername")->setText(username);
    edit(&w, "txtPassword")->setText(password);
    // The key is delivered directly and handled before keyClick() returns, so callers can check
    // the outcome at once.
    QTest::keyClick(edit(&w, "txtPassword"), Qt::Key_Return);
}
} // namespace

// Each test builds its own Connection and login window, while the settings file and the signed-in
// member are shared state that init() resets. The usual path is show(), which connects from the
// settings file, then signIn(), then a look at the recorded messages, the signedIn signal and
// SignedInUser.
class TestSignIn : public QObject {
    Q_OBJECT

    QTemporaryDir config;
    TestDb::Params params;

    // Changes the port in a copy only, so params keeps the real one for restoring the file later.
    void writeSettings(int port)
    {
        TestDb::Params p = params;
        p.port = port;
        TestDb::writeSettingsFile(p);
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<RibbonRights>();
        QVERIFY(config.isValid());
        // Has to come before init() writes the settings file, so that the file lands in the
        // temporary folder.
        TestDb::useConfigFolder(config.path());
        params = TestDb::create(QStringLiteral("t_signin"),
                                {TestDb::sourceDir() + QStringLiteral("/tests/signin/members.sql")});
    }

    // Runs before every test and every data row, so neither the dead port of one test nor the
    // member signed in by another carries over.
    void init()
    {
        writeSettings(params.port);
        SignedInUser::set({});
    }

    void showingConnectsFromTheSettingsFile()
    {
        Connection conn;
        TLoginFrm w(nullptr, &conn);
        QCOMPARE(button(&w, "cxButton1")->text(), QStringLiteral("Not connect!!"));
        QVERIFY(!(w.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint)));
        // In place before show(), because the automatic connect happens there and could already
        // report something.
        MessageRecorder messages;
        w.show();
        QVERIFY(messages.entries.isEmpty());
        QVERIFY(conn.isOpen());
        QCOMPARE(conn.port(), params.port);
        QCOMPARE(button(&w, "cxButton1")->text(), QStringLiteral("VPN.connect"));
        QCOMPARE(w.focusWidget(), edit(&w, "txtUsername"));
        QVERIFY(!button(&w, "cxButton4")->isVisible());
        QLineEdit *password = edit(&w, "txtPassword");
        password->setText(QStringLiteral("รหัส"));
        // Four code points, one of them a vowel sign above its consonant, give four stars.
        QCOMPARE(password->displayText(), QStringLiteral("****"));
        password->clear();
        QVERIFY(Connect2Frm == nullptr); // the settings window of the automatic connect is gone
    }

    void refused_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        // A password that is valid for another account, as signedIn_data() shows.
        QTest::newRow("wrong password") << "admin" << "staff-pass";
        QTest::newRow("unknown user") << "nobody" << "admin-pass";
        QTest::newRow("user name case and password of another") << "ADMIN" << "Admin-pass";
        QTest::newRow("status N") << "off" << "off-pass";
        QTest::newRow("status NULL") << "ns" << "ns-pass";
        QTest::newRow("role NULL") << "nr" << "nr-pass";
        QTest::newRow("empty credentials") << "" << "";
        QTest::newRow("stored hash typed") << "admin"
                                           << "$argon2id$v=19$m=65536,t=2,p=1$3sKJ7ZtjpqKaDdKs0ZUryA$s0jnAH2c9iNHrdhZ"
                                              "SmCcqRy47Xfmv9AlDc6rIchfxVg";
        // Without the blank this pair signs in, so the password must not be trimmed before it is
        // compared.
        QTest::newRow("plain password, trailing blank") << "legacy" << "legacy-1234 ";
        // A name the database character set cannot hold must end in the ordinary refusal and not
        // in a database error.
        QTest::newRow("name outside TIS-620") << "admin😀" << "admin-pass";
        QTest::newRow("quote in the name") << "admin' OR '1'='1" << "x' OR '1'='1";
    }
    void refused()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        Connection conn;
        TLoginFrm w(nullptr, &conn);
        w.show();
        QSignalSpy spy(&w, &TLoginFrm::signedIn);
        MessageRecorder messages;
        signIn(w, username, password);
        // The text is the same for every row, so it does not reveal whether the name, the
        // password, the status or the role was the reason.
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Username หรือ Password ไม่ถูกต้อง !!!  กรุณาติดต่อ  ผู้พัฒนาระบบ โทร. 099 000 1234")});
        QVERIFY(!messages.entries.first().isError);
        QVERIFY(w.isVisible());
        // Both boxes keep what was typed, so the user can correct it.
        QCOMPARE(edit(&w, "txtUsername")->text(), username);
        QCOMPARE(edit(&w, "txtPassword")->text(), password);
        QCOMPARE(spy.count(), 0);
        QVERIFY(SignedInUser::current().cid.isEmpty());
    }

    void signedIn_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("complaints");
        QTest::addColumn<bool>("registries");
        QTest::addColumn<QStringList>("member"); // cid, full name, role, work group, m_id
        QTest::newRow("admin") << "admin" << "admin-pass" << true << true
                               << QStringList{"1100000000011", "สมชาย ใจดี", "admin", "11", "1"};
        QTest::newRow("staff") << "staff" << "staff-pass" << true << false
                               << QStringList{"1100000000022", "สุดา รักงาน", "staff", "12", "2"};
        // NULL columns arrive as empty strings, and they do not prevent signing in.
        QTest::newRow("user, NULL work group and m_id") << "user" << "user-pass" << false << false
                                                        << QStringList{"1100000000033", "วิชัย ตามเรื่อง", "user", "", ""};
        QTest::newRow("plain password of an older database")
            << "legacy" << "legacy-1234" << true << false << QStringList{"1100000000044", "มานี เก่าก่อน", "staff", "13", "4"};
        // Missing rights rows only leave both ribbon flags false; the sign-in itself succeeds.
        QTest::newRow("role without log_chk rows") << "guest" << "guest-pass" << false << false
                                                   << QStringList{"1100000000055", "ผู้มาเยือน", "guest", "11", "5"};
        // When both accounts match, the first one becomes the member, but no rights are granted
        // although the role is admin.
        QTest::newRow("two admins with the same credentials")
            << "twin" << "twin-pass" << false << false << QStringList{"1100000000066", "แฝด หนึ่ง", "admin", "11", "6"};
        // Two accounts share this name and the password decides which is meant, so member and
        // rights must come from the same account.
        QTest::newRow("shared name, the user's password")
            << "shared" << "shared-user" << false << false
            << QStringList{"1100000000078", "ชื่อซ้ำ ผู้ใช้", "user", "12", "9"};
        QTest::newRow("shared name, the admin's password")
            << "shared" << "shared-admin" << true << true
            << QStringList{"1100000000077", "ชื่อซ้ำ ผู้ดูแล", "admin", "11", "8"};
    }
    void signedIn()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(bool, complaints);
        QFETCH(bool, registries);
        QFETCH(QStringList, member);
        Connection conn;
        TLoginFrm w(nullptr, &conn);
        w.show();
        QSignalSpy spy(&w, &TLoginFrm::signedIn);
        MessageRecorder messages;
        signIn(w, username, password);
        QVERIFY2(messages.entries.isEmpty(), qPrintable(messages.texts().join('\n')));
        QCOMPARE(spy.count(), 1);
        // First argument of the only emission.
        const auto rights = spy.first().first().value<RibbonRights>();
        QCOMPARE(rights.complaints, complaints);
        QCOMPARE(rights.registries, registries);
        const SignedInUser &u = SignedInUser::current();
        // The outer parentheses are needed: the macro would otherwise split its arguments at the
        // commas inside the braces.
        QCOMPARE((QStringList{u.cid, u.fullName, u.role, u.workGroup, u.mId}), member);
        QVERIFY(!w.isVisible());
        QVERIFY(w.isSignedIn());
        QCOMPARE(w.result(), int(QDialog::Accepted));
    }

    void enterInUserNameOnlyMovesOn()
    {
        Connection conn;
        TLoginFrm w(nullptr, &conn);
        w.show();
        MessageRecorder messages;
        edit(&w, "txtUsername")->setText(QStringLiteral("admin"));
        // Enter in the name box must not try to sign in; with the password still empty that would
        // bring up the refusal message.
        QTest::keyClick(edit(&w, "txtUsername"), Qt::Key_Return);
        QCOMPARE(w.focusWidget(), edit(&w, "txtPassword"));
        QVERIFY(messages.entries.isEmpty());
        QVERIFY(w.isVisible());
    }

    void onlyCloseProgramEndsTheWindow()
    {
        Connection conn;
        TLoginFrm w(nullptr, &conn);
        w.show();
        // Neither Escape nor close() may hide the window; only cxButton2 does, and it leaves the
        // result Rejected.
        QTest::keyClick(&w, Qt::Key_Escape);
        w.close();
        QVERIFY(w.isVisible());
        button(&w, "cxButton2")->click();
        QVERIFY(!w.isVisible());
        QVERIFY(!w.isSignedIn());
        QCOMPARE(w.result(), int(QDialog::Rejected));
    }

    void unreachableServerOpensTheSettingsWindow()
    {
        writeSettings(1); // nothing listens on port 1
        Connection conn;
        TLoginFrm w(nullptr, &conn);
        MessageRecorder messages;
        w.show();
        QCOMPARE(messages.entries.size(), 1); // reported on show; the window is still shown
        QVERIFY(messages.entries.first().isError);
        QVERIFY(w.isVisible());

        // The settings window comes up modally; the "member" closes it.
        QString settingsPort;
        // signIn() below does not return while the modal settings window is open. The timer still
        // fires in that window's event loop, so it has to be started first and does the closing.
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            // Null until the settings window is the active modal one, so earlier ticks do nothing.
            if (auto *s = qobject_cast<TConnect2Frm *>(QApplication::activeModalWidget())) {
                settingsPort = s->findChild<QLineEdit *>(QStringLiteral("port1"))->text();
                s->reject();
            }
        });
        poll.start(10);
        signIn(w, QStringLiteral("admin"), QStringLiteral("admin-pass"));
        poll.stop();
        QCOMPARE(settingsPort, QStringLiteral("1"));
        // The second attempt adds exactly one message to the one reported on show.
        QCOMPARE(messages.entries.size(), 2);
        QVERIFY2(messages.last().contains(QLatin1String("connect")), qPrintable(messages.last()));
        QCOMPARE(button(&w, "cxButton1")->text(), QStringLiteral("Not connect!!"));
        QVERIFY(w.isVisible());
        QVERIFY(SignedInUser::current().cid.isEmpty());

        // With the settings repaired the next attempt goes through.
        writeSettings(params.port);
        messages.clear();
        // The same window is used again, so this passes only if a sign-in attempt rereads the
        // settings file and reconnects.
        signIn(w, QStringLiteral("admin"), QStringLiteral("admin-pass"));
        QVERIFY2(messages.entries.isEmpty(), qPrintable(messages.texts().join('\n')));
        QVERIFY(w.isSignedIn());
    }
};

// Widgets need a full QApplication, unlike the schema test.
QTEST_MAIN(TestSignIn)
#include "tst_signin.moc"
