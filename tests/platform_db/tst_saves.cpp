// Saves over a link that fails at the worst moment, against the real private server through a
// relay: the user is told the truth, nothing is written twice, nothing written is reported lost.

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "tests/support/SaveRelay.h"
#include "tests/support/TestDb.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

class TestSaves : public QObject {
    Q_OBJECT

    TestDb::Params params;
    std::unique_ptr<SaveRelay> relay;

    QString sql(const QString &s) { return TestDb::sql(params.database, s).trimmed(); }

    void throughRelay(Connection &c)
    {
        TestDb::configure(c, params);
        c.setServer(QStringLiteral("127.0.0.1"));
        c.setPort(relay->port());
        c.open();
    }

private slots:
    void initTestCase()
    {
        params = TestDb::create(QStringLiteral("t_saves"), {}, false);
        relay = std::make_unique<SaveRelay>(params.host, params.port);
    }

    void init()
    {
        sql(QStringLiteral("DROP TABLE IF EXISTS k; DROP TABLE IF EXISTS a;"
                           "CREATE TABLE k (id INT PRIMARY KEY, who VARCHAR(20), note VARCHAR(50), st INT DEFAULT 1)"
                           " DEFAULT CHARSET=tis620;"
                           "CREATE TABLE a (id INT AUTO_INCREMENT PRIMARY KEY, note VARCHAR(50)) DEFAULT CHARSET=tis620;"
                           "INSERT INTO k (id, who, note) VALUES (1, 'ก', 'เดิม');"));
    }

    // A new row whose save loses the link: before its INSERT reached the server, with the COMMIT
    // lost on the way (the old session still holds the row), or with only the COMMIT's answer
    // lost. The user is told what the table holds; saving again never doubles the row.
    void newRowLinkLost_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("lostRequest");
        QTest::addColumn<QByteArray>("at");
        QTest::addColumn<bool>("toldSaved");
        QTest::newRow("own key, insert lost") << "k" << true << QByteArray("INSERT") << false;
        QTest::newRow("own key, commit lost") << "k" << true << QByteArray("COMMIT") << false;
        QTest::newRow("own key, commit's answer lost") << "k" << false << QByteArray("COMMIT") << true;
        QTest::newRow("auto key, commit lost") << "a" << true << QByteArray("COMMIT") << false;
        QTest::newRow("auto key, commit's answer lost") << "a" << false << QByteArray("COMMIT") << true;
    }
    void newRowLinkLost()
    {
        QFETCH(QString, table);
        QFETCH(bool, lostRequest);
        QFETCH(QByteArray, at);
        QFETCH(bool, toldSaved);
        Connection c;
        throughRelay(c);
        const quint64 firstSession = c.sessionId();
        Query q(&c);
        q.setSql(QStringLiteral("SELECT * FROM %1 WHERE id = -1").arg(table));
        q.open();
        q.append();
        if (table == QLatin1String("k"))
            q.setValue(QStringLiteral("id"), 7);
        q.setValue(QStringLiteral("note"), QStringLiteral("ใหม่"));
        const int fired = relay->fired();
        if (lostRequest)
            relay->loseRequest(at);
        else
            relay->loseReply(at);
        QString told;
        try {
            q.post();
        } catch (const DbError &e) {
            told = e.text();
        }
        QCOMPARE(relay->fired(), fired + 1);
        QCOMPARE(told.isEmpty(), toldSaved);
        QCOMPARE(sql(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE note = 'ใหม่'").arg(table)), toldSaved ? "1" : "0");
        if (toldSaved) {
            QCOMPARE(q.state(), Query::Browse);
            QVERIFY(!q.value(QStringLiteral("id")).isNull());
            QCOMPARE(q.value(QStringLiteral("note")).toString(), QStringLiteral("ใหม่"));
        } else {
            QVERIFY2(told.contains(QStringLiteral("ยังไม่ได้บันทึก")), qPrintable(told));
            QCOMPARE(q.state(), Query::Insert);
            QCOMPARE(q.value(QStringLiteral("note")).toString(), QStringLiteral("ใหม่"));
            q.post(); // saving again: once
            QCOMPARE(q.state(), Query::Browse);
        }
        QCOMPARE(sql(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE note = 'ใหม่'").arg(table)), QStringLiteral("1"));
        // The session of the lost link is gone from the server, with whatever it held.
        QCOMPARE(sql(QStringLiteral("SELECT COUNT(*) FROM information_schema.processlist WHERE id = %1").arg(firstSession)),
                 QStringLiteral("0"));
    }

    // An update whose COMMIT never arrives leaves the old session holding the row's lock; the
    // program ends it before it looks, so the check and the second save do not wait on it.
    void updateCommitLost()
    {
        Connection c;
        throughRelay(c);
        Query q(&c);
        q.setSql(QStringLiteral("SELECT * FROM k WHERE id = 1"));
        q.open();
        q.setValue(QStringLiteral("note"), QStringLiteral("แก้"));
        relay->loseRequest("COMMIT");
        QVERIFY_THROWS_EXCEPTION(DbError, q.post());
        QCOMPARE(sql(QStringLiteral("SELECT note FROM k WHERE id = 1")), QStringLiteral("เดิม"));
        QCOMPARE(q.state(), Query::Edit);
        q.post();
        QCOMPARE(sql(QStringLiteral("SELECT note FROM k WHERE id = 1")), QStringLiteral("แก้"));
    }

    // The answer to a COMMIT is lost and the server stays out of reach a while: the save is
    // looked up off the window's thread, so the window keeps answering (its timers run, which
    // here bring the server back), and the officer is told it is saved.
    void settlingKeepsTheWindowAnswering()
    {
        Connection c;
        throughRelay(c);
        Query q(&c);
        q.setSql(QStringLiteral("SELECT * FROM k WHERE id = -1"));
        q.open();
        q.append();
        q.setValue(QStringLiteral("id"), 8);
        q.setValue(QStringLiteral("note"), QStringLiteral("รอ"));
        QSignalSpy settling(&q, &Query::settling);
        relay->loseReply("COMMIT");
        relay->refuseNew(true);
        bool answered = false;
        QTimer::singleShot(300, this, [&] {
            answered = settling.size() == 1;
            relay->refuseNew(false);
        });
        QString told;
        try {
            q.post();
        } catch (const DbError &e) {
            told = e.text();
        }
        relay->refuseNew(false);
        QVERIFY2(told.isEmpty(), qPrintable(told));
        QVERIFY(answered);
        QCOMPARE(settling.size(), 2);
        QCOMPARE(settling.at(0).first().toBool(), true);
        QCOMPARE(settling.at(1).first().toBool(), false);
        QCOMPARE(q.state(), Query::Browse);
        QCOMPARE(sql(QStringLiteral("SELECT note FROM k WHERE id = 8")), QStringLiteral("รอ"));
    }

    // Someone else's row under the same key: the save is refused with what is stored.
    void newRowKeyTaken()
    {
        Connection c;
        TestDb::configure(c, params);
        c.open();
        Query q(&c);
        q.setSql(QStringLiteral("SELECT * FROM k WHERE id = -1"));
        q.open();
        q.append();
        q.setValue(QStringLiteral("id"), 1);
        q.setValue(QStringLiteral("who"), QStringLiteral("ข"));
        try {
            q.post();
            QFAIL("saved over another row");
        } catch (const SaveConflict &e) {
            QCOMPARE(e.code(), 1062u);
            QCOMPARE(e.storedValue(QStringLiteral("who")).toString(), QStringLiteral("ก"));
            QVERIFY(e.text().contains(QStringLiteral("เดิม")));
        }
        QCOMPARE(q.state(), Query::Insert);
        QCOMPARE(sql(QStringLiteral("SELECT COUNT(*) FROM k")), QStringLiteral("1"));
    }

    // A server's error text reaches the user in Thai, decoded from the session's character set.
    void serverTextDecoded()
    {
        Connection c;
        TestDb::configure(c, params);
        c.open();
        Query q(&c);
        q.setSql(QStringLiteral("SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'ห้ามบันทึก'"));
        try {
            q.execSql();
            QFAIL("no error");
        } catch (const DbError &e) {
            QVERIFY2(e.text().contains(QStringLiteral("ห้ามบันทึก")), qPrintable(e.text()));
        }
    }

    void serverList_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QStringList>("nodes");
        QTest::newRow("one name") << "db.example" << QStringList{"db.example:0"};
        QTest::newRow("three nodes") << "10.0.0.5,10.0.0.6, 10.0.0.7" << QStringList{"10.0.0.5:0", "10.0.0.6:0", "10.0.0.7:0"};
        QTest::newRow("ports") << "a:3307,b" << QStringList{"a:3307", "b:0"};
        QTest::newRow("v6") << "[::1]:3310,::1" << QStringList{"::1:3310", "::1:0"};
    }
    void serverList()
    {
        QFETCH(QString, server);
        QFETCH(QStringList, nodes);
        QStringList got;
        for (const Connection::Node &n : Connection::parseServers(server))
            got << n.host + u':' + QString::number(n.port);
        QCOMPARE(got, nodes);
    }

    // The first node that answers is used; one that does not is passed over.
    void firstNodeDown()
    {
        Connection c;
        TestDb::configure(c, params);
        c.setServer(QStringLiteral("127.0.0.1:1,%1:%2").arg(params.host).arg(params.port));
        c.open();
        QCOMPARE(c.currentNode(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSaves)
#include "tst_saves.moc"
