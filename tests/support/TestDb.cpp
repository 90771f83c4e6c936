/*
 * Creates databases on the private test server and tells the tests how to connect to them. Changes
 * go through the scripts/db program, run by HostProcess, and a failure there becomes a
 * std::runtime_error. The connection data comes from conn.env, which server() reads anew on each
 * call. create() loads a database and, when it has the schema, also sets up the desk account whose
 * parameters it returns.
 */
#include "TestDb.h"

#include "HostProcess.h"
#include "platform/db/Connection.h"

#include <QFile>
#include <stdexcept>

namespace TestDb {

// A variable that is set but empty counts as unset.
static QString envOr(const char *name, const char *fallback)
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? QString::fromUtf8(fallback) : v;
}

QString sourceDir() { return envOr("VELMORA_SOURCE_DIR", VELMORA_SOURCE_DIR_DEFAULT); }
QString buildDir() { return envOr("VELMORA_BUILD_DIR", VELMORA_BUILD_DIR_DEFAULT); }
QString schemaFile() { return sourceDir() + QStringLiteral("/data/schema/schema.sql"); }

static QString dbDir()
{
    return envOr("VELMORA_TESTDB_DIR", (QByteArray(VELMORA_BUILD_DIR_DEFAULT) + "/testdb").constData());
}

Params server()
{
    QFile f(HostProcess::localPath(dbDir() + QStringLiteral("/conn.env")));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("the private test server is not running (no " + f.fileName().toStdString()
                                 + "); run the tests through ctest");
    Params p;
    for (const QByteArray &line : f.readAll().split('\n')) {
        // Splits at the first equals sign only, so a value may contain more: K=a=b gives a=b.
        // Lines without one are skipped, and unknown keys are ignored.
        const int eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray k = line.left(eq);
        const QString v = QString::fromUtf8(line.mid(eq + 1));
        if (k == "VELMORA_DB_HOST") p.host = v;
        else if (k == "VELMORA_DB_PORT") p.port = v.toInt();
        else if (k == "VELMORA_DB_SOCKET") p.socket = v;
        else if (k == "VELMORA_DB_USER") p.user = v;
        else if (k == "VELMORA_DB_PASSWORD") p.password = v;
        else if (k == "VELMORA_DB_CA") p.ca = v;
    }
    return p;
}

static QString run(const QStringList &args, const QByteArray &input = {})
{
    const HostProcess::Result r = HostProcess::run(sourceDir() + QStringLiteral("/scripts/db"), args, input, 600000);
    if (!r.finished || r.exitCode != 0)
        throw std::runtime_error("scripts/db " + args.join(' ').toStdString() + " failed: " + r.err.toStdString());
    return QString::fromUtf8(r.out);
}

// Makes an SQL string literal by doubling backslashes and single quotes: O'Brien becomes
// 'O''Brien'.
static QString sqlText(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

void grant(const QString &database, const QString &deskUser, const QString &intakeUser, const QString &password)
{
    QFile f(HostProcess::localPath(sourceDir() + QStringLiteral("/data/schema/grants.sql")));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read data/schema/grants.sql");
    // An empty user name becomes NULL, and both accounts get the same password. All values are
    // filled in by one arg() call, so a %1 inside a password is not taken for a placeholder.
    const QString vars = QStringLiteral("SET @desk_user=%1, @intake_user=%2, @desk_password=%3, @intake_password=%3;\n")
                             .arg(deskUser.isEmpty() ? QStringLiteral("NULL") : sqlText(deskUser),
                                  intakeUser.isEmpty() ? QStringLiteral("NULL") : sqlText(intakeUser), sqlText(password));
    // The variables and the grants go in as one input, because SET @ variables last only for the
    // session that set them.
    run({QStringLiteral("client"), dbDir(), database}, vars.toUtf8() + f.readAll());
}

bool upgradedSchema() { return qEnvironmentVariable("VELMORA_TEST_UPGRADED") == QLatin1String("1"); }

QString upgrade(const QString &database)
{
    return run({QStringLiteral("upgrade"), dbDir(), database, QStringLiteral("--without-backup")});
}

Params create(const QString &database, const QStringList &extraSqlFiles, bool withSchema)
{
    if (withSchema && upgradedSchema()) {
        run({QStringLiteral("load"), dbDir(), database, sourceDir() + QStringLiteral("/tests/upgrade/legacy_schema.sql")});
        upgrade(database);
        // Run after the upgrade, so these files meet the upgraded tables, as they meet those of
        // schema.sql in the other branch.
        for (const QString &file : extraSqlFiles) {
            QFile f(HostProcess::localPath(file));
            if (!f.open(QIODevice::ReadOnly))
                throw std::runtime_error("cannot read " + file.toStdString());
            run({QStringLiteral("client"), dbDir(), QStringLiteral("--default-character-set=utf8mb4"), database}, f.readAll());
        }
    } else {
        QStringList args{QStringLiteral("load"), dbDir(), database};
        if (withSchema)
            args << schemaFile();
        args += extraSqlFiles;
        run(args);
    }
    // Without the schema the caller gets the server's own account, since no desk account is
    // granted.
    Params p = server();
    p.database = database;
    if (withSchema) {
        p = desk(database);
        // desk() keeps the server account's password, so passing p.password here makes the
        // returned parameters fit the account.
        grant(database, p.user, {}, p.password);
    }
    return p;
}

// Only builds the parameters, with user desk_t1 for database t1; the account itself comes from
// grant().
Params desk(const QString &database)
{
    Params p = server();
    p.database = database;
    p.user = QStringLiteral("desk_") + database;
    return p;
}

QString sql(const QString &database, const QString &statements)
{
    // For the mysql client, -N leaves out the column names and -B separates the columns with tabs.
    return run({QStringLiteral("client"), dbDir(), QStringLiteral("--default-character-set=utf8mb4"),
                QStringLiteral("-N"), QStringLiteral("-B"), database},
               statements.toUtf8());
}

void configure(Connection &c, const Params &p)
{
    c.setServer(p.host);
    c.setPort(p.port);
    c.setUsername(p.user);
    c.setPassword(p.password);
    c.setDatabase(p.database);
}

// Takes five arguments in a row. at() does not accept an index past the end, so with first = 1 the
// list needs at least six entries.
Params fromArguments(const QStringList &args, int first)
{
    Params p;
    p.host = args.at(first);
    p.port = args.at(first + 1).toInt();
    p.user = args.at(first + 2);
    p.password = args.at(first + 3);
    p.database = args.at(first + 4);
    return p;
}

} // namespace TestDb
