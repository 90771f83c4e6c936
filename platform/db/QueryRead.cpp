// Query's reads off the window's thread: a ReadTask feeds the stream, and the rows shown before
// are kept until the read ends, so that a cancel or a failure brings them back (a list too large
// to hold twice excepted: see openAsync in Query.h).
#include "QueryParts.h"

#include "ReadTask.h"

using namespace QueryParts;

// Runs a statement in a ReadTask and turns its signals into changes to the rows shown. openAsync()
// stops an earlier read and starts the task; its columns lead to beginStream(), which sets the old
// rows aside in m_kept, and its chunks go to appendStream(). A finished read drops m_kept in
// endStream(); a failed, cancelled or stopped one goes back to it through abandonStream(),
// provided the columns had arrived. m_readBegun records that, so a read that ends earlier leaves
// the rows alone.
void Query::openAsync(const QString &sql)
{
    stopRead(); // a read it stops keeps the statement it replaced
    if (sql != m_sql) {
        // Only the first replaced statement is kept: with A shown and B still being read, asking
        // for C keeps A, so a failure of C returns to A.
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
    m_rowsLetGo = 0;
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
        m_rowsLetGo = 0;
        // Ends the read before endStream() emits opened(), so its handlers already find
        // isReading() false.
        endRead();
        endStream();
        emit readFinished();
    });
    connect(task, &ReadTask::failed, this, [this](const QString &message) {
        // Copied first because endRead() clears the flag.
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
    // Deferred, since endRead() also runs in handlers of the task's own signals.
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
    // Without this, signals from the task being destroyed could still run the handlers above and
    // report a cancel for a read that was replaced.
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

void Query::beginStream(const QList<FieldInfo> &fields, const std::vector<ResultStore::Kind> &kinds)
{
    ++m_changing;
    emit aboutToReset();
    // While a kept set exists it is not overwritten, so going back leads to the rows from before
    // the read, not to partly read ones.
    if (!m_kept) {
        m_kept = std::make_unique<Kept>();
        m_kept->fields = m_fields;
        // The rows leave the screen now; those of a long list are freed rather than held beside
        // the new ones (an unsaved edit is never dropped).
        m_kept->rowsLetGo = m_state == Browse && m_rows && m_rows->memoryBytes() > m_keptRowsLimit;
        if (m_kept->rowsLetGo) {
            m_kept->kinds = m_rows->kinds();
            // The count stays set after a failed or cancelled read; a finished one or the next
            // openAsync() clears it.
            m_rowsLetGo = m_rows->rowCount();
            ResultStore::release(std::move(m_rows));
        }
        m_kept->rows = std::move(m_rows);
        m_kept->current = m_current;
        m_kept->state = m_state;
        m_kept->buffer = m_buffer;
        m_kept->changed = m_changed;
        m_kept->touched = m_touched;
        m_kept->rowBeforeInsert = m_rowBeforeInsert;
    }
    const State before = m_state;
    const int rowBefore = m_current;
    m_fields = fields;
    ResultStore::release(std::exchange(m_rows, std::make_unique<ResultStore>()));
    m_rows->reset(kinds);
    m_current = -1;
    m_buffer.clear();
    m_changed.clear();
    m_touched = false;
    m_state = Browse;
    emit resetDone();
    --m_changing;
    if (before != m_state)
        emit stateChanged(m_state);
    if (rowBefore != m_current)
        emit currentRowChanged(m_current);
}

void Query::appendStream(const ResultStore &chunk)
{
    if (chunk.rowCount() == 0)
        return;
    // With 200 rows held, a chunk of 50 becomes rows 200 to 249. An empty chunk would make last
    // smaller than first, hence the return above.
    const int first = recordCount(), last = first + chunk.rowCount() - 1;
    ++m_changing;
    emit aboutToInsertRows(first, last);
    m_rows->appendRows(chunk);
    emit rowsInserted(first, last);
    --m_changing;
}

void Query::endStream()
{
    dropKept();
    m_current = recordCount() == 0 ? -1 : 0;
    // Runs with the first row already current, or -1 when there are none, and before the signals
    // below.
    if (m_afterOpen)
        m_afterOpen(*this);
    emit opened();
    emit stateChanged(m_state);
    emit currentRowChanged(m_current);
}

void Query::abandonStream()
{
    if (!m_kept)
        return;
    ++m_changing;
    emit aboutToReset();
    std::unique_ptr<Kept> k = std::move(m_kept);
    m_fields = k->fields;
    // The old rows are gone, so an empty store with their column kinds stands in to match the
    // restored m_fields, and no row is current.
    if (k->rowsLetGo) {
        k->rows = std::make_unique<ResultStore>();
        k->rows->reset(k->kinds);
        k->current = -1;
    }
    ResultStore::release(std::exchange(m_rows, std::move(k->rows)));
    m_current = k->current;
    m_state = k->state;
    m_buffer = k->buffer;
    m_changed = k->changed;
    m_touched = k->touched;
    m_rowBeforeInsert = k->rowBeforeInsert;
    emit resetDone();
    --m_changing;
    emit stateChanged(m_state);
    emit currentRowChanged(m_current);
}

void Query::dropKept()
{
    if (m_kept)
        ResultStore::release(std::move(m_kept->rows));
    m_kept.reset();
}
