#pragma once
// A table held locked (LOCK TABLES ... WRITE) by the server's full account, as the desk account may
// not lock tables: a window's read of it waits, so what the window does meanwhile can be looked at.

#include "platform/db/Connection.h"
#include "tests/support/TestDb.h"

#include <QString>
#include <mysql.h>

class TableLock {
public:
    TableLock(const QString &database, const QString &table)
    {
        TestDb::Params admin = TestDb::server();
        admin.database = database;
        TestDb::configure(m_link, admin);
        m_link.open();
        m_locked = mysql_query(m_link.handle(), qPrintable(QStringLiteral("LOCK TABLES %1 WRITE").arg(table))) == 0;
    }
    ~TableLock() { release(); }
    TableLock(const TableLock &) = delete;
    TableLock &operator=(const TableLock &) = delete;

    bool isLocked() const { return m_locked; }
    // Unlocks; false when the server refused.
    bool release()
    {
        if (m_locked)
            m_locked = mysql_query(m_link.handle(), "UNLOCK TABLES") != 0;
        return !m_locked;
    }

private:
    Connection m_link;
    bool m_locked = false;
};
