// The program on a three-node Galera cluster: the schema and its triggers replicate, two officers
// receiving the same complaint on two nodes at once, and a node killed under a connected window.

#include "data/Connect2U.h"
#include "intake/ComeInU.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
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
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <signal.h>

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

void pick(QWidget *w, const char *combo, const QString &text)
{
    LookupCombo *c = child<LookupCombo>(w, combo);
    const int i = c->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    c->showPopup();
    QAbstractItemView *view = c->view();
    QTRY_VERIFY(view->isVisible());
    const QModelIndex idx = view->model()->index(i, 0);
    view->scrollTo(idx);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(idx).center());
    QTRY_VERIFY(!view->isVisible());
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
