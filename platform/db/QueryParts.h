#pragma once
// Internal to platform/db: what Query's parts share (Query.cpp the data set, QueryEdit.cpp the
// edit states, QuerySave.cpp the writes and their transaction, QuerySettle.cpp a save whose
// answer was lost, QueryRead.cpp the reads off the window's thread).

#include "Connection.h"
#include "DbError.h"
#include "Query.h"
#include "ResultStore.h"

#include <QString>
#include <QVariant>

namespace QueryParts {
inline Connection &requireConnection(Connection *c)
{
    if (!c)
        throw DbError(QStringLiteral("The query has no connection."));
    return *c;
}

inline QString baseColumn(const FieldInfo &f) { return f.baseName.isEmpty() ? f.name : f.baseName; }

inline QString quoteIdent(const QString &name)
{
    QString q = name;
    q.replace(u'`', QStringLiteral("``"));
    return u'`' + q + u'`';
}

// The server's conflict codes, and the client's for a lost server (errmsg.h).
constexpr unsigned kServerLost = 2013;
constexpr unsigned kDuplicateKey = 1062, kDeadlock = 1213;
// A Galera node that aborts a transaction for a conflicting write from another node while the
// session is still reading a table's triggers reports the half-read trigger, not the abort.
constexpr unsigned kTriggerBody = 1710, kUnknownTriggerBody = 1711;

inline bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    if (a.typeId() == b.typeId())
        return a == b;
    return a.toString() == b.toString();
}

inline void rollbackQuietly(Connection &c)
{
    if (!c.isOpen())
        return;
    try {
        c.execute("ROLLBACK");
    } catch (const DbError &) {
        // lost meanwhile: the server rolls back by itself
    }
}

// Reads on a Galera node wait until every write the cluster ordered before them is applied here.
struct CausalReads {
    Connection &c;
    bool on;
    explicit CausalReads(Connection &conn) : c(conn), on(conn.isCluster())
    {
        if (on)
            c.execute("SET SESSION wsrep_sync_wait = 1");
    }
    ~CausalReads()
    {
        if (on && c.isOpen()) {
            try {
                c.execute("SET SESSION wsrep_sync_wait = 0");
            } catch (const DbError &) {
            }
        }
    }
};

inline QString notSavedText()
{
    return QStringLiteral("การเชื่อมต่อกับเซิร์ฟเวอร์ฐานข้อมูลขาดหายระหว่างบันทึก ตรวจสอบกับฐานข้อมูลแล้ว: ยังไม่ได้บันทึก"
                          " ข้อมูลที่กรอกยังอยู่บนหน้าจอ กรุณาบันทึกอีกครั้ง");
}

inline QString unknownText()
{
    return QStringLiteral("การเชื่อมต่อกับเซิร์ฟเวอร์ฐานข้อมูลขาดหายระหว่างบันทึก และยังติดต่อฐานข้อมูลไม่ได้"
                          " จึงยังไม่ทราบว่าบันทึกสำเร็จหรือไม่ ข้อมูลที่กรอกยังอยู่บนหน้าจอ"
                          " เมื่อกดบันทึกอีกครั้ง โปรแกรมจะตรวจสอบก่อนว่าบันทึกไว้แล้วหรือยัง จึงไม่บันทึกซ้ำ");
}
} // namespace QueryParts

struct Query::Kept {
    QList<FieldInfo> fields;
    std::unique_ptr<ResultStore> rows;
    int current = -1;
    State state = Inactive;
    QVector<QVariant> buffer;
    QBitArray changed;
    bool touched = false;
    int rowBeforeInsert = -1;
    // The rows were too many to hold twice: they were let go when the new ones began, and only
    // their columns are left to go back to.
    bool rowsLetGo = false;
    std::vector<ResultStore::Kind> kinds;
};
