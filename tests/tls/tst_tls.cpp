// TLS to the server and the least-privilege accounts, against real private servers: the test
// server (TLS required, a certificate of its own CA) and a second one without TLS. Whether a
// password reached a server is read from that server's general log, which records every
// authentication it receives, accepted or denied.

#include "app/MainU.h"
#include "data/Connect2U.h"
#include "data/MyMDU.h"
#include "intake/ComeInU.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/ReadTask.h"
#include "platform/db/Statement.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/NullableDateEdit.h"
#include "tracking/SearchU.h"
#include "tests/support/HostProcess.h"
#ifndef Q_OS_WIN
#include "tests/support/Relay.h"
#include "tests/support/SaveRelay.h"
#endif
#include "tests/support/SettingsFileSetup.h"
#include "tests/support/TestDb.h"
#include "tests/support/WindowTest.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

#include <mysql.h>

namespace {

// Runs SQL as root on the private server in `dir`; returns its tab-separated output.
QString rootSql(const QString &dir, const QString &statements, const QString &database = {})
{
    QStringList args{QStringLiteral("client"), dir, QStringLiteral("-N"), QStringLiteral("-B")};
    if (!database.isEmpty())
        args << database;
    const HostProcess::Result p =
        HostProcess::run(TestDb::sourceDir() + QStringLiteral("/scripts/db"), args, statements.toUtf8(), 120000);
    if (!p.finished || p.exitCode != 0)
        qFatal("scripts/db client failed: %s", p.err.constData());
    return QString::fromUtf8(p.out).trimmed();
}

QString envValue(const QString &dir, const QString &key)
{
    QFile f(dir + QStringLiteral("/conn.env"));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("no conn.env in %s", qPrintable(dir));
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key.toLatin1() + '='))
            return QString::fromUtf8(line.mid(key.size() + 1));
    return {};
}

QString testDbDir() { return qEnvironmentVariable("VELMORA_TESTDB_DIR"); }
QString plainDir() { return qEnvironmentVariable("VELMORA_TLSPLAIN_DIR"); }

// The server's own answer for the session: its TLS cipher, empty when the session is plain.
QString serverSideCipher(Connection &c)
{
    Query q(&c);
    q.setSql(QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_cipher'"));
    q.open();
    return q.value(QStringLiteral("Value")).toString();
}

// Sends a statement as plain text (not prepared) and returns the server's error number, 0 when
// it was carried out.
unsigned failureCode(Connection &c, const QString &sql)
{
    MYSQL *h = c.handle();
    const QByteArray text = sql.toUtf8();
    if (mysql_real_query(h, text.constData(), text.size()) != 0)
        return mysql_errno(h);
    if (MYSQL_RES *r = mysql_store_result(h))
        mysql_free_result(r);
    return 0;
}

} // namespace

Q_DECLARE_METATYPE(TlsMode)

class TestTls : public QObject {
    Q_OBJECT

    TestDb::Params desk;      // the desk account of the test database
    TestDb::Params plain;     // the server without TLS (its full account)
    QString wrongCa;          // a CA that signed nothing of the test server
    QString wrongKey;         // its key: a relay shows the CA's certificate as a server's
    QTemporaryDir work;

    // Authentications of `account` that the server in `dir` logged while `attempt` ran.
    int authenticationsLogged(const QString &dir, const QString &account, const std::function<void()> &attempt)
    {
        const QString count = QStringLiteral("SELECT COUNT(*) FROM mysql.general_log WHERE command_type = 'Connect'"
                                             " AND (user_host LIKE '%1%' OR argument LIKE '%%1%')")
                                  .arg(account);
        const int before = rootSql(dir, count).toInt();
        rootSql(dir, QStringLiteral("SET GLOBAL log_output = 'TABLE'; SET GLOBAL general_log = ON;"));
        attempt();
        rootSql(dir, QStringLiteral("SET GLOBAL general_log = OFF;"));
        return rootSql(dir, count).toInt() - before;
    }

    void point(Connection &c, const TestDb::Params &p, TlsMode mode, const QString &ca)
    {
        TestDb::configure(c, p);
        c.setTlsMode(mode);
        c.setTlsCa(ca);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(work.isValid());
        desk = TestDb::create(QStringLiteral("t_tls"), {TestDb::sourceDir() + QStringLiteral("/tests/intake/fixture.sql")});
        QVERIFY(!desk.ca.isEmpty());
        QCOMPARE(envValue(testDbDir(), QStringLiteral("VELMORA_DB_TLS")), QStringLiteral("required"));
        plain.host = envValue(plainDir(), QStringLiteral("VELMORA_DB_HOST"));
        plain.port = envValue(plainDir(), QStringLiteral("VELMORA_DB_PORT")).toInt();
        plain.user = envValue(plainDir(), QStringLiteral("VELMORA_DB_USER"));
        plain.password = envValue(plainDir(), QStringLiteral("VELMORA_DB_PASSWORD"));
        QCOMPARE(envValue(plainDir(), QStringLiteral("VELMORA_DB_TLS")), QStringLiteral("off"));
        // A CA of its own, with the same name as the test server's: only its key tells them apart.
        wrongCa = work.filePath(QStringLiteral("wrong-ca.pem"));
        wrongKey = work.filePath(QStringLiteral("wrong-key.pem"));
        const HostProcess::Result openssl = HostProcess::run(
            QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
             QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
             QStringLiteral("/CN=VelmoraApp private CA"), QStringLiteral("-keyout"), HostProcess::hostPath(wrongKey),
             QStringLiteral("-out"), HostProcess::hostPath(wrongCa)},
            {}, 60000);
        QVERIFY(openssl.finished);
        QCOMPARE(openssl.exitCode, 0);
    }

    // Each mode against the server with TLS: the session is encrypted, as the server itself says.
    void encrypted_data()
    {
        QTest::addColumn<TlsMode>("mode");
        QTest::addColumn<bool>("withCa");
        QTest::newRow("preferred") << TlsMode::Preferred << false;
        QTest::newRow("required") << TlsMode::Required << false;
        QTest::newRow("verify, the server's CA") << TlsMode::Verify << true;
    }
    void encrypted()
    {
        QFETCH(TlsMode, mode);
        QFETCH(bool, withCa);
        Connection c;
        point(c, desk, mode, withCa ? desk.ca : QString());
        c.open();
        QVERIFY(!c.tlsCipher().isEmpty());
        QCOMPARE(serverSideCipher(c), c.tlsCipher());
        Query who(&c);
        who.setSql(QStringLiteral("SELECT CURRENT_USER() AS u"));
        who.open();
        QVERIFY(who.value(QStringLiteral("u")).toString().startsWith(desk.user + QLatin1Char('@')));
    }

    // Refusals come before the server receives any authentication; a control row shows that the
    // log sees one when it happens.
    void refusedBeforePassword_data()
    {
        QTest::addColumn<bool>("plainServer");
        QTest::addColumn<TlsMode>("mode");
        QTest::addColumn<QString>("ca"); // "right", "wrong" or empty
        QTest::addColumn<QString>("message"); // empty: connects
        const QString noTls = QStringLiteral("ไม่เปิดการเข้ารหัส (TLS) แต่การตั้งค่ากำหนดให้ต้องเข้ารหัส");
        QTest::newRow("verify, wrong CA") << false << TlsMode::Verify << "wrong"
                                          << QStringLiteral("ใบรับรองของเซิร์ฟเวอร์ฐานข้อมูล");
        QTest::newRow("required, server without TLS") << true << TlsMode::Required << "" << noTls;
        QTest::newRow("verify, server without TLS") << true << TlsMode::Verify << "right" << noTls;
        QTest::newRow("control: verify, right CA") << false << TlsMode::Verify << "right" << QString();
        QTest::newRow("control: preferred, server without TLS") << true << TlsMode::Preferred << "" << QString();
    }
    void refusedBeforePassword()
    {
        QFETCH(bool, plainServer);
        QFETCH(TlsMode, mode);
        QFETCH(QString, ca);
        QFETCH(QString, message);
        const TestDb::Params &target = plainServer ? plain : desk;
        Connection c;
        point(c, target, mode, ca == QLatin1String("right") ? desk.ca : ca == QLatin1String("wrong") ? wrongCa : QString());
        QString error;
        const int logged = authenticationsLogged(plainServer ? plainDir() : testDbDir(), target.user, [&] {
            try {
                c.open();
            } catch (const DbError &e) {
                error = e.text();
            }
        });
        if (message.isEmpty()) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(logged, 1);
            QCOMPARE(c.tlsCipher().isEmpty(), plainServer);
        } else {
            QVERIFY2(error.contains(message), qPrintable(error));
            QVERIFY(error.contains(target.host));
            QCOMPARE(logged, 0);
            QVERIFY(!c.isOpen());
        }
    }

    // Someone between the desk and the server lets sign-in through, then stands in for the server
    // with a certificate of another CA. Every connection opened later refuses it, the window's
    // list readers, the ranking of the charts, a cancel and the watchdog's question alike; the
    // officer is told once.
    void laterConnectionsRefuseStandIn()
    {
#ifdef Q_OS_WIN
        QSKIP("the relay runs on the Linux host's own sockets");
#else
        Relay relay(desk.host, desk.port);
        TestDb::Params viaRelay = desk;
        viaRelay.port = relay.port();
        Connection signIn;
        point(signIn, viaRelay, TlsMode::Verify, desk.ca);
        signIn.open();
        relay.intercept(wrongCa, wrongKey);
        const QString refused = QStringLiteral("ใบรับรองของเซิร์ฟเวอร์ฐานข้อมูล %1 ตรวจสอบไม่ผ่าน").arg(desk.host);
        auto firstLines = [](const MessageRecorder &rec) {
            QStringList lines;
            for (const QString &t : rec.texts())
                lines << t.section(u':', 0, 0);
            return lines;
        };

        {
            MessageRecorder rec;
            TComeInFrm intake(&signIn);
            intake.setSignedInUser(QStringLiteral("1111111111111"), QStringLiteral("ผู้ทดสอบ"));
            intake.show();
            WindowTest::settle(&intake);
            QCOMPARE(firstLines(rec), QStringList{refused});
        }
        {
            MessageRecorder rec;
            TSearchFrm tracking(&signIn);
            tracking.setOpener([](const QUrl &) {});
            tracking.show();
            WindowTest::child<NullableDateEdit>(&tracking, "txtDate1")->setValue(QDate(2000, 1, 1));
            WindowTest::child<NullableDateEdit>(&tracking, "txtDate2")->setValue(QDate(2100, 1, 1));
            QTest::mouseClick(WindowTest::child<QPushButton>(&tracking, "cxButton1"), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!tracking.isBusy(), 60000);
            QCOMPARE(firstLines(rec), QStringList{refused});
        }
        Relay::TlsCounts seen = relay.tlsCounts();
        QCOMPARE(seen.accepted, 0);
        QVERIFY2(seen.refused >= 3, qPrintable(QString::number(seen.refused))); // count, list, charts

        // A reader connected before the stand-in came: its cancel and the watchdog's questions
        // are new connections, and refuse it too.
        ConnectionSettings settings = signIn.settings();
        settings.silenceSeconds = 1;
        for (const bool cancelIt : {true, false}) {
            relay.pass();
            ReadTask task(settings, QStringLiteral("SELECT SLEEP(30) AS s"), {});
            QString ended;
            connect(&task, &ReadTask::cancelled, this, [&] { ended = QStringLiteral("cancelled"); });
            connect(&task, &ReadTask::failed, this, [&](const QString &m) { ended = m; });
            connect(&task, &ReadTask::finished, this, [&] { ended = QStringLiteral("finished"); });
            task.start();
            QTRY_VERIFY_WITH_TIMEOUT(TestDb::sql(desk.database, QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST"
                                                                              " WHERE INFO LIKE 'SELECT SLEEP(30)%'"))
                                             .trimmed()
                                         == QLatin1String("1"),
                                     60000);
            relay.intercept(wrongCa, wrongKey);
            const int refusedBefore = relay.tlsCounts().refused;
            if (cancelIt)
                task.cancel();
            QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 60000);
            QTRY_VERIFY_WITH_TIMEOUT(relay.tlsCounts().refused > refusedBefore, 60000);
            seen = relay.tlsCounts();
            QCOMPARE(seen.accepted, 0);
            // Without an answer from the server the silent link is cut (the control side could
            // not end the statement either).
            if (cancelIt)
                QCOMPARE(ended, QStringLiteral("cancelled"));
            else
                QVERIFY2(ended.startsWith(QStringLiteral("ไม่ได้รับข้อมูลจากเซิร์ฟเวอร์ฐานข้อมูลนานกว่า 1 วินาที")), qPrintable(ended));
            TestDb::sql(desk.database, QStringLiteral("KILL QUERY USER ") + desk.user);
        }
#endif
    }

    // A COMMIT that reached the server over TLS but whose answer was lost: the client reports the
    // dropped link as a TLS error. The save is looked up before anything is said, as over plain
    // text, and the officer is told it is saved.
    void commitAnswerLostOverTls()
    {
#ifdef Q_OS_WIN
        QSKIP("the relay runs on the Linux host's own sockets");
#else
        TestDb::Params admin = TestDb::server();
        admin.database = desk.database;
        admin.ca = desk.ca;
        TestDb::sql(admin.database, QStringLiteral("DROP TABLE IF EXISTS lost_answer;"
                                                   "CREATE TABLE lost_answer (id INT PRIMARY KEY, note VARCHAR(20))"
                                                   " DEFAULT CHARSET=tis620;"));
        SaveRelay relay(admin.host, admin.port);
        Connection c;
        TestDb::configure(c, admin);
        c.setPort(relay.port());
        c.setTlsMode(TlsMode::Verify);
        c.setTlsCa(desk.ca);
        c.open();
        QVERIFY(!c.tlsCipher().isEmpty());
        // A COMMIT (11 bytes as a packet) travels in a record 6 bytes longer than a ping's (5).
        QCOMPARE(mysql_ping(c.handle()), 0);
        const qint64 commitRecord = relay.lastClientSize() + 6;

        Query q(&c);
        q.setSql(QStringLiteral("SELECT * FROM lost_answer WHERE id = -1"));
        q.open();
        q.append();
        q.setValue(QStringLiteral("id"), 7);
        q.setValue(QStringLiteral("note"), QStringLiteral("ใหม่"));
        relay.loseReplyOfSize(commitRecord);
        QString told;
        try {
            q.post();
        } catch (const DbError &e) {
            told = e.text();
        }
        QCOMPARE(relay.fired(), 1);
        QVERIFY2(told.isEmpty(), qPrintable(told));
        QCOMPARE(q.state(), Query::Browse);
        QCOMPARE(TestDb::sql(admin.database, QStringLiteral("SELECT note FROM lost_answer")).trimmed(), QStringLiteral("ใหม่"));
#endif
    }

    // The settings file's [tls] section reaches the connection through the connect action; the
    // main window says whether the link is encrypted.
    void settingsFile_data()
    {
        QTest::addColumn<QString>("section"); // %CA% and %WRONG% stand for the two CA files
        QTest::addColumn<QString>("outcome"); // "encrypted", or a part of the error
        QTest::newRow("no section: preferred") << QString() << "encrypted";
        QTest::newRow("verify with the CA") << "Mode=verify\nCA=%CA%\n" << "encrypted";
        QTest::newRow("Mode in any case, blanks") << "mode = Required \n" << "encrypted";
        QTest::newRow("verify, wrong CA") << "Mode=verify\nCA=%WRONG%\n" << "ใบรับรองของเซิร์ฟเวอร์ฐานข้อมูล";
        QTest::newRow("missing CA file") << "Mode=verify\nCA=%CA%.gone\n" << "อ่านไฟล์ CA";
        QTest::newRow("unknown mode") << "Mode=strict\n" << "ค่า Mode ในหมวด [tls]";
    }
    void settingsFile()
    {
        QFETCH(QString, section);
        QFETCH(QString, outcome);
        QTemporaryDir config;
        TestDb::useConfigFolder(config.path());
        section.replace(QLatin1String("%CA%"), desk.ca).replace(QLatin1String("%WRONG%"), wrongCa);
        const QString ini = config.filePath(QStringLiteral("connect_p.ini"));
        QString text = QStringLiteral("[setting2]\nServer=%1\nUsername=%2\nPassword=%3\nDatabase=%4\nPort=%5\nHIS=VPN\n")
                           .arg(desk.host, desk.user, desk.password, desk.database)
                           .arg(desk.port);
        if (!section.isNull())
            text += QStringLiteral("[tls]\n") + section;
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        f.close();

        TDataModule1 module;
        TMainFrm main;
        auto *link = main.findChild<QLabel *>(QStringLiteral("dxRibbonStatusBar1Link"));
        QVERIFY(link);
        QVERIFY(!link->text().contains(QLatin1String("เข้ารหัส")));
        QString caption;
        TConnect2Frm settings(nullptr, module.slip, [&](const QString &c) { caption = c; });
        QString error;
        try {
            settings.connectDb();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        if (outcome == QLatin1String("encrypted")) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(caption, QStringLiteral("VPN.connect"));
            QCOMPARE(serverSideCipher(*module.slip), module.slip->tlsCipher());
            QCOMPARE(link->text(), QStringLiteral("ฐานข้อมูล: เข้ารหัส TLS"));
            // The connect action rewrote setting2 and left [tls] as the site wrote it.
            QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text)); // Windows writes CRLF
            const QString after = QString::fromUtf8(f.readAll());
            if (!section.isNull())
                QVERIFY(after.contains(QStringLiteral("[tls]\n") + section));
        } else {
            QVERIFY2(error.contains(outcome), qPrintable(error));
            QVERIFY(!module.slip->isOpen());
            QVERIFY(caption.isEmpty());
        }
    }

    void plainLinkShown()
    {
        TDataModule1 module;
        TMainFrm main;
        point(*module.slip, plain, TlsMode::Preferred, {});
        module.slip->open();
        auto *link = main.findChild<QLabel *>(QStringLiteral("dxRibbonStatusBar1Link"));
        QCOMPARE(link->text(), QStringLiteral("ฐานข้อมูล: ไม่เข้ารหัส"));
        module.slip->close();
        QCOMPARE(link->text(), QStringLiteral("ฐานข้อมูล: ยังไม่ได้เชื่อมต่อ"));
    }

    // What the desk account may not do, however a statement reaches the server.
    void deskRefused_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("DROP TABLE") << "DROP TABLE data_level_detail";
        QTest::newRow("DELETE a complaint's record") << "DELETE FROM data_level_detail WHERE id = 5";
        QTest::newRow("DELETE a member") << "DELETE FROM user_regist";
        QTest::newRow("TRUNCATE") << "TRUNCATE TABLE organize_list";
        QTest::newRow("read the filed complaints' table") << "SELECT * FROM data_inc";
        QTest::newRow("rewrite a filed complaint") << "UPDATE data_inc SET full_name = 'x' WHERE id = 1";
        QTest::newRow("ALTER") << "ALTER TABLE user_regist ADD COLUMN x INT";
        QTest::newRow("CREATE TABLE") << "CREATE TABLE x (i INT)";
        QTest::newRow("CREATE VIEW") << "CREATE VIEW v AS SELECT 1";
        QTest::newRow("GRANT") << "GRANT SELECT ON data_level_detail TO CURRENT_USER";
        QTest::newRow("write a file (FILE)") << "SELECT 1 INTO OUTFILE '/tmp/velmora-desk-file'";
        QTest::newRow("another database") << "SELECT * FROM mysql.user";
    }
    void deskRefused()
    {
        QFETCH(QString, sql);
        Connection c;
        TestDb::configure(c, desk);
        c.open();
        const unsigned code = failureCode(c, sql);
        // 1142/1143 command/column denied, 1044 database denied, 1045/1227 global right missing
        QVERIFY2(QList<unsigned>({1142, 1143, 1044, 1045, 1227}).contains(code), qPrintable(QString::number(code)));
        QCOMPARE(TestDb::sql(desk.database, QStringLiteral("SELECT COUNT(*) FROM data_level_detail")).trimmed(),
                 QStringLiteral("2"));
    }

    // The intake channel files a complaint and does nothing else.
    void intakeChannel()
    {
        TestDb::grant(desk.database, {}, QStringLiteral("intake_t_tls"), desk.password);
        TestDb::Params intake = desk;
        intake.user = QStringLiteral("intake_t_tls");
        Connection c;
        TestDb::configure(c, intake);
        c.open();
        Statement filed(c, QStringLiteral("INSERT INTO data_inc (full_name, cid, memo_name, DATE_TIME_UPPART)"
                                          " VALUES (?, ?, ?, NOW())"));
        filed.execute({QStringLiteral("นาย ทดสอบ ช่องทาง"), QStringLiteral("1234567890123"), QStringLiteral("ถนนชำรุด")});
        const quint64 id = filed.insertId();
        QVERIFY(id > 0);
        QCOMPARE(TestDb::sql(desk.database, QStringLiteral("SELECT a_status, full_name FROM data_inc WHERE id = %1").arg(id))
                     .trimmed(),
                 QStringLiteral("0\tนาย ทดสอบ ช่องทาง"));
        for (const QString &sql : {QStringLiteral("SELECT * FROM data_inc"), QStringLiteral("SELECT * FROM show_data_inc"),
                                   QStringLiteral("UPDATE data_inc SET full_name = 'x' WHERE id = 1"),
                                   QStringLiteral("DELETE FROM data_inc WHERE id = 1"),
                                   QStringLiteral("INSERT INTO data_inc (id, full_name) VALUES (999999, 'x')"),
                                   QStringLiteral("INSERT INTO data_inc (full_name, a_status) VALUES ('x', 1)"),
                                   QStringLiteral("INSERT INTO data_level_detail (id) VALUES (1)")})
            QVERIFY2(failureCode(c, sql) != 0, qPrintable(sql));
    }

    // Cancelling a statement and a watchdog work with the desk's rights: it lists its own
    // sessions and ends its own statements, and sees or ends no one else's.
    void deskEndsOwnStatements()
    {
        Connection worker, watcher, admin;
        TestDb::configure(worker, desk);
        TestDb::configure(watcher, desk);
        TestDb::configure(admin, TestDb::server());
        worker.open();
        watcher.open();
        admin.open();
        auto connectionId = [](Connection &c) {
            Query q(&c);
            q.setSql(QStringLiteral("SELECT CONNECTION_ID() AS id"));
            q.open();
            return q.value(QStringLiteral("id")).toLongLong();
        };
        const qint64 workerId = connectionId(worker);
        const qint64 adminId = connectionId(admin);

        QString outcome;
        std::thread running([&] {
            try {
                Statement st(worker, QStringLiteral("SELECT SLEEP(600) AS s"));
                st.execute({});
                QList<QVector<QVariant>> rows;
                st.fetchAll(rows);
                outcome = QStringLiteral("returned %1").arg(rows.value(0).value(0).toInt());
            } catch (const DbError &e) {
                outcome = QStringLiteral("error %1: %2").arg(e.code()).arg(e.text());
            }
        });
        Query list(&watcher);
        list.setSql(QStringLiteral("SELECT id, user, info FROM information_schema.PROCESSLIST"));
        bool seen = false;
        for (int i = 0; i < 500 && !seen; ++i) {
            list.close();
            list.open();
            for (int r = 0; r < list.recordCount(); ++r) {
                QCOMPARE(list.value(r, 1).toString(), desk.user); // its own sessions only
                seen = seen || (list.value(r, 0).toLongLong() == workerId
                                && list.value(r, 2).toString().contains(QLatin1String("SLEEP")));
            }
            if (!seen)
                QTest::qWait(20);
        }
        QVERIFY(seen);
        MYSQL *h = watcher.handle();
        const QByteArray killOther = "KILL QUERY " + QByteArray::number(adminId);
        QVERIFY(mysql_real_query(h, killOther.constData(), killOther.size()) != 0);
        QCOMPARE(mysql_errno(h), 1095u); // not its own thread
        const QByteArray kill = "KILL QUERY " + QByteArray::number(workerId);
        QVERIFY2(mysql_real_query(h, kill.constData(), kill.size()) == 0, mysql_error(h));
        running.join();
        // SLEEP ends early with 1, or the statement reports the interruption.
        QVERIFY2(outcome == QLatin1String("returned 1") || outcome.startsWith(QLatin1String("error")), qPrintable(outcome));
        qInfo("the ended statement: %s", qPrintable(outcome));
    }
};

QTEST_MAIN(TestTls)
#include "tst_tls.moc"
