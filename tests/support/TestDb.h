#pragma once
// Access to the private MariaDB that the test run starts (scripts/db start, a CTest fixture).
// Each test program loads its own database, so parallel programs never share rows.

#include <QString>
#include <QStringList>

class Connection;

namespace TestDb {

struct Params {
    QString host;
    int port = 0;
    QString socket;
    QString user;
    QString password;
    QString database;
    QString ca; // the server's own CA certificate (empty when it runs without TLS)
};

QString sourceDir();
QString buildDir();
QString schemaFile(); // data/schema/schema.sql

// Server address and account of the running private server (database left empty).
Params server();

// Whether this run builds its databases as the program we replace left them
// (tests/upgrade/legacy_schema.sql) and upgrades them in place (data/schema/upgrade.sql) instead
// of loading schema.sql: VELMORA_TEST_UPGRADED=1, set by the "upgrade" runs of the window tests.
bool upgradedSchema();

// Runs data/schema/upgrade.sql on `database` through scripts/db upgrade (without its backup
// check) and returns what it printed. Throws on error.
QString upgrade(const QString &database);

// Drops and creates `database`, loads the schema (unless withSchema is false) and then each extra
// SQL file (UTF-8 text). Returns the parameters with `database` set. With the schema they name the
// database's desk account (data/schema/grants.sql: what the windows need and no more), so a
// statement of a window that needs more fails its test; without it, the server's full account.
// Throws on error.
Params create(const QString &database, const QStringList &extraSqlFiles = {}, bool withSchema = true);

// The desk account of a database that create() loaded with the schema.
Params desk(const QString &database);

// Creates (or resets) accounts of `database` with data/schema/grants.sql: a desk account when
// deskUser is set, an intake-channel account when intakeUser is set; both with `password`.
void grant(const QString &database, const QString &deskUser, const QString &intakeUser, const QString &password);

// Points a connection at the test server and database (not opened).
void configure(Connection &connection, const Params &params);

// The server and database that five command-line arguments of a developer tool name,
// HOST PORT USER PASSWORD DATABASE, from args[first] on.
Params fromArguments(const QStringList &args, int first = 1);

// Runs SQL (UTF-8) through the command-line client as the server's root account and
// returns its tab-separated output; throws std::runtime_error on failure.
QString sql(const QString &database, const QString &statements);

} // namespace TestDb
