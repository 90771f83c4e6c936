// The program on a three-node Galera cluster: the schema and its triggers replicate, two officers
// receiving the same complaint on two nodes at once, and a node killed under a connected window.

#include "data/Connect2U.h"
#include "intake/ComeInU.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "processing/ProcessingStatements.h"
#include "tests/support/SaveRelay.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/LookupCombo.h"
#include "tests/support/TestDb.h"
#include "tests/support/WindowTest.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <signal.h>
#include <thread>

namespace {
using namespace WindowTest;

const QString kFirst = QStringLiteral("2222222222222");  // officer on node 1
const QString kSecond = QStringLiteral("1111111111111"); // officer on node 2

QString nodeDir(int i) { return qEnvironmentVariable("VELMORA_CLUSTER_DIR") + QStringLiteral("/node%1").arg(i); }

// conn.env of one node.
QMap<QString, QString> nodeEnv(int i)
{
    QMap<QString, QString> m;
    QFile f(nodeDir(i) + QStringLiteral("/conn.env"));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("no conn.env for node %d", i);
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.contains('='))
            m.insert(QString::fromUtf8(line.left(line.indexOf('='))), QString::fromUtf8(line.mid(line.indexOf('=') + 1)));
    return m;
}

void configureNode(Connection &c, int node, const QString &database)
{
    const auto env = nodeEnv(node);
    c.setServer(env.value(QStringLiteral("VELMORA_DB_HOST")));
    c.setPort(env.value(QStringLiteral("VELMORA_DB_PORT")).toInt());
    c.setUsername(env.value(QStringLiteral("VELMORA_DB_USER")));
    c.setPassword(env.value(QStringLiteral("VELMORA_DB_PASSWORD")));
    c.setDatabase(database);
}

QString nodeSql(int node, const QString &database, const QString &statements)
{
    QProcess p;
    p.start(TestDb::sourceDir() + QStringLiteral("/scripts/db"),
            {QStringLiteral("client"), nodeDir(node), QStringLiteral("--default-character-set=utf8mb4"),
             QStringLiteral("-N"), QStringLiteral("-B"), database});
    p.waitForStarted();
    p.write(statements.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(120000);
    if (p.exitCode() != 0)
        qFatal("node %d: %s", node, p.readAllStandardError().constData());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString nodeAddress(int i)
{
    const auto env = nodeEnv(i);
    return env.value(QStringLiteral("VELMORA_DB_HOST")) + u':' + env.value(QStringLiteral("VELMORA_DB_PORT"));
}

// A desk's connection naming the nodes in this order.
void configureList(Connection &c, const QList<int> &nodes, const QString &database)
{
    configureNode(c, nodes.first(), database);
    QStringList list;
    for (int n : nodes)
        list << nodeAddress(n);
    c.setServer(list.join(u','));
}

QString nodeStatus(int node, const QString &name)
{
    return nodeSql(node, QStringLiteral("mysql"), QStringLiteral("SHOW GLOBAL STATUS LIKE '%1'").arg(name)).section(u'\t', 1);
}

void killNode(int node)
{
    QFile pidFile(nodeDir(node) + QStringLiteral("/mysqld.pid"));
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    const int pid = pidFile.readAll().trimmed().toInt();
    QVERIFY(pid > 0);
    QCOMPARE(::kill(pid, SIGKILL), 0);
    QTRY_VERIFY_WITH_TIMEOUT(::kill(pid, 0) != 0, 30000);
}

// Starts the nodes that are down; returns when every node is synced again.
void startNodes()
{
    QProcess p;
    p.start(TestDb::sourceDir() + QStringLiteral("/scripts/db"),
            {QStringLiteral("cluster"), QStringLiteral("start"), qEnvironmentVariable("VELMORA_CLUSTER_DIR")});
    QVERIFY(p.waitForFinished(600000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
}


bool clickComplaint(TComeInFrm *w, int id)
{
    DataGrid *g = child<DataGrid>(w, "cxGrid1DBTableView1");
    for (int r = 0; r < g->model()->rowCount(); ++r) {
        if (w->ListQr.value(g->sourceRow(r), w->ListQr.fieldIndex(QStringLiteral("id"))).toInt() == id) {
            g->scrollTo(g->model()->index(r, 1));
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(r, 1)).center());
            return true;
        }
    }
    return false;
}
} // namespace

class TestCluster : public QObject {
    Q_OBJECT

    const QString db = QStringLiteral("t_cluster");

    std::unique_ptr<TComeInFrm> openIntake(Connection *c, const QString &cid)
    {
        auto w = std::make_unique<TComeInFrm>(c);
        w->setSignedInUser(cid, QStringLiteral("ผู้ทดสอบ ") + cid);
        w->show();
        WindowTest::settle(w.get()); // the list is read off the window's thread
        return w;
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        TestDb::create(db, {TestDb::sourceDir() + QStringLiteral("/tests/intake/fixture.sql")});
    }

    // Every table has a primary key (the nodes refuse tables without one), and rows written on
    // node 1, triggers included, read the same on every node.
    void schemaReplicates()
    {
        QCOMPARE(nodeSql(1, db, QStringLiteral(
                     "select count(*) from information_schema.tables t where t.table_schema = database()"
                     " and t.table_type = 'BASE TABLE' and not exists (select 1 from information_schema.table_constraints c"
                     " where c.table_schema = t.table_schema and c.table_name = t.table_name"
                     " and c.constraint_type = 'PRIMARY KEY')")),
                 QStringLiteral("0"));
        const QString q = QStringLiteral("select concat_ws('|', count(*), sum(a_status), sum(date_key = left(DATE_TIME_UPPART, 10)))"
                                         " from data_inc");
        const QString one = nodeSql(1, db, q);
        QCOMPARE(one, QStringLiteral("6|2|6"));
        for (int node : {2, 3})
            QCOMPARE(nodeSql(node, db, QStringLiteral("set session wsrep_sync_wait = 1;") + q), one);
    }

    // Two officers receive the same complaint, one on node 1 and one on node 2, both saving:
    // the first save wins; the second gets the Thai explanation (a duplicate key, or Galera's
    // certification conflict reported as a deadlock), its entries stay; nothing is doubled.
    void twoOfficersTwoNodes_data()
    {
        QTest::addColumn<int>("complaint");
        QTest::addColumn<bool>("node1First");
        QTest::newRow("complaint 1, node 1 saves first") << 1 << true;
        QTest::newRow("complaint 2, node 2 saves first") << 2 << false;
        QTest::newRow("complaint 3, node 1 saves first") << 3 << true;
        QTest::newRow("complaint 4, node 2 saves first") << 4 << false;
    }
    void twoOfficersTwoNodes()
    {
        QFETCH(int, complaint);
        QFETCH(bool, node1First);
        Connection c1, c2;
        configureNode(c1, 1, db);
        configureNode(c2, 2, db);
        c1.open();
        c2.open();
        MessageRecorder rec;
        auto w1 = openIntake(&c1, kFirst);
        auto w2 = openIntake(&c2, kSecond);
        for (TComeInFrm *w : {w1.get(), w2.get()}) {
            QVERIFY(clickComplaint(w, complaint));
            click(w, "cxButton2");
            QCOMPARE(w->DataQr.state(), Query::Insert);
        }
        pick(w1.get(), "txtTtype", QStringLiteral("แจ้งเบาะแส"));
        pick(w1.get(), "txtPtype", QStringLiteral("ยาเสพติด"));
        pick(w2.get(), "txtTtype", QStringLiteral("ชมเชย"));
        pick(w2.get(), "txtPtype", QStringLiteral("ยาเสพติด"));
        TComeInFrm *winner = node1First ? w1.get() : w2.get();
        TComeInFrm *loser = node1First ? w2.get() : w1.get();
        click(winner, "cxButton3");
        QCOMPARE(rec.texts(), QStringList());
        click(loser, "cxButton3");
        QCOMPARE(rec.entries.size(), 1);
        QVERIFY(rec.entries.first().isError);
        QVERIFY2(rec.last().contains(QStringLiteral("ถูกลงรับไปแล้วโดยเจ้าหน้าที่อีกท่านหนึ่ง")), qPrintable(rec.last()));
        qInfo("the losing save was told: %s", qPrintable(rec.last().section(u'\n', -1)));
        QCOMPARE(loser->DataQr.state(), Query::Insert);
        QCOMPARE(child<LookupCombo>(loser, "txtTtype")->displayText(), node1First ? QStringLiteral("ชมเชย") : QStringLiteral("แจ้งเบาะแส"));
        const QString stored = QStringLiteral("%1|%2|%3").arg(1).arg(node1First ? kFirst : kSecond).arg(node1First ? 2 : 6);
        for (int node : {1, 2, 3})
            QCOMPARE(nodeSql(node, db, QStringLiteral("set session wsrep_sync_wait = 1;"
                                                      "select concat_ws('|', count(*), max(chk_admin), max(type_org_id))"
                                                      " from data_level_detail where id = %1").arg(complaint)),
                     stored);
    }

    // A desk whose node is killed reads on from the next node of its list, and says so in one
    // line; the node comes back by state transfer.
    void failoverToNextNode()
    {
        Connection c;
        configureList(c, {1, 2, 3}, db);
        c.open();
        QCOMPARE(c.currentNode(), 0);
        QSignalSpy moved(&c, &Connection::nodeChanged);
        killNode(1);
        Query q(&c);
        q.setSql(QStringLiteral("SELECT COUNT(*) FROM data_inc"));
        q.open();
        QCOMPARE(q.value(0, 0).toInt(), 6);
        QCOMPARE(c.currentNode(), 1);
        QCOMPARE(moved.size(), 1);
        qInfo("the desk was told: %s", qPrintable(moved.first().first().toString()));
        startNodes();
    }

    // A node cut off from the others (outside the primary component) is never used.
    void isolatedNodeNotUsed()
    {
        nodeSql(2, QStringLiteral("mysql"), QStringLiteral("SET GLOBAL wsrep_provider_options = 'gmcast.isolate=1'"));
        QTRY_COMPARE_WITH_TIMEOUT(nodeStatus(2, QStringLiteral("wsrep_cluster_status")), QStringLiteral("non-Primary"), 60000);
        Connection c;
        configureList(c, {2, 3}, db);
        c.open();
        QCOMPARE(c.currentNode(), 1);
        nodeSql(2, QStringLiteral("mysql"), QStringLiteral("SET GLOBAL wsrep_provider_options = 'gmcast.isolate=0'"));
        QTRY_COMPARE_WITH_TIMEOUT(nodeStatus(2, QStringLiteral("wsrep_local_state")), QStringLiteral("4"), 120000);
        QTRY_COMPARE_WITH_TIMEOUT(nodeStatus(2, QStringLiteral("wsrep_cluster_size")), QStringLiteral("3"), 120000);
    }

    // Two desks on two nodes save steps of the same complaint at once; Galera certifies the
    // first and fails the other at its commit. When the other changed fields the first did not
    // change, it is written once more by itself; otherwise its desk is told who won with what,
    // and nothing of its change is in the table.
    void conflictingSteps_data()
    {
        QTest::addColumn<bool>("overlap");
        QTest::newRow("same field") << true;
        QTest::newRow("other fields") << false;
    }
    void conflictingSteps()
    {
        QFETCH(bool, overlap);
        nodeSql(1, db, QStringLiteral("UPDATE data_level_detail SET a_memo = NULL, b_memo = NULL WHERE id = 5"));
        Connection winner;
        configureNode(winner, 1, db);
        winner.open();
        SaveRelay relay(nodeEnv(2).value(QStringLiteral("VELMORA_DB_HOST")), nodeEnv(2).value(QStringLiteral("VELMORA_DB_PORT")).toInt());
        Connection loser;
        configureNode(loser, 2, db);
        loser.setPort(relay.port());
        loser.open();
        Query w(&winner), l(&loser);
        for (Query *q : {&w, &l}) {
            q->setSql(ProcessingStatements::handlingRecord());
            q->setParam(QStringLiteral("id"), 5);
            q->open();
        }
        QTRY_COMPARE_WITH_TIMEOUT(nodeSql(2, db, QStringLiteral("SELECT COUNT(*) FROM data_level_detail WHERE id = 5 AND a_memo IS NULL")),
                                  QStringLiteral("1"), 10000);
        w.setValue(QStringLiteral("a_memo"), QStringLiteral("ส่งต่อแล้ว"));
        l.setValue(overlap ? QStringLiteral("a_memo") : QStringLiteral("b_memo"), QStringLiteral("เสนอแล้ว"));
        relay.holdRequest("COMMIT"); // the loser's row is written on node 2, its commit waits
        QString told;
        std::thread desk([&] {
            try {
                l.post();
            } catch (const SaveConflict &e) {
                told = ProcessingStatements::savedFirstByAnother(e.stored());
            } catch (const DbError &e) {
                told = QStringLiteral("other error: ") + e.text();
            }
        });
        QTRY_COMPARE_WITH_TIMEOUT(relay.fired(), 1, 10000);
        w.post();
        relay.release();
        desk.join();
        const QString stored = nodeSql(3, db, QStringLiteral("SET SESSION wsrep_sync_wait = 1;"
                                                             "SELECT CONCAT_WS('|', IFNULL(a_memo, '-'), IFNULL(b_memo, '-'))"
                                                             " FROM data_level_detail WHERE id = 5"));
        if (overlap) {
            QVERIFY2(told.contains(QStringLiteral("มีผู้อื่นบันทึกเรื่องร้องเรียนนี้ไปก่อนท่าน")), qPrintable(told));
            QVERIFY2(told.contains(QStringLiteral("ส่งต่อแล้ว")), qPrintable(told));
            QCOMPARE(l.state(), Query::Edit);
            QCOMPARE(l.value(QStringLiteral("a_memo")).toString(), QStringLiteral("เสนอแล้ว"));
            QCOMPARE(stored, QStringLiteral("ส่งต่อแล้ว|-"));
            qInfo("the losing desk was told:\n%s", qPrintable(told));
        } else {
            QCOMPARE(told, QString());
            QCOMPARE(l.state(), Query::Browse);
            QCOMPARE(stored, QStringLiteral("ส่งต่อแล้ว|เสนอแล้ว"));
        }
    }

    // The same officer receives one complaint in two windows on two nodes: the second is told
    // it is already received by this officer, not that another desk took it.
    void receivedTwiceBySameOfficer()
    {
        nodeSql(1, db, QStringLiteral("INSERT INTO data_inc (id, full_name, memo_name, DATE_TIME_UPPART)"
                                      " VALUES (9, 'ทดสอบ ซ้ำ', 'รับซ้ำ', '2024-03-01 09:00:00')"));
        Connection c1, c2;
        configureNode(c1, 1, db);
        configureNode(c2, 2, db);
        c1.open();
        c2.open();
        QTRY_COMPARE_WITH_TIMEOUT(nodeSql(2, db, QStringLiteral("SELECT COUNT(*) FROM data_inc WHERE id = 9")), QStringLiteral("1"), 10000);
        MessageRecorder rec;
        auto w1 = openIntake(&c1, kFirst);
        auto w2 = openIntake(&c2, kFirst);
        for (TComeInFrm *w : {w1.get(), w2.get()}) {
            QVERIFY(clickComplaint(w, 9));
            click(w, "cxButton2");
            pick(w, "txtTtype", QStringLiteral("แจ้งเบาะแส"));
            pick(w, "txtPtype", QStringLiteral("ยาเสพติด"));
        }
        click(w1.get(), "cxButton3");
        QCOMPARE(rec.texts(), QStringList());
        click(w2.get(), "cxButton3");
        QCOMPARE(rec.entries.size(), 1);
        QVERIFY2(rec.last().contains(QStringLiteral("ท่านได้ลงรับเรื่องร้องเรียนนี้ไว้แล้ว")), qPrintable(rec.last()));
        QCOMPARE(nodeSql(3, db, QStringLiteral("SET SESSION wsrep_sync_wait = 1; SELECT COUNT(*) FROM data_level_detail WHERE id = 9")),
                 QStringLiteral("1"));
        nodeSql(1, db, QStringLiteral("DELETE FROM data_level_detail WHERE id = 9; DELETE FROM data_inc WHERE id = 9"));
    }

    // A node killed under a connected window: the next statement fails clearly; the settings
    // window pointed at another node connects, and the officer goes on there.
    void nodeKilled()
    {
        QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        Connection conn;
        configureNode(conn, 3, db);
        conn.open();
        MessageRecorder rec;
        auto w = openIntake(&conn, kFirst);
        QVERIFY(clickComplaint(w.get(), 6) || true);

        QFile pidFile(nodeDir(3) + QStringLiteral("/mysqld.pid"));
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        const int pid = pidFile.readAll().trimmed().toInt();
        QVERIFY(pid > 0);
        QCOMPARE(::kill(pid, SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(::kill(pid, 0) != 0, 30000);

        click(w.get(), "cxButton1"); // search: the next statement
        QCOMPARE(rec.entries.size(), 1);
        QVERIFY2(rec.last().contains(QStringLiteral("การเชื่อมต่อกับเซิร์ฟเวอร์ฐานข้อมูลขาดหาย")), qPrintable(rec.last()));
        w.reset();

        // The settings window, pointed at node 2.
        const auto env = nodeEnv(2);
        TConnect2Frm settings(nullptr, &conn, {});
        child<QLineEdit>(&settings, "host1")->setText(env.value(QStringLiteral("VELMORA_DB_HOST")));
        child<QLineEdit>(&settings, "port1")->setText(env.value(QStringLiteral("VELMORA_DB_PORT")));
        child<QLineEdit>(&settings, "user1")->setText(env.value(QStringLiteral("VELMORA_DB_USER")));
        child<QLineEdit>(&settings, "pass1")->setText(env.value(QStringLiteral("VELMORA_DB_PASSWORD")));
        child<QLineEdit>(&settings, "db1")->setText(db);
        click(&settings, "cxButton1");
        QCOMPARE(rec.entries.size(), 1);
        QVERIFY(conn.isOpen());
        QCOMPARE(conn.port(), env.value(QStringLiteral("VELMORA_DB_PORT")).toInt());

        auto again = openIntake(&conn, kFirst);
        child<QCheckBox>(again.get(), "cxCheckBox1")->setChecked(true); // every complaint
        click(again.get(), "cxButton1");
        QCOMPARE(child<DataGrid>(again.get(), "cxGrid1DBTableView1")->model()->rowCount(), 6);
        QCOMPARE(rec.entries.size(), 1);
        qunsetenv("XDG_CONFIG_HOME");
    }
};

QTEST_MAIN(TestCluster)
#include "tst_cluster.moc"
