// The data set: its statement, its rows, the current row, sorting, and a detail that follows its
// master.
#include "QueryParts.h"

#include "SqlParams.h"
#include "Statement.h"
#include "platform/db/Ordering.h"

#include <utility>

using namespace QueryParts;

Query::Query(Connection *connection, QObject *parent)
    : QObject(parent), m_connection(connection), m_rows(std::make_unique<ResultStore>())
{
}

int Query::recordCount() const { return m_rows->rowCount(); }

Query::~Query()
{
    // No signal is emitted here, unlike in close(). An empty store takes the place of the old one,
    // so m_rows is never null.
    dropKept();
    ResultStore::release(std::exchange(m_rows, std::make_unique<ResultStore>()));
}

void Query::setSql(const QString &sql)
{
    // Closing first ends a running read and forgets the statement saved for it, so neither can
    // bear on the new text.
    close();
    m_sql = sql;
}

void Query::setParam(const QString &name, const QVariant &value) { m_params.insert(name, value); }

// Sends the statement with its parameters bound by name.
std::unique_ptr<Statement> Query::run() const
{
    // The values follow the order of parsed.names; a name that was never set gives a null
    // QVariant.
    const ParsedSql parsed = parseSqlParams(m_sql);
    QVariantList values;
    for (const QString &n : parsed.names)
        values << m_params.value(n);
    auto stmt = std::make_unique<Statement>(requireConnection(m_connection), parsed.text);
    stmt->execute(values);
    return stmt;
}

void Query::open()
{
    if (m_state != Inactive)
        return;
    // The rows go into a local store first, so a failed read throws before any member of the query
    // has changed.
    auto rows = std::make_unique<ResultStore>();
    std::unique_ptr<Statement> stmt;
    try {
        stmt = run();
        stmt->fetchInto(*rows);
    } catch (const DbError &e) {
        // A read is safe to repeat: on a cluster it is read again from the next node.
        if (!isLinkLost(e.code()) || !m_connection || Connection::parseServers(m_connection->server()).size() < 2)
            throw;
        // The failed read may have left some rows behind, so the second one starts with an empty
        // store. If it fails too, its error goes to the caller.
        rows = std::make_unique<ResultStore>();
        stmt = run();
        stmt->fetchInto(*rows);
    }
    ++m_changing;
    emit aboutToReset();
    m_fields = stmt->fields();
    ResultStore::release(std::exchange(m_rows, std::move(rows)));
    m_current = m_rows->rowCount() == 0 ? -1 : 0;
    m_buffer.clear();
    m_changed.clear();
    m_touched = false;
    m_state = Browse;
    emit resetDone();
    --m_changing;
    if (m_afterOpen)
        m_afterOpen(*this);
    emit opened();
    emit stateChanged(m_state);
    // Sent even when the row number is the same as before: details listen to this signal through
    // masterMoved() and must read again for the new rows.
    emit currentRowChanged(m_current);
}

void Query::close()
{
    // These steps come before the state test, so that a running read, the record of an undecided
    // save and the rows kept aside are dropped even when the query is inactive.
    stopRead();
    m_sqlBeforeRead.reset();
    m_pending.reset();
    dropKept();
    if (m_state == Inactive)
        return;
    ++m_changing;
    emit aboutToReset();
    ResultStore::release(std::exchange(m_rows, std::make_unique<ResultStore>()));
    m_fields.clear();
    // An edit under way is discarded here, not posted; a caller that wants it saved must call
    // checkBrowseMode() first, as masterMoved() does.
    m_buffer.clear();
    m_changed.clear();
    m_touched = false;
    m_current = -1;
    m_state = Inactive;
    emit resetDone();
    --m_changing;
    emit closed();
    emit stateChanged(m_state);
    emit currentRowChanged(m_current);
}

void Query::reopen()
{
    close();
    open();
}

quint64 Query::execSql()
{
    // Unlike open(), this does not run the statement again after a lost link: a write that had
    // already taken effect would be made twice.
    const std::unique_ptr<Statement> stmt = run();
    QList<QVector<QVariant>> ignored;
    stmt->fetchAll(ignored);
    return stmt->affectedRows();
}

// When a join returns two columns of the same name, the first one is found.
int Query::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int Query::checkedIndex(const QString &field) const
{
    const int i = fieldIndex(field);
    if (i < 0)
        throw DbError(QStringLiteral("Field '%1' not found").arg(field));
    return i;
}

void Query::setCurrentRow(int row)
{
    // A view moves its current row while rows are being changed; the query sets its own after.
    if (m_changing)
        return;
    if (row == m_current || row < 0 || row >= recordCount())
        return;
    // A detail row being edited belongs to the current master row: settle it before leaving.
    for (const QPointer<Query> &d : std::as_const(m_details))
        if (d)
            d->checkBrowseMode();
    if (isEditing()) {
        // Noted before checkBrowseMode(), which changes the state and may remove the row. With an
        // untouched new row at 2 and a move to 5, the removal shifts the target to 4.
        const bool droppingNew = m_state == Insert && !m_touched;
        const int removed = m_current;
        checkBrowseMode();
        if (droppingNew && row > removed)
            --row;
        // Settling the edit may have changed both the current row and the number of rows, so the
        // target is tested again.
        if (row == m_current || row < 0 || row >= recordCount())
            return;
    }
    m_current = row;
    emit currentRowChanged(m_current);
}

QVector<int> Query::sortedRows(int column, Qt::SortOrder order, const QCollator &collator) const
{
    // An unknown column gives the rows in their present order, not an error.
    if (column < 0 || column >= fieldCount()) {
        QVector<int> rows(recordCount());
        std::iota(rows.begin(), rows.end(), 0);
        return rows;
    }
    // On the typed arrays unless the row being edited holds another value there.
    const bool editedHere = isEditing() && m_buffer.value(column) != m_rows->value(m_current, column);
    if (!editedHere && m_rows->isTyped(column))
        return m_rows->sortedRows(column, order, collator);
    return Ordering::sortByValue(recordCount(), order, collator, [&](int r) { return value(r, column); });
}

QVariant Query::value(const QString &field) const
{
    // The name is checked before the row, so a wrong field name throws even when the result is
    // empty.
    const int col = checkedIndex(field);
    if (m_current < 0)
        return {};
    return value(m_current, col);
}

QVariant Query::value(int row, int column) const
{
    if (row == m_current && isEditing())
        return m_buffer.value(column);
    return m_rows->value(row, column);
}

void Query::setMaster(Query *master, const QMap<QString, QString> &paramFromMasterField)
{
    // A master is tied to its detail in two ways: the signal makes the detail read again, and
    // m_details lets setCurrentRow() settle the detail's edit before moving. Both must be undone
    // together.
    if (m_master) {
        disconnect(m_master, nullptr, this, nullptr);
        m_master->m_details.removeAll(this);
    }
    m_master = master;
    m_masterParams = paramFromMasterField;
    if (master) {
        // Removes entries whose detail has been destroyed, as their QPointer has become null.
        master->m_details.removeAll(nullptr);
        master->m_details.append(this);
        connect(master, &Query::currentRowChanged, this, &Query::masterMoved);
    }
}

void Query::masterMoved()
{
    if (!m_master)
        return;
    // A master that opens or closes arrives here without setCurrentRow() having settled this
    // query's edit, and the close() below would discard it.
    checkBrowseMode();
    // An open master without rows sets the parameters to null and the detail is still read; a
    // condition such as col = :id then matches nothing, so the detail is open but empty.
    const bool hasRow = m_master->isActive() && m_master->currentRow() >= 0;
    for (auto it = m_masterParams.begin(); it != m_masterParams.end(); ++it)
        setParam(it.key(), hasRow ? m_master->value(it.value()) : QVariant());
    if (!m_master->isActive()) {
        // Closing an open detail emits its own currentRowChanged, so details that hang on this one
        // close in turn.
        close();
        return;
    }
    // The master's own new, unsaved row has no key yet: nothing can belong to it.
    reopen();
}
