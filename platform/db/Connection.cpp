#include "Connection.h"

#include "DbError.h"
#include "LinkWatch.h"
#include "ResultStore.h"
#include "Tis620.h"

#include <mysql.h>
#include <errmsg.h>

#include <QMap>
#include <QThread>
#include <cstring>

namespace {
struct LibraryInit {
    LibraryInit() { mysql_library_init(0, nullptr, nullptr); }
};
// ER_DATA_TOO_LONG: a text longer than its column (strict mode refuses it instead of cutting).
constexpr unsigned kDataTooLong = 1406;
constexpr unsigned kNodeNotReady = 1047;

void ensureLibrary()
{
    static LibraryInit init;
}
} // namespace

Connection::Connection(QObject *parent) : QObject(parent) { ensureLibrary(); }

Connection::~Connection() { closeIfOpen(); }

void Connection::setSettings(const ConnectionSettings &settings)
{
    // Copied whole, so that a field added later cannot be left behind (a worker's copy without
    // the TLS settings once connected in clear). Every field but the database and the silence
    // limit is one the link was opened with: a change to any of them closes it.
    ConnectionSettings opened = m_settings;
    opened.database = settings.database;
    opened.silenceSeconds = settings.silenceSeconds;
    opened.connectTimeout = settings.connectTimeout;
    if (!(opened == settings))
        closeIfOpen();
    const QString database = m_settings.database;
    m_settings = settings;
    m_settings.database = database;
    setDatabase(settings.database);
    setSilenceSeconds(settings.silenceSeconds);
}

void Connection::setSilenceSeconds(int seconds)
{
    m_settings.silenceSeconds = seconds;
    if (m_link)
        m_link->limitMs = qint64(qMax(1, seconds)) * 1000;
}

// An equal value changes nothing; another one is for the next open(), so an open link closes.
template <class T>
void Connection::changeClosing(T &setting, const T &value)
{
    if (value == setting)
        return;
    closeIfOpen();
    setting = value;
}

void Connection::setServer(const QString &server) { changeClosing(m_settings.server, server); }

void Connection::setPort(int port) { changeClosing(m_settings.port, port); }

void Connection::setUsername(const QString &username) { changeClosing(m_settings.username, username); }

void Connection::setPassword(const QString &password) { changeClosing(m_settings.password, password); }

void Connection::setTlsMode(TlsMode mode) { changeClosing(m_settings.tlsMode, mode); }

void Connection::setTlsCa(const QString &caFile) { changeClosing(m_settings.tlsCa, caFile); }

void Connection::setDatabase(const QString &database)
{
    if (database == m_settings.database)
        return;
    if (m_handle) {
        const QByteArray name = Tis620::encode(database);
        Wait wait(*this);
        if (mysql_select_db(m_handle, name.constData()) != 0)
            raiseError();
    }
    m_settings.database = database;
}

QList<Connection::Node> Connection::parseServers(const QString &server)
{
    QList<Node> nodes;
    for (QString part : server.split(u',', Qt::SkipEmptyParts)) {
        part = part.trimmed();
        if (part.isEmpty())
            continue;
        Node n;
        n.host = part;
        // "host:port" and "[v6]:port"; a bare IPv6 address (more than one colon) has no port.
        const qsizetype colon = part.lastIndexOf(u':');
        const bool bracketed = part.startsWith(u'[');
        if (colon > 0 && (bracketed ? part.at(colon - 1) == u']' : part.count(u':') == 1)) {
            bool ok = false;
            const int port = part.mid(colon + 1).toInt(&ok);
            if (ok && port > 0) {
                n.host = part.left(colon);
                n.port = port;
            }
        }
        if (n.host.startsWith(u'[') && n.host.endsWith(u']'))
            n.host = n.host.mid(1, n.host.size() - 2);
        nodes << n;
    }
    if (nodes.isEmpty())
        nodes << Node{server.trimmed(), 0};
    return nodes;
}

QString Connection::currentNodeName() const { return nodeName(m_node); }

bool Connection::stopBackgroundWork(int waitMs)
{
    const bool all = LinkWatch::stopAll(waitMs);
    ResultStore::stopReleasing();
    return all;
}

void Connection::announce(Signal which, const QString &line)
{
    if (m_holding) {
        m_held.append({which, line});
        return;
    }
    switch (which) {
    case Signal::Opened:
        emit opened();
        break;
    case Signal::Closed:
        emit closed();
        break;
    case Signal::NodeChanged:
        emit nodeChanged(line);
        break;
    }
}

void Connection::holdSignals() { m_holding = true; }

void Connection::releaseSignals()
{
    m_holding = false;
    for (const auto &[which, line] : std::exchange(m_held, {}))
        announce(which, line);
}

namespace {
// The rows of a statement as name -> value (first two columns).
QMap<QByteArray, QByteArray> pairs(MYSQL *h, const char *sql, bool *ok)
{
    QMap<QByteArray, QByteArray> out;
    *ok = mysql_real_query(h, sql, static_cast<unsigned long>(strlen(sql))) == 0;
    if (!*ok)
        return out;
    MYSQL_RES *res = mysql_store_result(h);
    if (!res)
        return out;
    while (MYSQL_ROW row = mysql_fetch_row(res))
        if (mysql_num_fields(res) >= 2 && row[0])
            out.insert(QByteArray(row[0]).toLower(), row[1] ? QByteArray(row[1]) : QByteArray());
    mysql_free_result(res);
    return out;
}

// When the server started (seconds since the epoch): tells a restarted server, whose session
// ids start again, from the one a session was lost on.
qint64 bootTime(MYSQL *h)
{
    bool ok = false;
    const auto v = pairs(h, "SELECT 'boot', UNIX_TIMESTAMP() - VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS"
                            " WHERE VARIABLE_NAME = 'UPTIME'", &ok);
    return v.value("boot").toLongLong();
}

bool sameBoot(qint64 a, qint64 b) { return a != 0 && b != 0 && qAbs(a - b) <= 2; }
} // namespace

MYSQL *Connection::connectNode(const Node &node, unsigned timeoutSeconds, QString *why, unsigned *code,
                               bool checkState) const
{
    MYSQL *h = LinkWatch::openHandle(m_settings, node.host.toUtf8(), node.port ? node.port : m_settings.port,
                                     timeoutSeconds, 0, code, why);
    if (!h)
        return nullptr;
    if (!checkState)
        return h;
    // A Galera node serves only when it is synced (state 4) in the primary component; a plain
    // server (wsrep_on 0) always does.
    bool ok = false;
    const auto on = pairs(h, "SELECT 'on', @@global.wsrep_on", &ok);
    if (ok && on.value("on") == "1") {
        const auto st = pairs(h, "SHOW GLOBAL STATUS WHERE Variable_name IN"
                                 " ('wsrep_ready','wsrep_local_state','wsrep_cluster_status')", &ok);
        if (!ok || st.value("wsrep_ready") != "ON" || st.value("wsrep_local_state") != "4"
            || st.value("wsrep_cluster_status") != "Primary") {
            *code = CR_CONNECTION_ERROR;
            *why = QStringLiteral("the node is not ready (wsrep_ready %1, wsrep_local_state %2, %3)")
                       .arg(QString::fromLatin1(st.value("wsrep_ready")), QString::fromLatin1(st.value("wsrep_local_state")),
                            QString::fromLatin1(st.value("wsrep_cluster_status")));
            mysql_close(h);
            return nullptr;
        }
    }
    return h;
}

void Connection::open()
{
    if (m_handle)
        return;
    connectFrom(0);
    // The nodes before the one reached did not answer: the officer and support should know
    // which server the desk works on.
    if (m_node > 0) {
        QStringList skipped;
        for (int i = 0; i < m_node; ++i)
            skipped << nodeName(i);
        announce(Signal::NodeChanged, QStringLiteral("เชื่อมต่อเซิร์ฟเวอร์ %1 ไม่ได้ จึงเข้าระบบที่เซิร์ฟเวอร์ %2 แล้ว")
                                          .arg(skipped.join(QStringLiteral(", ")), currentNodeName()));
    }
}

void Connection::connectFrom(int from)
{
    const QList<Node> nodes = parseServers(m_settings.server);
    const int n = int(nodes.size());
    QStringList reasons;
    QString why;
    unsigned code = 0;
    for (int k = 0; k < n; ++k) {
        const int i = ((from % n) + k) % n;
        // Every step of opening is bounded by the connect time-out, and never longer than the
        // silence limit: a reconnect cannot hang either.
        const unsigned timeout = unsigned(qMax(1, qMin(m_settings.connectTimeout, qMax(1, m_settings.silenceSeconds))));
        MYSQL *h = connectNode(nodes.at(i), timeout, &why, &code, true);
        if (!h) {
            reasons << (n > 1 ? nodeName(i) + QStringLiteral(": ") + why : why);
            continue;
        }
        m_handle = h;
        m_tlsCipher = Tls::cipher(h);
        m_node = i;
        m_threadId = mysql_thread_id(h);
        watchLink(nodes.at(i));
        bool ok = false;
        m_cluster = pairs(h, "SELECT 'on', @@global.wsrep_on", &ok).value("on") == "1";
        m_boot = bootTime(h);
        endLostSession();
        announce(Signal::Opened);
        return;
    }
    throw DbError(reasons.join(u'\n'), code);
}

bool Connection::endLostSession()
{
    if (!m_lostSession)
        return true;
    const QList<Node> nodes = parseServers(m_settings.server);
    MYSQL *h = nullptr;
    bool own = false;
    if (m_handle && m_lostNode == m_node) {
        h = m_handle;
    } else if (m_lostNode >= 0 && m_lostNode < nodes.size()) {
        QString why;
        unsigned code = 0;
        // A control connection: its statements are instant, so a read time-out bounds them.
        h = LinkWatch::openHandle(m_settings, nodes.at(m_lostNode).host.toUtf8(),
                                  nodes.at(m_lostNode).port ? nodes.at(m_lostNode).port : m_settings.port,
                                  unsigned(qBound(1, m_settings.connectTimeout, 5)), 10, &code, &why);
        own = h != nullptr;
    }
    if (!h) {
        // Its node cannot be reached. Outside the cluster's primary component a transaction
        // cannot commit any more; while the cluster still counts the node in, it might.
        if (m_handle && m_cluster && m_lostNode >= 0 && m_lostNode < nodes.size()) {
            bool ok = false;
            const auto st = pairs(m_handle, "SHOW GLOBAL STATUS LIKE 'wsrep_incoming_addresses'", &ok);
            const Node &lost = nodes.at(m_lostNode);
            const QString addr = lost.host + u':' + QString::number(lost.port ? lost.port : m_settings.port);
            if (!ok || QString::fromLatin1(st.value("wsrep_incoming_addresses")).split(u',').contains(addr))
                return false;
        } else if (!m_handle) {
            return false;
        }
        m_lostSession = 0;
        return true;
    }
    // A restarted server lost every session of its own; its new ones may reuse the number.
    bool ended = true;
    if (sameBoot(bootTime(h), m_lostBoot)) {
        const QByteArray kill = "KILL CONNECTION " + QByteArray::number(m_lostSession);
        mysql_real_query(h, kill.constData(), static_cast<unsigned long>(kill.size())); // gone already: fine
        // KILL only marks the session; wait until it has rolled back and let go of its locks.
        const QByteArray gone = "SELECT 'n', COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = "
                                + QByteArray::number(m_lostSession);
        // Ended only when seen gone: a check that fails, or a session still there after ten
        // seconds, may yet commit.
        ended = false;
        for (int tries = 0; tries < 400 && !ended; ++tries) {
            bool ok = false;
            const auto v = pairs(h, gone.constData(), &ok);
            if (!ok)
                break;
            ended = v.value("n") == "0";
            if (!ended)
                QThread::msleep(25);
        }
    }
    if (own)
        mysql_close(h);
    if (ended)
        m_lostSession = 0;
    return ended;
}

// The watchdog looks after the open link from now on (silence, keepalive).
void Connection::watchLink(const Node &node)
{
    auto link = std::make_shared<LinkState>();
    link->fd = qint64(mysql_get_socket(m_handle));
    link->threadId = m_threadId;
    link->settings = m_settings;
    link->host = node.host.toUtf8();
    link->port = node.port ? node.port : m_settings.port;
    link->limitMs = qint64(qMax(1, m_settings.silenceSeconds)) * 1000;
    link->heard = LinkWatch::nowMs();
    LinkWatch::setKeepAlive(link->fd, qMax(1, m_settings.silenceSeconds));
    m_link = link;
    LinkWatch::watch(link);
}

void Connection::abandon()
{
    if (m_link)
        m_link->shutDown();
    closeIfOpen();
}

Connection::Wait::Wait(Connection &connection) : m_link(connection.m_link)
{
    if (!m_link)
        return;
    m_link->noteHeard(LinkWatch::nowMs());
    ++m_link->busy;
    LinkWatch::wake();
}

Connection::Wait::~Wait()
{
    if (m_link)
        --m_link->busy;
}

void Connection::Wait::progress()
{
    if (m_link)
        m_link->heard.store(LinkWatch::nowMs(), std::memory_order_relaxed);
}

QString Connection::silenceText(int seconds)
{
    return QStringLiteral("ไม่ได้รับข้อมูลจากเซิร์ฟเวอร์ฐานข้อมูลนานกว่า %1 วินาที ทั้งที่เซิร์ฟเวอร์ไม่ได้กำลังทำงานให้"
                          " (เครือข่ายอาจขาดหายหรือติดขัด) จึงหยุดรอ การเชื่อมต่อจะเปิดใหม่เมื่อทำรายการครั้งถัดไป"
                          " ข้อมูลที่กรอกไว้ยังอยู่บนหน้าจอ")
        .arg(seconds);
}

void Connection::close() { closeIfOpen(); }

void Connection::closeIfOpen()
{
    m_lost = false; // closed on purpose (or by new values): no reconnecting behind the user's back
    if (!m_handle)
        return;
    if (m_link) {
        // The watchdog may use the socket only while it is ours.
        std::lock_guard g(m_link->mutex);
        m_link->fd = -1;
    }
    m_link.reset();
    mysql_close(m_handle);
    m_handle = nullptr;
    m_tlsCipher.clear();
    announce(Signal::Closed);
}

st_mysql *Connection::handle()
{
    // A connection lost to the server (restarted, a cluster node gone) is opened again by the
    // next statement, so that the officer can simply save again once the server is back.
    if (!m_handle && m_lost) {
        const int from = m_node;
        try {
            connectFrom(from);
        } catch (const DbError &e) {
            throw DbError(lostText(e.text()), e.code());
        }
        m_lost = false;
        if (m_node != from)
            announce(Signal::NodeChanged, QStringLiteral("การเชื่อมต่อกับ %1 ขาดหาย ทำงานต่อที่เซิร์ฟเวอร์ %2 แล้ว")
                                              .arg(nodeName(from), currentNodeName()));
    }
    if (!m_handle)
        throw DbError(QStringLiteral("The connection to the database is closed."));
    return m_handle;
}

QString Connection::lostText(const QString &serverText)
{
    return QStringLiteral("การเชื่อมต่อกับเซิร์ฟเวอร์ฐานข้อมูลขาดหาย สิ่งที่ทำล่าสุดจึงยังไม่ได้บันทึก"
                          " ข้อมูลที่กรอกไว้ยังอยู่บนหน้าจอ เมื่อเซิร์ฟเวอร์กลับมาแล้วกรุณาลองอีกครั้ง"
                          " (หรือชี้การตั้งค่าไปยังเซิร์ฟเวอร์อื่นแล้วเข้าระบบใหม่)\n\n")
           + serverText;
}

QString Connection::nodeName(int i) const
{
    const QList<Node> nodes = parseServers(m_settings.server);
    const Node &n = nodes.at(qBound(0, i, int(nodes.size()) - 1));
    return n.port ? QStringLiteral("%1:%2").arg(n.host).arg(n.port) : n.host;
}

void Connection::execute(const char *sql)
{
    MYSQL *h = handle();
    int rc;
    {
        Wait wait(*this);
        rc = mysql_real_query(h, sql, static_cast<unsigned long>(strlen(sql)));
    }
    if (rc != 0)
        raiseError();
    if (MYSQL_RES *res = mysql_store_result(h))
        mysql_free_result(res);
}

bool Connection::inTransaction()
{
    MYSQL *h = handle();
    const char sql[] = "SELECT @@in_transaction";
    int rc;
    {
        Wait wait(*this);
        rc = mysql_real_query(h, sql, sizeof sql - 1);
    }
    if (rc != 0)
        raiseError();
    MYSQL_RES *res = mysql_store_result(h);
    if (!res)
        raiseError();
    MYSQL_ROW row = mysql_fetch_row(res);
    const bool in = row && row[0] && row[0][0] == '1';
    mysql_free_result(res);
    return in;
}

void Connection::raiseError()
{
    // The server writes its messages in the session's character set.
    raiseError(mysql_errno(m_handle), Tis620::decode(QByteArray(mysql_error(m_handle))));
}

// The link is gone: its session is remembered (it may live on at its server until it is ended
// there), and the next use opens again.
void Connection::dropLostLink()
{
    if (m_handle) {
        m_lostSession = m_threadId;
        m_lostNode = m_node;
        m_lostBoot = m_boot;
    }
    closeIfOpen();
    m_lost = true;
}

void Connection::raiseError(unsigned code, const QString &text)
{
    const QString shown = text.isEmpty() ? QStringLiteral("Database error %1").arg(code) : text;
    // ER_UNKNOWN_COM_ERROR from a Galera node: it left the primary component (cut off from the
    // others) and serves nothing more; the desk goes on at another node as after a loss.
    if (code == kNodeNotReady && m_cluster)
        code = CR_SERVER_LOST;
    if (m_link && m_link->tripped) {
        // The watchdog ended a silent link: whatever the call reports, silence is the cause.
        dropLostLink();
        throw DbError(silenceText(m_settings.silenceSeconds), CR_SERVER_LOST);
    }
    if (isLinkLost(code)) {
        // Over TLS a link the server dropped first reads as a TLS error ("unexpected eof").
        // The session may live on at the server (a quiet link): it is ended at the next open.
        dropLostLink();
        throw DbError(lostText(shown), code);
    }
    if (code == kDataTooLong)
        throw DbError(QStringLiteral("ข้อความยาวเกินกว่าที่ช่องนี้ในฐานข้อมูลเก็บได้ จึงยังไม่ได้บันทึก"
                                     " กรุณาทำให้สั้นลงแล้วบันทึกอีกครั้ง ข้อมูลที่กรอกยังอยู่บนหน้าจอ\n\n")
                          + shown,
                      code);
    throw DbError(shown, code);
}
