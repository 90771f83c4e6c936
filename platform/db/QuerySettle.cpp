// A save whose answer was lost: whether it is in the table, found out before anything is said or
// saved again.
#include "QueryParts.h"

#include "Statement.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <exception>
#include <thread>

using namespace QueryParts;

Query::SaveRecord Query::saveRecord(const QString &table, const QBitArray &writable) const
{
    SaveRecord r;
    r.table = table;
    r.insert = m_state == Insert;
    r.keys = keyColumns(table);
    for (int k : std::as_const(r.keys))
        r.keyValues << (r.insert ? m_buffer.at(k) : m_rows->value(m_current, k));
    for (int i = 0; i < m_fields.size(); ++i) {
        if (writable.testBit(i) && m_changed.testBit(i)) {
            r.columns << i;
            r.values << m_buffer.at(i);
        }
    }
    return r;
}

bool Query::readStored(const QString &table, const QList<int> &keys, const QVector<QVariant> &keyValues,
                       const QList<int> &columns, QVector<QVariant> &out)
{
    if (keys.isEmpty() || columns.isEmpty())
        return false;
    QStringList cols, where;
    for (int i : columns)
        cols << quoteIdent(baseColumn(m_fields.at(i)));
    for (int k : keys)
        where << quoteIdent(baseColumn(m_fields.at(k))) + QStringLiteral(" = ?");
    Connection &c = requireConnection(m_connection);
    CausalReads causal(c);
    Statement stmt(c, QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                          .arg(cols.join(u','), quoteIdent(table), where.join(QStringLiteral(" AND "))));
    stmt.execute(QVariantList(keyValues.begin(), keyValues.end()));
    QList<QVector<QVariant>> rows;
    stmt.fetchAll(rows);
    if (rows.size() != 1)
        return false;
    out = rows.first();
    return true;
}

// Settling can take half a minute (a server to reach again, the old session to end), so it runs
// on a thread of its own while this one keeps the window drawn: typing and clicks wait, paint
// and timers do not. The connection is the worker's meanwhile; its signals wait for this thread.
Query::Settled Query::settle(const SaveRecord &record)
{
    Connection &c = requireConnection(m_connection);
    QThread *here = QThread::currentThread();
    if (!here->eventDispatcher())
        return settleHere(record); // no event loop to keep answering: nothing to gain
    emit settling(true);
    Settled result = Settled::Unknown;
    std::exception_ptr failure;
    QEventLoop loop;
    c.holdSignals();
    std::thread worker([&] {
        try {
            result = settleHere(record);
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    c.releaseSignals();
    emit settling(false);
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

// Finds out whether a save whose commit went unanswered is in the table. The session it ran in
// is ended first (a quiet link leaves it alive at the server), so the answer cannot change later.
Query::Settled Query::settleHere(const SaveRecord &record)
{
    Connection &c = requireConnection(m_connection);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        try {
            c.handle(); // opens again (on the next node that is up and synced) and ends the old session
            if (c.endLostSession()) {
                if (record.keyValues.contains(QVariant()))
                    return Settled::NotWritten; // no key came back: the insert itself was not answered
                QVector<QVariant> stored;
                if (!readStored(record.table, record.keys, record.keyValues, record.columns, stored))
                    return Settled::NotWritten;
                bool same = true;
                for (int j = 0; j < record.columns.size(); ++j)
                    same = same && sameValue(stored.at(j), record.values.at(j));
                if (same)
                    return Settled::Written;
                if (record.insert) {
                    // Another save took this key: the row is someone else's.
                    QList<QPair<QString, QVariant>> shown;
                    for (int j = 0; j < record.columns.size(); ++j)
                        shown << qMakePair(m_fields.at(record.columns.at(j)).name, stored.at(j));
                    throw SaveConflict(QStringLiteral("มีผู้อื่นบันทึกรายการนี้ไว้ก่อนแล้ว"), kDuplicateKey, shown);
                }
                return Settled::NotWritten;
            }
        } catch (const SaveConflict &) {
            throw;
        } catch (const DbError &e) {
            if (!isLinkLost(e.code()) && e.code() < 2000)
                throw;
        }
        if (waited.elapsed() > 30000)
            return Settled::Unknown;
        QThread::msleep(500);
    }
}

void Query::settlePending()
{
    const SaveRecord record = *m_pending;
    const Settled s = settle(record);
    if (s == Settled::Unknown)
        throw DbError(unknownText(), kServerLost);
    m_pending.reset();
    if (s != Settled::Written)
        return;
    // The earlier save is in the table: what was typed since is written over it as an update.
    QVector<QVariant> stored = m_buffer;
    for (int j = 0; j < record.columns.size(); ++j)
        stored[record.columns.at(j)] = record.values.at(j);
    for (int j = 0; j < record.keys.size(); ++j) {
        stored[record.keys.at(j)] = record.keyValues.at(j);
        m_buffer[record.keys.at(j)] = record.keyValues.at(j);
    }
    m_rows->setRow(m_current, stored);
    m_changed.fill(false, fieldCount());
    for (int i = 0; i < fieldCount(); ++i)
        if (!sameValue(m_buffer.at(i), stored.at(i)))
            m_changed.setBit(i);
    setState(Edit);
    emit rowChanged(m_current);
}
