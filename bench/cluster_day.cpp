// A centre's day on a Galera cluster (or one server), through the program's own data layer: the
// statements of the intake, processing and tracking windows, Query and its post(), one
// connection per desk with the server list the settings file would hold.
//
//   bench-cluster-day DIR DESKS SECONDS [FAULTS]
//
// DIR is a cluster folder of scripts/db cluster (DIR/node1..N) or a single server's folder
// (DIR/conn.env). FAULTS (cluster only): "kill" (one node killed with SIGKILL and started again,
// rejoining by state transfer), "kill,isolate" (and later one node cut off from the others),
// or "none". Complaints arrive at a steady rate; intake desks receive, classify and assign them;
// officers record the four steps and close them; a manager runs the tracking list now and then.
// At the end every node is checked against what each desk was told. Exit status 1 when a save
// was lost, doubled or misreported.

#include "intake/IntakeStatements.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "processing/ProcessingStatements.h"
#include "tracking/TrackingStatements.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryFile>
#include <QThread>
#include <QTime>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

// dir is the node's own folder, which is also how the scripts/db commands below address it. port
// stays 0 when the file gives none.
struct NodeEnv {
    QString dir, host, user, password;
    int port = 0;
};

// Reads the node's KEY=value file. Each line is split at its first '=', so a password may itself
// contain one, and the value is taken as it stands, with no trimming or unquoting. Lines without
// '=' and other keys are skipped; a file that cannot be opened ends the program.
NodeEnv readEnv(const QString &dir)
{
    NodeEnv e;
    e.dir = dir;
    QFile f(dir + QStringLiteral("/conn.env"));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("no %s/conn.env", qPrintable(dir));
    for (const QByteArray &line : f.readAll().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray k = line.left(eq);
        const QString v = QString::fromUtf8(line.mid(eq + 1));
        if (k == "VELMORA_DB_HOST") e.host = v;
        else if (k == "VELMORA_DB_PORT") e.port = v.toInt();
        else if (k == "VELMORA_DB_USER") e.user = v;
        else if (k == "VELMORA_DB_PASSWORD") e.password = v;
    }
    return e;
}

QString scriptsDb() { return QStringLiteral(VELMORA_SOURCE_DIR "/scripts/db"); }

// Runs one scripts/db command and blocks the calling thread until it ends, for up to 15 minutes. A
// non-zero exit is only printed: the caller still gets whatever reached standard output, perhaps
// nothing, and has to cope with that.
QString runDb(const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.start(scriptsDb(), args);
    p.waitForStarted();
    p.write(input);
    // Ends the child's standard input, so a command that reads it to the end does not wait for
    // more.
    p.closeWriteChannel();
    p.waitForFinished(900000);
    if (p.exitCode() != 0)
        fprintf(stderr, "scripts/db %s: %s\n", qPrintable(args.join(u' ')), p.readAllStandardError().constData());
    return QString::fromUtf8(p.readAllStandardOutput());
}

const QString kDb = QStringLiteral("centre_day");
// The MySQL client library's error numbers for a connection that could not be made or was dropped.
// act() and save() use them to tell a lost connection from an error in the statement itself.
constexpr unsigned kLostCodes[] = {2002, 2003, 2006, 2013};
bool isLost(unsigned c) { return std::find(std::begin(kLostCodes), std::end(kLostCodes), c) != std::end(kLostCodes); }

// The answer the desk got, which the verdict in main() holds against the stored rows. Unknown
// commits the desk to neither outcome, so such a save is never counted as lost or misreported,
// though it can still show up as doubled.
enum class Told { Ok, Failed, Conflict, Unknown };
enum class Kind { Arrival, Receive, Step };

// One call of Desk::save(), however many presses it took: told and micros are those of the last
// press.
struct Save {
    Kind kind = Kind::Arrival;
    Told told = Told::Failed;
    int complaint = 0;      // 0 for an arrival until known
    QString desk;
    QString token;          // arrival: memo_name; step: the memo written
    int step = 0;
    qint64 micros = 0;
};

// Shared by all desk threads. m guards the containers, while the counters are atomic and are
// raised without it. main() reads everything without the lock, which holds only because it has
// joined the desks first.
struct Ledger {
    std::mutex m;
    std::vector<Save> saves;
    std::vector<qint64> latencies;
    // For each desk, the milliseconds from the start of the action that first met a loss to the
    // end of the next one that succeeded.
    std::map<QString, std::vector<qint64>> reopen;
    std::atomic<int> conflicts{0}, failovers{0}, errors{0}, retried{0};
    QStringList errorTexts;
    void add(const Save &s)
    {
        std::lock_guard l(m);
        saves.push_back(s);
        // Every save counts here, also the refused and failed ones, so the percentiles are not
        // those of successful saves alone.
        latencies.push_back(s.micros);
    }
};

// nodes and the two cid lists are filled before the desk threads start and are only read
// afterwards, so they need no lock. The desks poll stop between actions and finish the one in
// hand.
struct Run {
    QList<NodeEnv> nodes;
    QString clusterDir;
    std::atomic<bool> stop{false};
    Ledger ledger;
    QStringList intakeCids, officerCids;
};

// One desk: its connection names every node, its own first.
struct Desk {
    Run &run;
    QString cid;
    int first;
    Connection conn;
    QElapsedTimer clock;
    qint64 lossStart = -1;
    bool moved = false;

    // The node list is rotated so that firstNode leads: with three nodes and firstNode 4, 4 % 3 =
    // 1 gives node2, node3, node1. The user and password come from the leading node alone, so the
    // other nodes must accept the same account.
    Desk(Run &r, const QString &id, int firstNode) : run(r), cid(id), first(firstNode)
    {
        const NodeEnv &e = r.nodes.at(firstNode % r.nodes.size());
        QStringList list;
        for (int k = 0; k < r.nodes.size(); ++k) {
            const NodeEnv &n = r.nodes.at((firstNode + k) % r.nodes.size());
            list << QStringLiteral("%1:%2").arg(n.host).arg(n.port);
        }
        conn.setServer(list.join(u','));
        conn.setPort(e.port);
        conn.setUsername(e.user);
        conn.setPassword(e.password);
        conn.setDatabase(kDb);
        conn.setConnectTimeout(5);
        // The direct connection runs this inside the call that changes node, on the desk's own
        // thread. These threads run no event loop to deliver a queued signal, and act() reads
        // moved as soon as its action returns. The handler holds this, so a Desk must stay where
        // it was built.
        QObject::connect(&conn, &Connection::nodeChanged, &conn, [this](const QString &) {
            ++run.ledger.failovers;
            moved = true;
        }, Qt::DirectConnection);
        clock.start();
        // Signing in: the desk opens its connection on the first node of its list that serves.
        while (!run.stop) {
            try {
                conn.open();
                break;
            } catch (const DbError &e) {
                fprintf(stderr, "%s cannot connect: %s\n", qPrintable(cid), qPrintable(e.text().simplified()));
                QThread::msleep(1000);
            }
        }
    }

    // Runs one action and keeps the time it took the desk to work again after a loss.
    template <typename F> bool act(F &&f, QString *error = nullptr)
    {
        const qint64 start = clock.elapsed();
        moved = false;
        try {
            f();
            // The connection moved to another node within an action that still succeeded, so the
            // outage starts and ends in this one call.
            if (moved && lossStart < 0)
                lossStart = start;
            if (lossStart >= 0) {
                std::lock_guard l(run.ledger.m);
                run.ledger.reopen[cid].push_back(clock.elapsed() - lossStart);
                lossStart = -1;
            }
            return true;
        } catch (const DbError &e) {
            // Only the first loss sets the start; later failures in the same outage must not move
            // it forward.
            if ((isLost(e.code()) || moved) && lossStart < 0)
                lossStart = start;
            if (error)
                *error = e.text();
            // All desks share this counter, but each instantiation of the template has its own, so
            // up to five messages appear for each kind of action. Lost connections and conflicts
            // do not use up the allowance.
            static std::atomic<int> shown{0};
            if (!isLost(e.code()) && !dynamic_cast<const SaveConflict *>(&e) && ++shown <= 5)
                fprintf(stderr, "%s: %s\n", qPrintable(cid), qPrintable(e.text().simplified().left(300)));
            throw;
        }
    }

    // Sleeps from half of ms to just under one and a half times ms, so the desks do not fall into
    // step: pause(150) takes 75 to 224 ms.
    void pause(int ms) { QThread::msleep(ms / 2 + QRandomGenerator::global()->bounded(ms)); }

    // post() as the save button calls it, timed; pressed again (up to three times) while the
    // desk is told the save did not take place for a lost connection.
    bool save(Query &q, Save &record)
    {
        Told told = Told::Failed;
        // The first press happens even when the day has just ended; further ones only while it is
        // running.
        for (int press = 0; press < 3 && (press == 0 || !run.stop); ++press) {
            QElapsedTimer t;
            t.start();
            try {
                act([&] { q.post(); });
                record.micros = t.nsecsElapsed() / 1000;
                told = Told::Ok;
                break;
            } catch (const SaveConflict &) {
                // A conflict is an answer about the record, not about the connection, so it is not
                // pressed again. This handler has to stand before the one for DbError, which would
                // otherwise take the conflict as well.
                record.micros = t.nsecsElapsed() / 1000;
                ++run.ledger.conflicts;
                told = Told::Conflict;
                break;
            } catch (const DbError &e) {
                record.micros = t.nsecsElapsed() / 1000;
                // The unknown outcome is recognised only by this Thai phrase, "not yet known", in
                // the error's text. If the data layer's message is reworded, such saves turn into
                // Failed here, and the verdict calls those that did get stored misreported.
                told = isLost(e.code()) && e.text().contains(QStringLiteral("ยังไม่ทราบ")) ? Told::Unknown : Told::Failed;
                // An error of the statement itself ends the attempt at once. It is counted, and
                // the first ten texts are kept for the final report.
                if (!isLost(e.code())) {
                    ++run.ledger.errors;
                    std::lock_guard l(run.ledger.m);
                    if (run.ledger.errorTexts.size() < 10)
                        run.ledger.errorTexts << e.text().left(300);
                    break;
                }
                ++run.ledger.retried;
                pause(400);
            }
        }
        record.told = told;
        run.ledger.add(record);
        return told == Told::Ok;
    }
};

// Files new complaints from a single thread. When the empty record cannot be opened, that seq is
// skipped rather than tried again, so the stored numbers may have gaps.
void arrivals(Run &run, double perSecond)
{
    Desk d(run, QStringLiteral("arrivals"), 0);
    Query q(&d.conn);
    q.setSql(QStringLiteral("SELECT * FROM data_inc WHERE id = -1"));
    QElapsedTimer clock;
    clock.start();
    for (int seq = 1; !run.stop; ++seq) {
        // The due time is counted from the start, not from the previous complaint, so time lost in
        // an outage is made up by a burst afterwards. At 2 per second, the third complaint is due
        // at 1500 ms.
        const qint64 due = qint64(seq * 1000.0 / perSecond);
        if (due > clock.elapsed())
            QThread::msleep(due - clock.elapsed());
        try {
            d.act([&] { q.open(); });
            q.append();
        } catch (const DbError &) {
            continue;
        }
        Save s;
        s.kind = Kind::Arrival;
        s.desk = d.cid;
        // seq makes the name unique within the run, which lets the verdict count the rows stored
        // for this one complaint.
        s.token = QStringLiteral("เรื่องที่ %1").arg(seq);
        q.setValue(QStringLiteral("full_name"), QStringLiteral("ผู้ร้อง %1").arg(seq));
        q.setValue(QStringLiteral("cid"), QStringLiteral("%1").arg(1000000000000LL + seq));
        q.setValue(QStringLiteral("memo_name"), s.token);
        q.setValue(QStringLiteral("memo_list_user"), QStringLiteral("รายละเอียดของเรื่องที่ %1").arg(seq));
        q.setValue(QStringLiteral("type_org_id"), 1 + seq % 3);
        q.setValue(QStringLiteral("call_status_id"), 1 + seq % 5);
        q.setValue(QStringLiteral("DATE_TIME_UPPART"), QDateTime::currentDateTime());
        d.save(q, s);
        q.close();
    }
}

// Takes a complaint from the waiting list and adds its handling record. The list and the record
// are read before the save without holding the complaint, so another desk can take it in between;
// the verdict checks that no two desks were both told they had it.
void intakeDesk(Run &run, const QString &cid, int node)
{
    Desk d(run, cid, node);
    Query list(&d.conn), rec(&d.conn);
    list.setSql(IntakeStatements::waitingList());
    rec.setSql(IntakeStatements::handlingRecord());
    auto *rng = QRandomGenerator::global();
    while (!run.stop) {
        d.pause(150);
        // 0 stands for nothing picked and is what remains when the list is empty, since the
        // lambda's return leaves only the lambda.
        int id = 0;
        try {
            d.act([&] {
                list.reopen();
                if (list.recordCount() == 0)
                    return;
                // Desks pick among the oldest few: now and then two take the same one.
                const int row = int(rng->bounded(qMin(3, list.recordCount())));
                id = list.value(row, list.fieldIndex(QStringLiteral("id"))).toInt();
                rec.close();
                rec.setParam(QStringLiteral("id"), id);
                rec.open();
            });
        } catch (const DbError &) {
            continue;
        }
        // A handling record that already exists means another desk received the complaint after
        // this list was read.
        if (id == 0 || !rec.isEmpty())
            continue;
        const QTime now = QTime::currentTime();
        rec.append();
        rec.setValue(QStringLiteral("id"), id);
        rec.setValue(QStringLiteral("chkdate"), QDate::currentDate());
        // Rebuilt from its parts to drop the milliseconds.
        rec.setValue(QStringLiteral("chktime"), QTime(now.hour(), now.minute(), now.second()));
        // The verdict compares this field with the desk's name to see whose receipt was stored.
        rec.setValue(QStringLiteral("chk_admin"), cid);
        rec.setValue(QStringLiteral("type_org_id"), 1 + int(rng->bounded(3)));
        rec.setValue(QStringLiteral("call_status_id"), 1 + int(rng->bounded(5)));
        rec.setValue(QStringLiteral("in_action_id"), 1);
        rec.setValue(QStringLiteral("complaint_status_id"), 2);
        // Spreads the work over the officers at random. There is at least one to choose from,
        // because main() never creates fewer.
        rec.setValue(QStringLiteral("a_user"), run.officerCids.at(int(rng->bounded(run.officerCids.size()))));
        Save s;
        s.kind = Kind::Receive;
        s.complaint = id;
        s.desk = cid;
        d.save(rec, s);
        rec.close();
    }
}

// Works on the first complaint of the officer's list, saving each open step separately. After a
// failed save the remaining steps are left, and a later pass reads the record again and resumes
// from what is stored.
void officerDesk(Run &run, const QString &cid, int node)
{
    Desk d(run, cid, node);
    Query list(&d.conn), rec(&d.conn);
    list.setSql(ProcessingStatements::pendingList());
    list.setParam(QStringLiteral("cid"), cid);
    rec.setSql(ProcessingStatements::handlingRecord());
    // Shared by all officers, so no two memos in a run are alike. The verdict relies on this to
    // tell one attempt at a step from another attempt at the same step.
    static std::atomic<int> memoSeq{0};
    static const char *steps[] = {"a", "b", "c", "d"};
    while (!run.stop) {
        d.pause(150);
        int id = 0;
        try {
            d.act([&] {
                list.reopen();
                if (list.isEmpty())
                    return;
                id = list.value(0, list.fieldIndex(QStringLiteral("id"))).toInt();
                rec.close();
                rec.setParam(QStringLiteral("id"), id);
                rec.open();
            });
        } catch (const DbError &) {
            continue;
        }
        if (id == 0 || rec.isEmpty())
            continue;
        for (int step = 1; step <= 4 && !run.stop; ++step) {
            const QString f = QString::fromLatin1(steps[step - 1]);
            // With a_memo and b_memo already filled, the work resumes at step 3.
            if (!rec.isNull(f + QStringLiteral("_memo")))
                continue; // recorded before
            Save s;
        s.kind = Kind::Step;
            s.complaint = id;
            s.desk = cid;
            s.step = step;
            s.token = QStringLiteral("ขั้นที่ %1 #%2").arg(step).arg(++memoSeq);
            rec.setValue(f + QStringLiteral("_date"), QDate::currentDate());
            rec.setValue(f + QStringLiteral("_memo"), s.token);
            // The closing status goes into the same save as the fourth memo, so one post() carries
            // both.
            if (step == 4)
                rec.setValue(QStringLiteral("end_status"), ProcessingStatements::kEndStatusClosedA);
            if (!d.save(rec, s)) {
                rec.cancel();
                break;
            }
            d.pause(100);
        }
        rec.close();
    }
}

// Adds the load of a 31-day tracking query, today included. A failed query is simply left until
// the next round, as act() has already noted any loss. The wait of about five seconds is cut into
// 100 ms slices so the end of the day is noticed quickly.
void manager(Run &run, int node)
{
    Desk d(run, QStringLiteral("manager"), node);
    Query q(&d.conn);
    q.setSql(Tracking::processSql());
    while (!run.stop) {
        q.setParam(QStringLiteral("date1"), Tracking::dateKey(QDate::currentDate().addDays(-30)));
        q.setParam(QStringLiteral("date2"), Tracking::dateKey(QDate::currentDate()));
        try {
            d.act([&] { q.reopen(); });
        } catch (const DbError &) {
        }
        for (int i = 0; i < 50 && !run.stop; ++i)
            QThread::msleep(100);
    }
}

// With -N and -B the client prints just the name, a tab and the value, so "wsrep_local_state",
// tab, "4" yields "4". When it prints nothing the result is empty, which waitSynced() takes as not
// ready.
QString status(const NodeEnv &n, const QString &name)
{
    return runDb({QStringLiteral("client"), n.dir, QStringLiteral("-N"), QStringLiteral("-B"), QStringLiteral("-e"),
                  QStringLiteral("SHOW GLOBAL STATUS LIKE '%1'").arg(name)})
        .section(u'\t', 1)
        .trimmed();
}

// Waits until every node reports state 4, Galera's Synced, and also counts all configured nodes as
// members. The size matters because nodes cut off from the rest can be in step among themselves.
// After 600 rounds, at least five minutes, it only prints a message and returns, so callers carry
// on either way.
void waitSynced(Run &run)
{
    for (int t = 0; t < 600; ++t) {
        bool all = true;
        for (const NodeEnv &n : run.nodes)
            all = all && status(n, QStringLiteral("wsrep_local_state")) == QLatin1String("4")
                  && status(n, QStringLiteral("wsrep_cluster_size")) == QString::number(run.nodes.size());
        if (all)
            return;
        QThread::msleep(500);
    }
    fprintf(stderr, "the cluster did not come back together\n");
}

// Runs on its own thread beside the desks, with times set as shares of the day: in 100 s, the kill
// comes at 20, the restart at 35, the cut at 60 and the rejoining at 75. "kill" needs at least two
// nodes and "isolate" three, since the victims are picked by position.
void faults(Run &run, const QStringList &which, int seconds)
{
    QElapsedTimer clock;
    clock.start();
    // Returns false when the day ended before the moment came, and the fault thread then gives up
    // the rest of its plan.
    auto at = [&](double share) {
        while (!run.stop && clock.elapsed() < qint64(share * seconds * 1000))
            QThread::msleep(100);
        return !run.stop;
    };
    if (which.contains(QStringLiteral("kill"))) {
        const NodeEnv &victim = run.nodes.at(1);
        if (!at(0.2))
            return;
        QFile pid(victim.dir + QStringLiteral("/mysqld.pid"));
        pid.open(QIODevice::ReadOnly);
        const int p = pid.readAll().trimmed().toInt();
        printf("[%5.1f s] node2 killed (kill -9 %d)\n", clock.elapsed() / 1000.0, p);
        fflush(stdout);
        ::kill(p, SIGKILL);
        if (!at(0.35))
            return;
        // Blocks until the script is done, so the time printed next includes the whole restart.
        // This may outlast the desks' day, which is why main() joins this thread apart from
        // theirs.
        runDb({QStringLiteral("cluster"), QStringLiteral("start"), run.clusterDir});
        printf("[%5.1f s] node2 back, synced\n", clock.elapsed() / 1000.0);
        fflush(stdout);
    }
    if (which.contains(QStringLiteral("isolate"))) {
        const NodeEnv &cut = run.nodes.at(2);
        if (!at(0.6))
            return;
        // Unlike the killed node, this server keeps running; it only stops talking to the other
        // nodes.
        runDb({QStringLiteral("client"), cut.dir, QStringLiteral("-e"),
               QStringLiteral("SET GLOBAL wsrep_provider_options = 'gmcast.isolate=1'")});
        printf("[%5.1f s] node3 cut off from the others\n", clock.elapsed() / 1000.0);
        fflush(stdout);
        if (!at(0.75))
            return;
        runDb({QStringLiteral("client"), cut.dir, QStringLiteral("-e"),
               QStringLiteral("SET GLOBAL wsrep_provider_options = 'gmcast.isolate=0'")});
        waitSynced(run);
        printf("[%5.1f s] node3 joined again, synced\n", clock.elapsed() / 1000.0);
        fflush(stdout);
    }
}

// Takes a copy because it sorts, then picks the nearest rank instead of interpolating. For 100
// values and p = 0.95, 0.95 * 99 + 0.5 = 94.55 gives index 94; for 10 values the same p gives
// index 9, the largest. An empty list gives 0.
qint64 percentile(std::vector<qint64> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.at(std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5)));
}

// What one node holds after the day, in the form the verdict looks things up.
struct Stored {
    QMap<QString, int> tokens;             // memo_name -> rows
    // The order matters: chk_admin is at 0 and the memos at 1 to 4, so a step's number is also its
    // index.
    QMap<int, QVector<QVariant>> records;  // id -> chk_admin, a_memo, b_memo, c_memo, d_memo
    QMap<QString, int> history;            // "complaint step memo" of the history's memo lines -> lines
};

// readNode() builds its keys here and the verdict looks them up the same way, so both sides change
// together.
QString historyKey(int complaint, int step, const QString &memo)
{
    return QStringLiteral("%1 %2 %3").arg(complaint).arg(step).arg(memo);
}

// Connects with this node's address alone rather than the desks' list, so the rows are certain to
// come from the node being checked.
Stored readNode(const NodeEnv &n, bool cluster)
{
    Connection c;
    c.setServer(n.host);
    c.setPort(n.port);
    c.setUsername(n.user);
    c.setPassword(n.password);
    c.setDatabase(kDb);
    c.open();
    // Makes each read wait until the node has applied what the cluster had already committed.
    // Without it, a node slightly behind could appear to have lost saves.
    if (cluster)
        c.execute("SET SESSION wsrep_sync_wait = 1");
    Stored s;
    Query q(&c);
    q.setSql(QStringLiteral("SELECT memo_name FROM data_inc"));
    q.open();
    for (int r = 0; r < q.recordCount(); ++r)
        s.tokens[q.value(r, 0).toString()] += 1;
    Query d(&c);
    d.setSql(QStringLiteral("SELECT id, chk_admin, a_memo, b_memo, c_memo, d_memo FROM data_level_detail"));
    d.open();
    for (int r = 0; r < d.recordCount(); ++r)
        s.records[d.value(r, 0).toInt()] = {d.value(r, 1), d.value(r, 2), d.value(r, 3), d.value(r, 4), d.value(r, 5)};
    // The lines the history trigger wrote for the steps' memos (a new value, whether the record
    // was new or changed).
    Query h(&c);
    h.setSql(QStringLiteral("SELECT h.id, f.field, f.new_value FROM complaint_history h"
                            " JOIN complaint_history_field f ON f.history_id = h.history_id"
                            " WHERE f.field IN ('a_memo', 'b_memo', 'c_memo', 'd_memo') AND f.new_value IS NOT NULL"));
    h.open();
    for (int r = 0; r < h.recordCount(); ++r) {
        // The field's first letter gives the step: 'a' is 1 and 'd' is 4. The WHERE clause admits
        // just these four fields, so the result stays in that range.
        const int step = h.value(r, 1).toString().at(0).unicode() - u'a' + 1;
        s.history[historyKey(h.value(r, 0).toInt(), step, h.value(r, 2).toString())] += 1;
    }
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        fprintf(stderr, "usage: bench-cluster-day DIR DESKS SECONDS [none|kill|kill,isolate]\n");
        return 2;
    }
    Run run;
    const QString dir = QDir(args.at(1)).absolutePath();
    // Three is the fewest that leaves one desk for each role. Text that is not a number reads as 0
    // and is raised to the minimum too, as with the seconds.
    const int desks = qMax(3, args.at(2).toInt());
    const int seconds = qMax(5, args.at(3).toInt());
    const QStringList which = args.value(4, QStringLiteral("none")).split(u',');
    const bool cluster = QFile::exists(dir + QStringLiteral("/cluster.env"));
    if (cluster) {
        run.clusterDir = dir;
        // Nodes must be numbered from 1 without a gap; counting stops at the first missing folder.
        for (int i = 1; QFile::exists(dir + QStringLiteral("/node%1/conn.env").arg(i)); ++i)
            run.nodes << readEnv(dir + QStringLiteral("/node%1").arg(i));
        runDb({QStringLiteral("cluster"), QStringLiteral("start"), dir}); // every node up before the day starts
    } else {
        run.nodes << readEnv(dir);
    }

    // Desks: a third receive, the rest but one are officers, one manager.
    const int intake = qMax(1, desks / 3), officers = qMax(1, desks - intake - 1);
    QString setup = QStringLiteral("INSERT INTO user_regist (user_cid, user_fullname, username, user_chk, user_status, mm_id) VALUES ");
    QStringList rows;
    for (int i = 0; i < intake; ++i) {
        // Two digits and a number padded to eleven make 13, as in 2100000000003. The officers'
        // different prefix keeps the two groups apart.
        run.intakeCids << QStringLiteral("21%1").arg(i, 11, 10, QLatin1Char('0'));
        rows << QStringLiteral("('%1', 'รับเรื่อง %2', 'in%2', 'staff', 'Y', 2)").arg(run.intakeCids.last()).arg(i);
    }
    for (int i = 0; i < officers; ++i) {
        run.officerCids << QStringLiteral("31%1").arg(i, 11, 10, QLatin1Char('0'));
        rows << QStringLiteral("('%1', 'เจ้าหน้าที่ %2', 'of%2', 'staff', 'Y', 3)").arg(run.officerCids.last()).arg(i);
    }
    QTemporaryFile setupFile;
    setupFile.open();
    setupFile.write((setup + rows.join(u',') + u';').toUtf8());
    // The script opens the file by name, so the rows must have left the buffer first. The file is
    // deleted when setupFile goes out of scope.
    setupFile.flush();
    // Only the first node is loaded; in a cluster, replication carries the tables and users to the
    // others.
    runDb({QStringLiteral("load"), run.nodes.first().dir, kDb, QStringLiteral(VELMORA_SOURCE_DIR "/data/schema/schema.sql"),
           setupFile.fileName()});
    if (cluster)
        waitSynced(run);

    const double rate = qMax(0.5, desks / 3.0);
    printf("%s: %d nodes, %d desks (%d intake, %d officers, 1 manager), %d s, %.1f complaints/s arriving, faults: %s\n",
           cluster ? "cluster" : "single server", int(run.nodes.size()), desks, intake, officers, seconds, rate,
           qPrintable(which.join(u',')));
    fflush(stdout);
    QElapsedTimer wall;
    wall.start();
    std::vector<std::thread> threads;
    threads.emplace_back([&] { arrivals(run, rate); });
    int node = 0;
    for (const QString &cid : std::as_const(run.intakeCids))
        threads.emplace_back([&run, cid, n = node++] { intakeDesk(run, cid, n); });
    for (const QString &cid : std::as_const(run.officerCids))
        threads.emplace_back([&run, cid, n = node++] { officerDesk(run, cid, n); });
    threads.emplace_back([&run, n = node++] { manager(run, n); });
    std::thread faulter;
    if (cluster)
        faulter = std::thread([&] { faults(run, which, seconds); });
    QThread::msleep(quint64(seconds) * 1000);
    run.stop = true;
    for (std::thread &t : threads)
        t.join();
    const double elapsed = wall.elapsed() / 1000.0; // the desks' day, not the wait for a node still coming back
    if (faulter.joinable())
        faulter.join();
    // A node still catching up would be judged on incomplete data, so reading waits for all of
    // them.
    if (cluster)
        waitSynced(run);

    // The verdict, node by node.
    Ledger &L = run.ledger;
    int okSaves = 0, unknown = 0;
    for (const Save &s : L.saves) {
        okSaves += s.told == Told::Ok;
        unknown += s.told == Told::Unknown;
    }
    // Lost means told saved but not there, and misreported means told failed but there. Except for
    // steps, these add up over the nodes, so one bad save on three nodes can count three times.
    int lost = 0, doubled = 0, misreported = 0, historyWrong = 0, steps = 0;
    for (const Save &s : L.saves)
        steps += s.kind == Kind::Step && s.told == Told::Ok;
    QStringList details;
    for (int ni = 0; ni < run.nodes.size(); ++ni) {
        const Stored st = readNode(run.nodes.at(ni), cluster);
        const QString at = QStringLiteral("node%1").arg(ni + 1);
        // The desks told they had received each complaint. More than one for the same complaint
        // counts as doubled, even though the stored record can name just one of them.
        QMap<int, QStringList> receivedBy;
        for (const Save &s : L.saves) {
            if (s.kind == Kind::Arrival) {
                // A token the node does not hold gives 0. More than one row is wrong whatever the
                // desk was told, while an arrival left unknown may have none or one.
                const int n = st.tokens.value(s.token);
                if (n > 1) { ++doubled; details << at + u' ' + s.token + QStringLiteral(" stored %1 times").arg(n); }
                else if (s.told == Told::Ok && n == 0) { ++lost; details << at + u' ' + s.token + QStringLiteral(" told saved, missing"); }
                else if (s.told == Told::Failed && n == 1) { ++misreported; details << at + u' ' + s.token + QStringLiteral(" told failed, present"); }
            } else if (s.kind == Kind::Receive) {
                const auto it = st.records.constFind(s.complaint);
                const QString by = it == st.records.constEnd() ? QString() : it->at(0).toString();
                if (s.told == Told::Ok) {
                    receivedBy[s.complaint] << s.desk;
                    if (by != s.desk) { ++lost; details << at + QStringLiteral(" complaint %1 received by %2 (told), stored by '%3'").arg(s.complaint).arg(s.desk, by); }
                } else if (s.told != Told::Unknown && by == s.desk) {
                    // A refused attempt is no contradiction when the same desk was also told it
                    // succeeded with this complaint, for that explains the stored name. The search
                    // covers the whole ledger, not just later entries.
                    bool laterOk = false;
                    for (const Save &o : L.saves)
                        laterOk = laterOk || (o.kind == Kind::Receive && o.complaint == s.complaint && o.desk == s.desk && o.told == Told::Ok);
                    if (!laterOk) { ++misreported; details << at + QStringLiteral(" complaint %1: %2 told not received, stored as theirs").arg(s.complaint).arg(s.desk); }
                }
            } else {
                const auto it = st.records.constFind(s.complaint);
                const QString memo = it == st.records.constEnd() ? QString() : it->at(s.step).toString();
                if (s.told == Told::Ok && memo != s.token) { ++lost; details << at + QStringLiteral(" complaint %1 step %2 told saved '%3', stored '%4'").arg(s.complaint).arg(s.step).arg(s.token, memo); }
                // Since each attempt has a memo of its own, finding this one proves that the very
                // save reported as failed was stored.
                if ((s.told == Told::Failed || s.told == Told::Conflict) && memo == s.token) { ++misreported; details << at + QStringLiteral(" complaint %1 step %2 told failed, stored").arg(s.complaint).arg(s.step); }
                // Its history: one line for a save told succeeded, none for one told failed.
                const int lines = st.history.value(historyKey(s.complaint, s.step, s.token));
                if (s.told == Told::Ok && lines == 0) { ++historyWrong; details << at + QStringLiteral(" complaint %1 step %2 told saved, no history line").arg(s.complaint).arg(s.step); }
                if (lines > 1) { ++historyWrong; details << at + QStringLiteral(" complaint %1 step %2: %3 history lines").arg(s.complaint).arg(s.step).arg(lines); }
                if ((s.told == Told::Failed || s.told == Told::Conflict) && lines > 0) { ++historyWrong; details << at + QStringLiteral(" complaint %1 step %2 told failed, in the history").arg(s.complaint).arg(s.step); }
            }
        }
        for (auto it = receivedBy.cbegin(); it != receivedBy.cend(); ++it)
            if (it->size() > 1) { ++doubled; details << at + QStringLiteral(" complaint %1 received by %2").arg(it.key()).arg(it->join(u',')); }
    }

    // Attempts are ledger entries, one for each call of save(), not single presses.
    printf("\n%d saves told succeeded in %.1f s: %.1f saves/s (%d attempts; %d told not saved, pressed again; %d left unknown)\n",
           okSaves, elapsed, okSaves / elapsed, int(L.saves.size()), L.retried.load(), unknown);
    printf("save latency: p50 %.1f ms, p95 %.1f ms, p99 %.1f ms, max %.1f ms\n", percentile(L.latencies, 0.5) / 1000.0,
           percentile(L.latencies, 0.95) / 1000.0, percentile(L.latencies, 0.99) / 1000.0,
           percentile(L.latencies, 1.0) / 1000.0);
    printf("conflicts %d, failovers %d, other errors %d\n", L.conflicts.load(), L.failovers.load(), L.errors.load());
    for (const QString &e : std::as_const(L.errorTexts))
        printf("  error: %s\n", qPrintable(e.simplified()));
    for (const auto &[desk, times] : L.reopen) {
        QStringList t;
        for (qint64 ms : times)
            t << QStringLiteral("%1 ms").arg(ms);
        printf("reopen %s: %s\n", qPrintable(desk), qPrintable(t.join(QStringLiteral(", "))));
    }
    printf("history lines: %d steps told saved, each checked on every node: %d not matching\n", steps, historyWrong);
    printf("lost %d, doubled %d, misreported %d\n", lost, doubled, misreported);
    // The list stops at 40 lines; the counts above it are complete.
    for (const QString &d : std::as_const(details).mid(0, 40))
        printf("  %s\n", qPrintable(d));
    // Conflicts, failovers, other errors and unknown outcomes are reported but do not fail the
    // run.
    return lost + doubled + misreported + historyWrong == 0 ? 0 : 1;
}
