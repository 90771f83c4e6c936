#include "Connection.h"

#include "DbError.h"
#include "LinkWatch.h"
#include "Tis620.h"

#include <mysql.h>
#include <errmsg.h>

namespace {
struct LibraryInit {
    LibraryInit() { mysql_library_init(0, nullptr, nullptr); }
};
// ER_DATA_TOO_LONG: a text longer than its column (strict mode refuses it instead of cutting).
constexpr unsigned kDataTooLong = 1406;

void ensureLibrary()
{
    static LibraryInit init;
}
} // namespace

Connection::Connection(QObject *parent) : QObject(parent) { ensureLibrary(); }

Connection::~Connection() { closeIfOpen(); }

void Connection::setSettings(const ConnectionSettings &settings)
{
    setServer(settings.server);
    setPort(settings.port);
    setUsername(settings.username);
    setPassword(settings.password);
    setDatabase(settings.database);
    setConnectTimeout(settings.connectTimeout);
    setSilenceSeconds(settings.silenceSeconds);
}

void Connection::setSilenceSeconds(int seconds)
{
    m_settings.silenceSeconds = seconds;
    if (m_link)
        m_link->limitMs = qint64(qMax(1, seconds)) * 1000;
}

void Connection::setServer(const QString &server)
{
    if (server == m_settings.server)
        return;
    closeIfOpen();
    m_settings.server = server;
}

void Connection::setPort(int port)
{
    if (port == m_settings.port)
        return;
    closeIfOpen();
    m_settings.port = port;
}

void Connection::setUsername(const QString &username)
{
    if (username == m_settings.username)
        return;
    closeIfOpen();
    m_settings.username = username;
}

void Connection::setPassword(const QString &password)
{
    if (password == m_settings.password)
        return;
    closeIfOpen();
    m_settings.password = password;
}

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

void Connection::open()
{
    if (m_handle)
        return;
    // Every step of opening (the connect, each read of the handshake) is bounded by the connect
    // time-out, and never longer than the silence limit: a reconnect cannot hang either.
    const unsigned timeout = unsigned(qMax(1, qMin(m_settings.connectTimeout, qMax(1, m_settings.silenceSeconds))));
    const QByteArray server = m_settings.server.toUtf8();
    unsigned code = 0;
    QString text;
    MYSQL *h = LinkWatch::openHandle(m_settings, server, m_settings.port, timeout, 0, &code, &text);
    if (!h)
        throw DbError(text, code);
    m_handle = h;
    m_threadId = mysql_thread_id(h);
    auto link = std::make_shared<LinkState>();
    link->fd = qint64(mysql_get_socket(h));
    link->threadId = m_threadId;
    link->settings = m_settings;
    // The node actually reached: the watchdog must ask that one about the session.
    const char *host = nullptr;
    unsigned int port = 0;
    mariadb_get_infov(h, MARIADB_CONNECTION_HOST, &host);
    mariadb_get_infov(h, MARIADB_CONNECTION_PORT, &port);
    link->host = host ? QByteArray(host) : server;
    link->port = port ? int(port) : m_settings.port;
    link->limitMs = qint64(qMax(1, m_settings.silenceSeconds)) * 1000;
    link->heard = LinkWatch::nowMs();
    LinkWatch::setKeepAlive(link->fd, qMax(1, m_settings.silenceSeconds));
    m_link = link;
    LinkWatch::watch(link);
    emit opened();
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
    emit closed();
}

st_mysql *Connection::handle()
{
    // A connection lost to the server (restarted, a cluster node gone) is opened again by the
    // next statement, so that the officer can simply save again once the server is back.
    if (!m_handle && m_lost) {
        try {
            open();
        } catch (const DbError &e) {
            throw DbError(lostText(e.text()), e.code());
        }
        m_lost = false;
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

void Connection::raiseError()
{
    // The server writes its messages in the session's character set.
    raiseError(mysql_errno(m_handle), Tis620::decode(QByteArray(mysql_error(m_handle))));
}

void Connection::raiseError(unsigned code, const QString &text)
{
    const QString shown = text.isEmpty() ? QStringLiteral("Database error %1").arg(code) : text;
    if (m_link && m_link->tripped) {
        // The watchdog ended a silent link: whatever the call reports, silence is the cause.
        closeIfOpen();
        m_lost = true;
        throw DbError(silenceText(m_settings.silenceSeconds), CR_SERVER_LOST);
    }
    if (code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST || code == CR_CONNECTION_ERROR
        || code == CR_CONN_HOST_ERROR) {
        closeIfOpen();
        m_lost = true;
        throw DbError(lostText(shown), code);
    }
    if (code == kDataTooLong)
        throw DbError(QStringLiteral("ข้อความยาวเกินกว่าที่ช่องนี้ในฐานข้อมูลเก็บได้ จึงยังไม่ได้บันทึก"
                                     " กรุณาทำให้สั้นลงแล้วบันทึกอีกครั้ง ข้อมูลที่กรอกยังอยู่บนหน้าจอ\n\n")
                          + shown,
                      code);
    throw DbError(shown, code);
}
