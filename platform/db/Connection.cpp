#include "Connection.h"

#include "DbError.h"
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

void Connection::setServer(const QString &server)
{
    if (server == m_server)
        return;
    closeIfOpen();
    m_server = server;
}

void Connection::setPort(int port)
{
    if (port == m_port)
        return;
    closeIfOpen();
    m_port = port;
}

void Connection::setUsername(const QString &username)
{
    if (username == m_username)
        return;
    closeIfOpen();
    m_username = username;
}

void Connection::setPassword(const QString &password)
{
    if (password == m_password)
        return;
    closeIfOpen();
    m_password = password;
}

void Connection::setTlsMode(TlsMode mode)
{
    if (mode == m_tlsMode)
        return;
    closeIfOpen();
    m_tlsMode = mode;
}

void Connection::setTlsCa(const QString &caFile)
{
    if (caFile == m_tlsCa)
        return;
    closeIfOpen();
    m_tlsCa = caFile;
}

void Connection::setDatabase(const QString &database)
{
    if (database == m_database)
        return;
    if (m_handle) {
        const QByteArray name = Tis620::encode(database);
        if (mysql_select_db(m_handle, name.constData()) != 0)
            raiseError();
    }
    m_database = database;
}

void Connection::open()
{
    if (m_handle)
        return;
    MYSQL *h = mysql_init(nullptr);
    if (!h)
        throw DbError(QStringLiteral("Out of memory while creating the connection"));
    const unsigned timeout = unsigned(qMax(1, m_connectTimeout));
    const unsigned protocol = MYSQL_PROTOCOL_TCP;
    mysql_options(h, MYSQL_SET_CHARSET_NAME, "tis620");
    mysql_options(h, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    mysql_options(h, MYSQL_OPT_PROTOCOL, &protocol);
    try {
        Tls::apply(h, m_tlsMode, m_tlsCa);
    } catch (...) {
        mysql_close(h);
        throw;
    }
    const QByteArray server = m_server.toUtf8();
    const QByteArray user = m_username.toUtf8();
    const QByteArray pass = m_password.toUtf8();
    const QByteArray db = Tis620::encode(m_database);
    // FOUND_ROWS: an update reports the rows it matched, so "no row matched" can be told apart
    // from "nothing changed".
    if (!mysql_real_connect(h, server.constData(), user.constData(), pass.constData(),
                            db.isEmpty() ? nullptr : db.constData(), unsigned(m_port), nullptr,
                            CLIENT_FOUND_ROWS)) {
        const DbError error = Tls::connectError(h, m_tlsMode, m_tlsCa, m_server);
        mysql_close(h);
        throw error;
    }
    try {
        Tls::check(h, m_tlsMode, m_server);
    } catch (...) {
        mysql_close(h);
        throw;
    }
    m_tlsCipher = Tls::cipher(h);
    m_handle = h;
    emit opened();
}

void Connection::close() { closeIfOpen(); }

void Connection::closeIfOpen()
{
    m_lost = false; // closed on purpose (or by new values): no reconnecting behind the user's back
    if (!m_handle)
        return;
    mysql_close(m_handle);
    m_handle = nullptr;
    m_tlsCipher.clear();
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
    raiseError(mysql_errno(m_handle), QString::fromUtf8(mysql_error(m_handle)));
}

void Connection::raiseError(unsigned code, const QString &text)
{
    const QString shown = text.isEmpty() ? QStringLiteral("Database error %1").arg(code) : text;
    // Over TLS a link the server dropped first reads as a TLS error ("unexpected eof").
    if (code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST || code == CR_CONNECTION_ERROR
        || code == CR_CONN_HOST_ERROR || code == CR_SSL_CONNECTION_ERROR) {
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
