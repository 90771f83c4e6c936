#pragma once
// Names the signed-in member and what is being saved for the history line that the database
// writes with the next change of a handling record on this connection, for the life of the
// object (one save). A connection opened again meanwhile (a lost server) is named again.

#include <QMetaObject>
#include <QPointer>
#include <QString>

class Connection;

class HistoryStamp {
public:
    HistoryStamp(Connection *connection, const QString &memberCid, const QString &action);
    ~HistoryStamp();
    HistoryStamp(const HistoryStamp &) = delete;
    HistoryStamp &operator=(const HistoryStamp &) = delete;

private:
    void apply();

    QPointer<Connection> m_connection;
    QString m_member;
    QString m_action;
    QMetaObject::Connection m_reopened;
};
