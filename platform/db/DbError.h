#pragma once
// Every failure of the data layer: the server's or the client's text, and its error number
// (0 for our own checks).

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <stdexcept>

class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &text, unsigned code = 0)
        : std::runtime_error(text.toStdString()), m_text(text), m_code(code) {}
    QString text() const { return m_text; }
    unsigned code() const { return m_code; }

private:
    QString m_text;
    unsigned m_code;
};

// Whether a client error number means the link to the server is gone, so that the outcome of
// the statement in flight is unknown (errmsg.h): no connection (2002), no host (2003), server
// gone (2006), lost during a query (2013, 2055), and over TLS a link dropped mid-record (2026).
// The one list the whole data layer decides by.
inline bool isLinkLost(unsigned code)
{
    return code == 2002 || code == 2003 || code == 2006 || code == 2013 || code == 2026 || code == 2055;
}

// A save that lost to another one saved first (a duplicate key, a deadlock, or a Galera
// certification conflict): nothing of it was written. `stored` holds what the table holds now
// for the row, by field name; empty when the row is gone.
class SaveConflict : public DbError {
public:
    SaveConflict(const QString &text, unsigned code, QList<QPair<QString, QVariant>> stored)
        : DbError(text, code), m_stored(std::move(stored)) {}
    const QList<QPair<QString, QVariant>> &stored() const { return m_stored; }
    QVariant storedValue(const QString &field) const
    {
        for (const auto &p : m_stored)
            if (p.first.compare(field, Qt::CaseInsensitive) == 0)
                return p.second;
        return {};
    }

private:
    QList<QPair<QString, QVariant>> m_stored;
};
