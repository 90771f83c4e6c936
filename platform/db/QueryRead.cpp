// Query's reads off the window's thread: a ReadTask feeds the stream.
#include "Query.h"

#include "DbError.h"
#include "ReadTask.h"

void Query::openAsync(const QString &sql)
{
    stopRead(); // a read it stops keeps the statement it replaced
    if (sql != m_sql) {
        if (!m_sqlBeforeRead)
            m_sqlBeforeRead = m_sql;
        m_sql = sql;
    }
    openAsync();
}

void Query::openAsync()
{
    stopRead();
    if (!m_connection)
        throw DbError(QStringLiteral("The query has no connection."));
    auto *task = new ReadTask(m_connection->settings(), m_sql, m_params, this);
    m_read = task;
    m_readBegun = false;
    connect(task, &ReadTask::columns, this, [this](const QList<FieldInfo> &fields, const std::vector<ResultStore::Kind> &kinds) {
        beginStream(fields, kinds);
        m_readBegun = true;
    });
    connect(task, &ReadTask::rows, this, [this](const std::shared_ptr<const ResultStore> &chunk) {
        appendStream(*chunk);
        emit readProgress(recordCount());
    });
    connect(task, &ReadTask::finished, this, [this] {
        m_sqlBeforeRead.reset();
        endRead();
        endStream();
        emit readFinished();
    });
    connect(task, &ReadTask::failed, this, [this](const QString &message) {
        const bool begun = m_readBegun;
        endRead();
        if (begun)
            abandonStream();
        restoreSql();
        emit readFailed(message);
    });
    connect(task, &ReadTask::cancelled, this, [this] {
        const bool begun = m_readBegun;
        endRead();
        if (begun)
            abandonStream();
        restoreSql();
        emit readCancelled();
    });
    task->start();
}

void Query::cancelRead()
{
    if (m_read)
        m_read->cancel();
}

bool Query::isReading() const { return m_read && m_read->isRunning(); }

void Query::endRead()
{
    if (m_read)
        m_read->deleteLater();
    m_read = nullptr;
    m_readBegun = false;
}

void Query::stopRead()
{
    if (!m_read)
        return;
    const bool begun = m_readBegun;
    ReadTask *task = m_read;
    endRead();
    task->disconnect(this);
    delete task; // cancels it on the server, silently
    if (begun)
        abandonStream();
}

void Query::restoreSql()
{
    if (m_sqlBeforeRead)
        m_sql = *std::exchange(m_sqlBeforeRead, std::nullopt);
}
