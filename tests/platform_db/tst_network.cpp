// Reads off the window's thread and a link that misbehaves, against the real private MariaDB:
// rows in chunks, a cancel that ends the statement on the server, a silent link that ends in
// the Thai error within the limit while a long statement on a healthy link does not, a reset
// link, and Thai server messages.

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/ReadTask.h"
#include "tests/support/Relay.h"
#include "tests/support/TestDb.h"

#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <QTest>
#include <optional>
#include <memory>

namespace {
// Small, so that the tests wait seconds, not minutes.
constexpr int kLimit = 2;
// What a test allows beyond the limit: the watchdog's tick, a probe, the queued signal.
constexpr int kSlackMs = 2500;
const QString kPlainUser = QStringLiteral("velmora_plain");
// What the officer reads when the link stays silent past the limit (kLimit seconds).
const QString kSilence = QStringLiteral("ไม่ได้รับข้อมูลจากเซิร์ฟเวอร์ฐานข้อมูลนานกว่า 2 วินาที ทั้งที่เซิร์ฟเวอร์ไม่ได้กำลังทำงานให้"
                                        " (เครือข่ายอาจขาดหายหรือติดขัด) จึงหยุดรอ การเชื่อมต่อจะเปิดใหม่เมื่อทำรายการครั้งถัดไป"
                                        " ข้อมูลที่กรอกไว้ยังอยู่บนหน้าจอ");
const QString kPlainPassword = QStringLiteral("plain-pw");
} // namespace

class TestNetwork : public QObject {
    Q_OBJECT

    TestDb::Params params;

    QString sql(const QString &s) { return TestDb::sql(params.database, s).trimmed(); }

    ConnectionSettings settings(int port = 0, bool plain = false) const
    {
        ConnectionSettings s;
        s.server = params.host;
        s.port = port ? port : params.port;
        s.database = params.database;
        s.username = plain ? kPlainUser : params.user;
        s.password = plain ? kPlainPassword : params.password;
        s.silenceSeconds = kLimit;
        return s;
    }

    // Sessions of the plain account that are running a statement.
    int busySessions()
    {
        return sql(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER = '%1'"
                                  " AND COMMAND NOT IN ('Sleep', 'Killed')")
                       .arg(kPlainUser))
            .toInt();
    }

    struct Outcome {
        QString ending;
        QString message;
        int rows = 0;
        int chunks = 0;
        qint64 ms = 0;
    };

    // Runs a task to its end.
    Outcome read(const ConnectionSettings &s, const QString &statement, const QVariantMap &values = {},
                 int waitMs = 60000)
    {
        ReadTask task(s, statement, values);
        Outcome out;
        connect(&task, &ReadTask::rows, this, [&](const std::shared_ptr<const ResultStore> &c) {
            out.rows += c->rowCount();
            ++out.chunks;
        });
        QSignalSpy finished(&task, &ReadTask::finished), failed(&task, &ReadTask::failed),
            cancelled(&task, &ReadTask::cancelled);
        QElapsedTimer clock;
        clock.start();
        task.start();
        (void)QTest::qWaitFor([&] { return finished.size() + failed.size() + cancelled.size() > 0; }, waitMs);
        out.ms = clock.elapsed();
        if (finished.size() + failed.size() + cancelled.size() == 0) {
            out.ending = QStringLiteral("still running");
        } else if (!finished.isEmpty()) {
            out.ending = QStringLiteral("finished");
            out.rows = finished.first().first().toInt() == out.rows ? out.rows : -1;
        } else if (!failed.isEmpty()) {
            out.ending = QStringLiteral("failed");
            out.message = failed.first().first().toString();
        } else {
            out.ending = QStringLiteral("cancelled");
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        params = TestDb::create(QStringLiteral("t_platform_db_network"), {}, false);
        sql(QStringLiteral(
            "CREATE TABLE big (id INT PRIMARY KEY, name VARCHAR(100)) DEFAULT CHARSET=tis620;"
            "INSERT INTO big SELECT seq, CONCAT('ร้องเรียน ', seq, ' ', REPEAT('x', 60)) FROM seq_1_to_20000;"
            "DROP PROCEDURE IF EXISTS refuse;"
            "CREATE PROCEDURE refuse() SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'เรื่องนี้ปิดไปแล้ว';"));
        // An account without PROCESS: it sees only its own sessions, as the program's users do.
        TestDb::sql(QString(), QStringLiteral("DROP USER IF EXISTS '%1'@'127.0.0.1';"
                                              "CREATE USER '%1'@'127.0.0.1' IDENTIFIED BY '%2';"
                                              "GRANT SELECT, EXECUTE ON `%3`.* TO '%1'@'127.0.0.1';")
                                   .arg(kPlainUser, kPlainPassword, params.database));
    }

    void rowsArriveInChunks()
    {
        const Outcome o = read(settings(), QStringLiteral("SELECT id, name FROM big WHERE id > :from ORDER BY id"),
                               {{QStringLiteral("from"), 5}});
        QCOMPARE(o.ending, QStringLiteral("finished"));
        QCOMPARE(o.rows, 19995);
        QVERIFY(o.chunks >= 2); // the first row on its own, as soon as it came
    }

    void chunksHoldTheValues()
    {
        ReadTask task(settings(), QStringLiteral("SELECT id, name FROM big WHERE id <= 3 ORDER BY id"), {});
        QSignalSpy columns(&task, &ReadTask::columns), finished(&task, &ReadTask::finished);
        QList<QVector<QVariant>> rows;
        connect(&task, &ReadTask::rows, this, [&](const std::shared_ptr<const ResultStore> &c) {
            for (int r = 0; r < c->rowCount(); ++r)
                rows << c->row(r);
        });
        task.start();
        QVERIFY(finished.wait(20000));
        QCOMPARE(columns.size(), 1);
        const auto fields = columns.first().first().value<QList<FieldInfo>>();
        QCOMPARE(fields.size(), 2);
        QCOMPARE(fields.at(1).name, QStringLiteral("name"));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(2).at(0).toInt(), 3);
        QVERIFY(rows.at(2).at(1).toString().startsWith(QStringLiteral("ร้องเรียน 3 ")));
    }

    // A task may open its connection before its statement is known; one that is dropped while it
    // waits ends its session.
    void statementGivenAfterTheConnectionOpened()
    {
        const auto sessions = [this] {
            return sql(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER = '%1'")
                           .arg(kPlainUser))
                .toInt();
        };
        QCOMPARE(sessions(), 0);
        {
            ReadTask task(settings(0, true));
            QSignalSpy finished(&task, &ReadTask::finished);
            int rows = 0;
            connect(&task, &ReadTask::rows, this, [&](const std::shared_ptr<const ResultStore> &c) { rows += c->rowCount(); });
            task.start();
            QTRY_COMPARE_WITH_TIMEOUT(sessions(), 1, 20000);
            QTest::qWait(100);
            QCOMPARE(finished.size(), 0);
            task.setStatement(QStringLiteral("SELECT id FROM big WHERE id <= :n"), {{QStringLiteral("n"), 7}});
            QVERIFY(finished.wait(20000));
            QCOMPARE(finished.first().first().toInt(), 7);
            QCOMPARE(rows, 7);
        }
        QTRY_COMPARE_WITH_TIMEOUT(sessions(), 0, 20000);
        {
            auto task = std::make_unique<ReadTask>(settings(0, true));
            task->start();
            QTRY_COMPARE_WITH_TIMEOUT(sessions(), 1, 20000);
            task.reset();
        }
        QTRY_COMPARE_WITH_TIMEOUT(sessions(), 0, 20000);
    }

    // A window too busy to take the rows holds its reader, and the reader holds the server,
    // which then waits to send: a wait of the program's own, not a silent link. The read goes on
    // when the window takes the rows again, however long it was busy.
    void busyWindowIsNoSilence()
    {
        ReadTask task(settings(), QStringLiteral("SELECT id, name FROM big ORDER BY id"), {});
        int rows = 0;
        bool blocked = false;
        connect(&task, &ReadTask::rows, this, [&](const std::shared_ptr<const ResultStore> &c) {
            rows += c->rowCount();
            if (!std::exchange(blocked, true))
                QThread::msleep(kLimit * 1000 + kSlackMs); // the window's thread busy past the limit
        });
        QSignalSpy finished(&task, &ReadTask::finished), failed(&task, &ReadTask::failed);
        task.start();
        QVERIFY(QTest::qWaitFor([&] { return finished.size() + failed.size() > 0; }, 60000));
        QVERIFY2(failed.isEmpty(), failed.isEmpty() ? "" : qPrintable(failed.first().first().toString()));
        QCOMPARE(finished.first().first().toInt(), 20000);
        QCOMPARE(rows, 20000);
    }

    // Quitting while reads run (one shown by a window that is closed, one being cancelled, one on
    // its own): every thread of the data layer ends before the process does, which ends by itself
    // and cleanly under the sanitizers.
    void exitDuringARead()
    {
        QProcess p;
        p.start(TestDb::buildDir() + QStringLiteral("/tests/exit_during_read"),
                {params.host, QString::number(params.port), params.user, params.password, params.database});
        QVERIFY(p.waitForFinished(120000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, qPrintable(out + err));
        QCOMPARE(out.trimmed(), QStringLiteral("every thread ended"));
        QVERIFY2(!err.contains(QLatin1String("Sanitizer")) && !err.contains(QLatin1String("runtime error")), qPrintable(err));
    }

    void openAsyncStreamsIntoTheQuery()
    {
        Connection conn;
        conn.setSettings(settings());
        Query q(&conn);
        q.setSql(QStringLiteral("SELECT id, name FROM big WHERE id <= :n ORDER BY id"));
        q.setParam(QStringLiteral("n"), 1500);
        QSignalSpy progress(&q, &Query::readProgress), done(&q, &Query::readFinished), opened(&q, &Query::opened);
        q.openAsync();
        QVERIFY(q.isReading());
        QVERIFY(done.wait(20000));
        QVERIFY(!q.isReading());
        QCOMPARE(q.recordCount(), 1500);
        QCOMPARE(progress.last().first().toInt(), 1500);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(q.currentRow(), 0);
        QCOMPARE(q.value(QStringLiteral("id")).toInt(), 1);
    }

    // A cancel ends the statement on the server and gives the previous result back; a failed
    // read gives it back too. One statement whose values make it quick, slow, endless or wrong.
    // A previous list over the kept-rows limit (0 here: any) is let go once the new result's
    // columns come, so a cancel or a failure after that leaves the list empty with its columns.
    void cancelAndFailureKeepThePreviousResult_data()
    {
        QTest::addColumn<int>("pause");
        QTest::addColumn<int>("joined");
        QTest::addColumn<int>("several");
        QTest::addColumn<bool>("overLimit");
        QTest::newRow("cancel while the server executes") << 30 << 1 << 1 << false;
        QTest::newRow("cancel while rows arrive") << 0 << 20000 << 1 << false;
        QTest::newRow("a statement the server refuses") << 0 << 1 << 2 << false;
        QTest::newRow("over the limit: cancel while rows arrive") << 0 << 20000 << 1 << true;
        QTest::newRow("over the limit: a statement that fails on its rows") << 0 << 1 << 2 << true;
    }
    void cancelAndFailureKeepThePreviousResult()
    {
        QFETCH(int, pause);
        QFETCH(int, joined);
        QFETCH(int, several);
        QFETCH(bool, overLimit);
        Connection conn;
        conn.setSettings(settings(0, true));
        conn.open();
        Query q(&conn);
        q.setSql(QStringLiteral("SELECT a.id, a.name, SLEEP(:pause) AS p FROM big a JOIN big b ON b.id <= :joined"
                                " WHERE a.id <= :n AND a.id <> (SELECT id FROM big WHERE id <= :several) + 100000"));
        const auto set = [&](int p, int j, int n, int sev) {
            q.setParam(QStringLiteral("pause"), p);
            q.setParam(QStringLiteral("joined"), j);
            q.setParam(QStringLiteral("n"), n);
            q.setParam(QStringLiteral("several"), sev);
        };
        set(0, 1, 7, 1);
        q.open();
        QCOMPARE(q.recordCount(), 7);
        if (overLimit)
            q.setKeptRowsLimit(0);

        set(pause, joined, 20000, several);
        QSignalSpy cancelled(&q, &Query::readCancelled), failed(&q, &Query::readFailed),
            progress(&q, &Query::readProgress);
        q.openAsync();
        if (several == 1) {
            QTRY_COMPARE_WITH_TIMEOUT(busySessions(), 1, 10000);
            if (pause == 0)
                QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty(), 10000);
            // The cancel ends the statement on the server too (how soon is bench-read-task's to measure).
            q.cancelRead();
            QVERIFY(cancelled.size() == 1 || cancelled.wait(20000));
            QCOMPARE(failed.size(), 0);
            QTRY_COMPARE_WITH_TIMEOUT(busySessions(), 0, 20000);
        } else {
            QVERIFY(failed.wait(20000));
            QVERIFY(failed.first().first().toString().startsWith(QStringLiteral("อ่านข้อมูล")));
        }
        QVERIFY(!q.isReading());
        QCOMPARE(q.fieldCount(), 3);
        QCOMPARE(q.fields().at(1).name, QStringLiteral("name"));
        if (overLimit) {
            QCOMPARE(q.recordCount(), 0);
            QCOMPARE(q.currentRow(), -1);
            QCOMPARE(q.previousRowsLetGo(), 7);
            return;
        }
        QCOMPARE(q.previousRowsLetGo(), 0);
        QCOMPARE(q.recordCount(), 7);
        QCOMPARE(q.value(6, q.fieldIndex(QStringLiteral("id"))).toInt(), 7);
    }

    // A link that goes quiet ends in the Thai error within the limit, wherever the quiet comes;
    // the next action works again.
    void silentLinkEndsWithinTheLimit_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("while rows arrive (worker)") << "rows";
        QTest::newRow("while the statement runs (worker)") << "statement";
        QTest::newRow("a read on the window's thread") << "window";
        QTest::newRow("a save on the window's thread") << "save";
    }
    void silentLinkEndsWithinTheLimit()
    {
        QFETCH(QString, where);
        Relay relay(params.host, params.port);
        const ConnectionSettings s = settings(relay.port(), true);
        if (where == QLatin1String("rows")) {
            relay.stallAfter(256 * 1024);
            const Outcome o = read(s, QStringLiteral("SELECT a.id, a.name FROM big a, big b WHERE b.id <= 10"), {},
                                   kLimit * 1000 + kSlackMs);
            QCOMPARE(o.ending, QStringLiteral("failed"));
            QCOMPARE(o.message, kSilence);
            QVERIFY(o.rows > 0);
        } else if (where == QLatin1String("statement")) {
            // The link goes quiet once the statement is sent: the server finishes, its answer is lost.
            relay.stallAfter(0);
            ReadTask task(s, QStringLiteral("SELECT 1"), {});
            QSignalSpy failed(&task, &ReadTask::failed);
            task.start();
            // The connection itself cannot be opened through a link that says nothing.
            QVERIFY(failed.wait(kLimit * 1000 + kSlackMs));
            relay.pass();
            Connection conn;
            conn.setSettings(s);
            conn.open();
            relay.stallNow();
            Query q(&conn);
            q.setSql(QStringLiteral("SELECT id FROM big WHERE id = 1"));
            QElapsedTimer clock;
            clock.start();
            try {
                q.open();
                QFAIL("the read through a silent link returned");
            } catch (const DbError &e) {
                QCOMPARE(e.text(), kSilence);
            }
            QVERIFY(clock.elapsed() < kLimit * 1000 + kSlackMs);
        } else {
            relay.pass();
            Connection conn;
            conn.setSettings(s);
            conn.open();
            const quint64 session = conn.sessionId();
            Query q(&conn);
            q.setSql(where == QLatin1String("save") ? QStringLiteral("DO SLEEP(0)")
                                                     : QStringLiteral("SELECT id, name FROM big"));
            relay.stallNow();
            QElapsedTimer clock;
            clock.start();
            try {
                if (where == QLatin1String("save"))
                    q.execSql();
                else
                    q.open();
                QFAIL("the statement through a silent link returned");
            } catch (const DbError &e) {
                QCOMPARE(e.text(), kSilence);
            }
            QVERIFY(clock.elapsed() < kLimit * 1000 + kSlackMs);
            QVERIFY(!conn.isOpen());
            // The old session is ended on the server.
            QTRY_COMPARE_WITH_TIMEOUT(sql(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1")
                                              .arg(session)),
                                      QStringLiteral("0"), 10000);
            // The next action reopens the connection.
            relay.pass();
            q.close();
            q.setSql(QStringLiteral("SELECT COUNT(*) AS n FROM big"));
            q.open();
            QCOMPARE(q.value(QStringLiteral("n")).toInt(), 20000);
        }
    }

    // The server's own working time is not silence: a statement longer than the limit completes,
    // for an account that sees only its own sessions too.
    void longStatementOnAHealthyLinkCompletes_data()
    {
        QTest::addColumn<bool>("worker");
        QTest::newRow("worker") << true;
        QTest::newRow("window's thread") << false;
    }
    void longStatementOnAHealthyLinkCompletes()
    {
        QFETCH(bool, worker);
        Relay relay(params.host, params.port);
        const ConnectionSettings s = settings(relay.port(), true);
        const QString statement = QStringLiteral("SELECT SLEEP(%1) AS slept, 'done' AS tag").arg(kLimit * 2 + 1);
        if (worker) {
            const Outcome o = read(s, statement);
            QCOMPARE(o.ending, QStringLiteral("finished"));
            QCOMPARE(o.rows, 1);
        } else {
            Connection conn;
            conn.setSettings(s);
            Query q(&conn);
            q.setSql(statement);
            conn.open();
            q.open();
            QCOMPARE(q.value(QStringLiteral("slept")).toInt(), 0);
        }
    }

    void resetLinkReportsTheLostConnection()
    {
        Relay relay(params.host, params.port);
        relay.resetAfter(64 * 1024);
        const Outcome o = read(settings(relay.port(), true), QStringLiteral("SELECT id, name FROM big"));
        QCOMPARE(o.ending, QStringLiteral("failed"));
        QVERIFY2(o.message.startsWith(QStringLiteral("การเชื่อมต่อกับเซิร์ฟเวอร์ฐานข้อมูลขาดหาย")), qPrintable(o.message));
    }

    void serverMessagesAreThai()
    {
        Connection conn;
        conn.setSettings(settings(0, true));
        conn.open();
        Query q(&conn);
        q.setSql(QStringLiteral("CALL refuse()"));
        try {
            q.execSql();
            QFAIL("the procedure did not refuse");
        } catch (const DbError &e) {
            QCOMPARE(e.text(), QStringLiteral("เรื่องนี้ปิดไปแล้ว"));
        }
        const Outcome o = read(settings(0, true), QStringLiteral("CALL refuse()"));
        QVERIFY2(o.message.endsWith(QStringLiteral("เรื่องนี้ปิดไปแล้ว")), qPrintable(o.message));
    }

};

QTEST_GUILESS_MAIN(TestNetwork)
#include "tst_network.moc"
