#include "HistoryStamp.h"

#include "HistoryStatements.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

HistoryStamp::HistoryStamp(Connection *connection, const QString &memberCid, const QString &action)
    : m_connection(connection), m_member(memberCid), m_action(action)
{
    apply();
    m_reopened = QObject::connect(connection, &Connection::opened, connection, [this] { apply(); });
}

HistoryStamp::~HistoryStamp()
{
    QObject::disconnect(m_reopened);
    if (!m_connection || !m_connection->isOpen())
        return; // a closed connection forgets the names by itself
    try {
        Query clear(m_connection);
        clear.setSql(HistoryStatements::clearStamp());
        clear.execSql();
    } catch (const std::exception &) {
        // The save's own outcome is what the user is told; a connection gone meanwhile forgets them.
    }
}

void HistoryStamp::apply()
{
    Query stamp(m_connection);
    stamp.setSql(HistoryStatements::setStamp());
    stamp.setParam(QStringLiteral("member"), m_member.isEmpty() ? QVariant() : QVariant(m_member));
    stamp.setParam(QStringLiteral("action"), m_action);
    stamp.execSql();
}
