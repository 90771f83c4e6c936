#include "Tls.h"

#include "Tis620.h"

#include <QFile>
#include <QFileInfo>
#include <mutex>

#ifdef _WIN32
#include <winsock2.h> // the client's plugin header uses HANDLE without including it
#include <windows.h>
#endif
#include <mysql.h>
#include <errmsg.h>
#include <mysql/plugin_auth.h>

namespace {

// The layout of Connector/C's authentication plugin (st_mysql_client_plugin_AUTHENTICATION);
// Debian's client_plugin.h cannot be included (it names a header the package does not ship).
struct AuthPlugin {
    int type;
    unsigned int interface_version;
    const char *name;
    const char *author;
    const char *desc;
    unsigned int version[3];
    const char *license;
    void *mysql_api;
    int (*init)(char *, size_t, int, va_list);
    int (*deinit)(void);
    int (*options)(const char *option, const void *);
    int (*authenticate_user)(MYSQL_PLUGIN_VIO *vio, MYSQL *mysql);
    int (*hash_password_bin)(MYSQL *mysql, unsigned char *hash, size_t *hash_length);
};
constexpr int kAuthenticationPlugin = 2;       // MYSQL_CLIENT_AUTHENTICATION_PLUGIN
constexpr unsigned kAuthInterface = 0x0100;    // its interface version
constexpr char kGuardName[] = "velmora_tls_guard";

// Set by the guard when it refused a server without TLS (connects run one per thread).
thread_local bool guardRefused = false;

// Runs before the client's first packet, with the server's greeting read. Without TLS on offer
// it ends the connection there. Otherwise it lets the client send its first packet, which goes
// out inside TLS and names this plugin, so the server asks for the account's own method, which
// the client then runs as usual: one round trip more, nothing else.
int guardAuthenticate(MYSQL_PLUGIN_VIO *vio, MYSQL *mysql)
{
    if (!(mysql->server_capabilities & CLIENT_SSL)) {
        guardRefused = true;
        return CR_ERROR;
    }
    unsigned char *packet = nullptr;
    vio->read_packet(vio, &packet); // sends the (TLS) first packet, reads the server's request
    return CR_ERROR;                // the client switches to the method the server asked for
}

AuthPlugin guardPlugin = {kAuthenticationPlugin,
                          kAuthInterface,
                          kGuardName,
                          "VelmoraApp",
                          "Refuses a server without TLS before the client's first packet",
                          {1, 0, 0},
                          "GPL",
                          nullptr,
                          nullptr,
                          nullptr,
                          nullptr,
                          guardAuthenticate,
                          nullptr};

void registerGuard(MYSQL *handle)
{
    static std::once_flag once;
    std::call_once(once, [handle] {
        if (!mysql_client_register_plugin(handle, reinterpret_cast<st_mysql_client_plugin *>(&guardPlugin)))
            throw DbError(Tis620::decode(QByteArray(mysql_error(handle))), mysql_errno(handle));
    });
}

QString refusedNoTls(const QString &server)
{
    return QStringLiteral("เซิร์ฟเวอร์ฐานข้อมูล %1 ไม่เปิดการเข้ารหัส (TLS) แต่การตั้งค่ากำหนดให้ต้องเข้ารหัส"
                          " จึงไม่ได้เชื่อมต่อ และไม่ได้ส่งชื่อผู้ใช้หรือรหัสผ่านออกไป\n"
                          "กรุณาแจ้งผู้ดูแลระบบให้เปิด TLS ที่เซิร์ฟเวอร์ (หรือตรวจค่า Mode ในหมวด [tls] ของไฟล์ตั้งค่า)")
        .arg(server);
}

} // namespace

namespace Tls {

bool parseMode(const QString &text, TlsMode *mode)
{
    const QString t = text.trimmed().toLower();
    if (t.isEmpty() || t == QLatin1String("preferred"))
        *mode = TlsMode::Preferred;
    else if (t == QLatin1String("required"))
        *mode = TlsMode::Required;
    else if (t == QLatin1String("verify"))
        *mode = TlsMode::Verify;
    else
        return false;
    return true;
}

QString modeName(TlsMode mode)
{
    switch (mode) {
    case TlsMode::Required: return QStringLiteral("required");
    case TlsMode::Verify: return QStringLiteral("verify");
    case TlsMode::Preferred: break;
    }
    return QStringLiteral("preferred");
}

void apply(MYSQL *handle, TlsMode mode, const QString &caFile)
{
    guardRefused = false;
    if (!caFile.isEmpty()) {
        QFile ca(caFile);
        if (!ca.open(QIODevice::ReadOnly))
            throw DbError(QStringLiteral("อ่านไฟล์ CA \"%1\" ไม่ได้ (ค่า CA ในหมวด [tls] ของไฟล์ตั้งค่า)"
                                         " จึงยังไม่ได้เชื่อมต่อ: %2")
                              .arg(caFile, ca.errorString()));
        const QByteArray path = QFile::encodeName(QFileInfo(caFile).absoluteFilePath());
        mysql_optionsv(handle, MYSQL_OPT_SSL_CA, path.constData());
    }
    // Asks for TLS; on its own it still falls back to plain text when the server has none.
    const my_bool on = 1;
    mysql_optionsv(handle, MYSQL_OPT_SSL_ENFORCE, &on);
    if (mode == TlsMode::Verify) {
        // Checks the chain and the name, and refuses a server without TLS before sending.
        mysql_optionsv(handle, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
    } else if (mode == TlsMode::Required) {
        registerGuard(handle);
        mysql_optionsv(handle, MYSQL_DEFAULT_AUTH, kGuardName);
    }
}

DbError connectError(MYSQL *handle, TlsMode mode, const QString &caFile, const QString &server)
{
    const unsigned code = mysql_errno(handle);
    const QString text = Tis620::decode(QByteArray(mysql_error(handle)));
    if (guardRefused)
        return DbError(refusedNoTls(server), CR_SSL_CONNECTION_ERROR);
    if (code != CR_SSL_CONNECTION_ERROR || mode == TlsMode::Preferred)
        return DbError(text, code);
    // The greeting was read (a protocol version is set) but offered no TLS.
    if (handle->protocol_version != 0 && !(handle->server_capabilities & CLIENT_SSL))
        return DbError(refusedNoTls(server), code);
    if (mode == TlsMode::Verify)
        return DbError(QStringLiteral("ใบรับรองของเซิร์ฟเวอร์ฐานข้อมูล %1 ตรวจสอบไม่ผ่าน: ไม่ได้ออกโดย CA ที่ตั้งไว้ (%2)"
                                      " หรือไม่ได้ออกให้ชื่อเซิร์ฟเวอร์นี้ จึงไม่ได้เชื่อมต่อ และไม่ได้ส่งชื่อผู้ใช้หรือรหัสผ่านออกไป\n"
                                      "กรุณาแจ้งผู้ดูแลระบบ\n\n")
                               .arg(server, caFile.isEmpty() ? QStringLiteral("CA ของระบบ") : caFile)
                           + text,
                       code);
    return DbError(QStringLiteral("การเข้ารหัสกับเซิร์ฟเวอร์ฐานข้อมูล %1 ล้มเหลว จึงไม่ได้เชื่อมต่อ\n\n").arg(server) + text,
                   code);
}

void check(MYSQL *handle, TlsMode mode, const QString &server)
{
    if (mode != TlsMode::Preferred && cipher(handle).isEmpty())
        throw DbError(refusedNoTls(server), CR_SSL_CONNECTION_ERROR);
}

QString cipher(MYSQL *handle)
{
    const char *c = mysql_get_ssl_cipher(handle);
    return c ? QString::fromLatin1(c) : QString();
}

} // namespace Tls
