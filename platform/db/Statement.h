#pragma once
// One server-side prepared statement with its bound parameter values: the only way the data layer
// sends values to the server. Internal to platform/db.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

#include <mysql.h>

#include "Connection.h"
#include "ResultStore.h"

struct FieldInfo;

class Statement {
public:
    // Prepares `sql` ('?' placeholders) on the connection. Throws DbError.
    Statement(Connection &connection, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Binds the values in order (text is encoded to TIS-620 first; a character it cannot hold
    // throws before anything is sent) and executes.
    void execute(const QVariantList &values);
    quint64 affectedRows() const;
    quint64 insertId() const;

    // After execute(): the columns of the result (empty when the statement returns no rows),
    // and every row, read unbuffered straight into `rows`.
    QList<FieldInfo> fields() const;
    void fetchAll(QList<QVector<QVariant>> &rows);
    // The same into a compact store (its columns are set from the result).
    void fetchInto(ResultStore &store);

    // Reading row by row: the kinds of the result's columns, then fetchRow() appends the next
    // row to a store with those kinds (any store, so rows can be handed on in chunks) and
    // returns false after the last one.
    std::vector<ResultStore::Kind> kinds() const;
    bool fetchRow(ResultStore &store);

private:
    struct Fetch;
    [[noreturn]] void fail();
    void beginFetch();

    Connection &m_connection;
    MYSQL_STMT *m_stmt = nullptr;
    MYSQL_RES *m_meta = nullptr;
    std::unique_ptr<Fetch> m_fetch;
    // Held while a result is being read: the rows' arrival is what the watchdog hears.
    std::unique_ptr<Connection::Wait> m_fetchWait;
};
