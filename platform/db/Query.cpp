#include "Query.h"

#include "Connection.h"
#include "DbError.h"
#include "SqlParams.h"
#include "ResultStore.h"
#include "Statement.h"
#include "platform/models/Ordering.h"

#include <algorithm>
#include <numeric>

namespace {
QString quoteIdent(const QString &name)
{
    QString q = name;
    q.replace(u'`', QStringLiteral("``"));
    return u'`' + q + u'`';
}
} // namespace

struct Query::Kept {
    QList<FieldInfo> fields;
    std::unique_ptr<ResultStore> rows;
    int current = -1;
    State state = Inactive;
    QVector<QVariant> buffer;
    QBitArray changed;
    bool touched = false;
    int rowBeforeInsert = -1;
};

Query::Query(Connection *connection, QObject *parent)
    : QObject(parent), m_connection(connection), m_rows(std::make_unique<ResultStore>())
{
}

int Query::recordCount() const { return m_rows->rowCount(); }

Query::~Query() = default;

void Query::setSql(const QString &sql)
{
    close();
    m_sql = sql;
}

void Query::setParam(const QString &name, const QVariant &value) { m_params.insert(name, value); }

QStringList Query::paramNames() const
{
    QStringList names;
    for (const QString &n : parseSqlParams(m_sql).names)
        if (!names.contains(n))
            names << n;
    return names;
}

static Connection &requireConnection(Connection *c)
{
    if (!c)
        throw DbError(QStringLiteral("The query has no connection."));
    return *c;
}

// Sends the statement with its parameters bound by name.
std::unique_ptr<Statement> Query::run() const
{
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
    const std::unique_ptr<Statement> stmt = run();
    auto rows = std::make_unique<ResultStore>();
    stmt->fetchInto(*rows);
    ++m_changing;
    emit aboutToReset();
    m_fields = stmt->fields();
    m_rows = std::move(rows);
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
    emit currentRowChanged(m_current);
}

void Query::close()
{
    stopRead();
    dropKept();
    if (m_state == Inactive)
        return;
    ++m_changing;
    emit aboutToReset();
    m_rows->clear();
    m_fields.clear();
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

void Query::beginStream(const QList<FieldInfo> &fields, const std::vector<ResultStore::Kind> &kinds)
{
    ++m_changing;
    emit aboutToReset();
    if (!m_kept) {
        m_kept = std::make_unique<Kept>();
        m_kept->fields = m_fields;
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
    m_rows = std::make_unique<ResultStore>();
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
    m_rows = std::move(k->rows);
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

void Query::dropKept() { m_kept.reset(); }

void Query::reopen()
{
    close();
    open();
}

quint64 Query::execSql()
{
    const std::unique_ptr<Statement> stmt = run();
    QList<QVector<QVariant>> ignored;
    stmt->fetchAll(ignored);
    return stmt->affectedRows();
}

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

QStringList Query::fieldNames() const
{
    QStringList names;
    for (const FieldInfo &f : m_fields)
        names << f.name;
    return names;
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
        const bool droppingNew = m_state == Insert && !m_touched;
        const int removed = m_current;
        checkBrowseMode();
        if (droppingNew && row > removed)
            --row;
        if (row == m_current || row < 0 || row >= recordCount())
            return;
    }
    m_current = row;
    emit currentRowChanged(m_current);
}

int Query::locate(const QString &field, const QVariant &value) const
{
    const int col = fieldIndex(field);
    if (col < 0)
        return -1;
    for (int r = 0; r < recordCount(); ++r)
        if (m_rows->value(r, col) == value)
            return r;
    return -1;
}

QVector<int> Query::sortedRows(int column, Qt::SortOrder order, const QCollator &collator) const
{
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

void Query::setValue(const QString &field, const QVariant &value)
{
    const int col = checkedIndex(field);
    if (!isEditing())
        edit();
    m_buffer[col] = value;
    m_changed.setBit(col);
    m_touched = true;
    emit rowChanged(m_current);
}

void Query::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged(s);
}

void Query::edit()
{
    if (m_state == Inactive)
        throw DbError(QStringLiteral("The query is not open."));
    if (isEditing())
        return;
    if (m_current < 0)
        throw DbError(QStringLiteral("There is no current row to edit."));
    m_buffer = m_rows->row(m_current);
    m_changed.fill(false, fieldCount());
    m_touched = false;
    setState(Edit);
}

void Query::append()
{
    if (m_state == Inactive)
        throw DbError(QStringLiteral("The query is not open."));
    checkBrowseMode();
    m_rowBeforeInsert = m_current;
    const int row = recordCount();
    ++m_changing;
    emit aboutToInsertRows(row, row);
    m_rows->appendNullRow();
    m_buffer = QVector<QVariant>(fieldCount());
    m_changed.fill(false, fieldCount());
    m_touched = false;
    // A detail row belongs to the master row it was added under.
    if (m_master) {
        for (auto it = m_masterParams.begin(); it != m_masterParams.end(); ++it) {
            const int col = fieldIndex(it.key());
            if (col >= 0) {
                m_buffer[col] = m_master->isActive() ? m_master->value(it.value()) : QVariant();
                m_changed.setBit(col);
            }
        }
    }
    m_current = row;
    m_state = Insert;
    emit rowsInserted(row, row);
    --m_changing;
    emit stateChanged(m_state);
    emit currentRowChanged(m_current);
}

void Query::cancel()
{
    if (m_state == Insert) {
        const int removed = m_current;
        ++m_changing;
        emit aboutToRemoveRows(removed, removed);
        m_rows->removeLastRow(); // a new row is always the last
        m_buffer.clear();
        m_touched = false;
        m_state = Browse;
        m_current = qMin(m_rowBeforeInsert, recordCount() - 1);
        emit rowsRemoved(removed, removed);
        --m_changing;
        emit stateChanged(m_state);
        emit currentRowChanged(m_current);
    } else if (m_state == Edit) {
        m_buffer.clear();
        m_touched = false;
        setState(Browse);
        emit rowChanged(m_current);
    }
}

void Query::checkBrowseMode()
{
    if (!isEditing())
        return;
    if (m_touched)
        post();
    else
        cancel();
}

QString Query::updateTable() const
{
    if (!m_updateTable.isEmpty())
        return m_updateTable;
    for (const FieldInfo &f : m_fields)
        if (!f.table.isEmpty())
            return f.table;
    throw DbError(QStringLiteral("The row cannot be saved: its columns belong to no table."));
}

QList<int> Query::keyColumns(const QString &table) const
{
    QList<int> keys;
    if (!m_keyFields.isEmpty()) {
        for (const QString &k : m_keyFields)
            keys << checkedIndex(k);
        return keys;
    }
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).primaryKey && m_fields.at(i).table == table)
            keys << i;
    return keys;
}

// The columns that post() may write to `table`: those the result says come from it and, when the
// update table was set explicitly, those of a view (a view's columns name the view as their table).
QBitArray Query::writableColumns(const QString &table) const
{
    QBitArray bits(fieldCount());
    QStringList views;
    if (!m_updateTable.isEmpty()) {
        Statement stmt(requireConnection(m_connection),
                       QStringLiteral("SELECT table_name FROM information_schema.views WHERE table_schema = database()"));
        stmt.execute({});
        QList<QVector<QVariant>> rows;
        stmt.fetchAll(rows);
        for (const QVector<QVariant> &r : std::as_const(rows))
            views << r.value(0).toString();
    }
    for (int i = 0; i < m_fields.size(); ++i) {
        const QString &t = m_fields.at(i).table;
        bits.setBit(i, t == table || (!t.isEmpty() && views.contains(t, Qt::CaseInsensitive)));
    }
    return bits;
}

static QString baseColumn(const FieldInfo &f) { return f.baseName.isEmpty() ? f.name : f.baseName; }

void Query::post()
{
    if (!isEditing())
        return;
    if (m_beforePost)
        m_beforePost(*this);
    const QString table = updateTable();
    if (m_state == Insert)
        postInsert(table);
    else
        postUpdate(table);
    m_rows->setRow(m_current, m_buffer);
    m_buffer.clear();
    m_touched = false;
    setState(Browse);
    emit rowChanged(m_current);
}

void Query::postInsert(const QString &table)
{
    const QBitArray writable = writableColumns(table);
    QStringList cols, marks;
    QVariantList values;
    for (int i = 0; i < m_fields.size(); ++i) {
        const FieldInfo &f = m_fields.at(i);
        if (!m_changed.testBit(i) || !writable.testBit(i))
            continue;
        cols << quoteIdent(baseColumn(f));
        marks << QStringLiteral("?");
        values << m_buffer.at(i);
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(quoteIdent(table), cols.join(u','), marks.join(u','));
    Statement stmt(requireConnection(m_connection), sql);
    stmt.execute(values);
    const quint64 id = stmt.insertId();
    for (int i = 0; i < m_fields.size(); ++i) {
        const FieldInfo &f = m_fields.at(i);
        if (f.autoIncrement && writable.testBit(i) && m_buffer.at(i).isNull() && id != 0)
            m_buffer[i] = f.type == QMetaType::LongLong ? QVariant(qint64(id)) : QVariant(int(id));
    }
    refreshFromTable(table, writable);
}

// Reads back the columns of a freshly inserted row, so that defaults set by the database show.
void Query::refreshFromTable(const QString &table, const QBitArray &writable)
{
    const QList<int> keys = keyColumns(table);
    if (keys.isEmpty())
        return;
    QStringList where;
    QVariantList values;
    for (int k : keys) {
        if (m_buffer.at(k).isNull())
            return;
        where << quoteIdent(baseColumn(m_fields.at(k))) + QStringLiteral(" = ?");
        values << m_buffer.at(k);
    }
    // Each column is read from where the list reads it (a view's computed columns included).
    QStringList sources;
    for (int i = 0; i < m_fields.size(); ++i)
        if (writable.testBit(i) && !sources.contains(m_fields.at(i).table))
            sources << m_fields.at(i).table;
    for (const QString &source : std::as_const(sources)) {
        QStringList cols;
        QList<int> colIndex;
        for (int i = 0; i < m_fields.size(); ++i) {
            if (writable.testBit(i) && m_fields.at(i).table == source) {
                cols << quoteIdent(baseColumn(m_fields.at(i)));
                colIndex << i;
            }
        }
        Statement stmt(requireConnection(m_connection),
                       QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                           .arg(cols.join(u','), quoteIdent(source), where.join(QStringLiteral(" AND "))));
        stmt.execute(values);
        QList<QVector<QVariant>> rows;
        stmt.fetchAll(rows);
        if (rows.size() != 1)
            continue;
        for (int j = 0; j < colIndex.size(); ++j)
            m_buffer[colIndex.at(j)] = rows.first().at(j);
    }
}

void Query::postUpdate(const QString &table)
{
    if (m_changed.count(true) == 0)
        return; // nothing typed: nothing to write
    const QBitArray writable = writableColumns(table);
    QStringList sets, where, notWritten;
    QVariantList values;
    for (int i = 0; i < m_fields.size(); ++i) {
        const FieldInfo &f = m_fields.at(i);
        if (!m_changed.testBit(i))
            continue;
        if (!writable.testBit(i)) {
            notWritten << f.name;
            continue;
        }
        sets << quoteIdent(baseColumn(f)) + QStringLiteral(" = ?");
        values << m_buffer.at(i);
    }
    // Reporting success here would lose what the user typed.
    if (sets.isEmpty())
        throw DbError(QStringLiteral("The row was not saved: the changed fields (%1) do not belong to table %2.")
                          .arg(notWritten.join(QStringLiteral(", ")), table));
    const QList<int> keys = keyColumns(table);
    if (keys.isEmpty())
        throw DbError(QStringLiteral("The row cannot be saved: table %1 has no key in this list.").arg(table));
    for (int k : keys) {
        where << quoteIdent(baseColumn(m_fields.at(k))) + QStringLiteral(" = ?");
        values << m_rows->value(m_current, k);
    }
    Statement stmt(requireConnection(m_connection),
                   QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                       .arg(quoteIdent(table), sets.join(u','), where.join(QStringLiteral(" AND "))));
    stmt.execute(values);
    if (stmt.affectedRows() == 0)
        throw DbError(QStringLiteral("The row was not saved: it no longer exists in the database "
                                     "(another user may have changed or removed it)."));
}

void Query::setMaster(Query *master, const QMap<QString, QString> &paramFromMasterField)
{
    if (m_master) {
        disconnect(m_master, nullptr, this, nullptr);
        m_master->m_details.removeAll(this);
    }
    m_master = master;
    m_masterParams = paramFromMasterField;
    if (master) {
        master->m_details.removeAll(nullptr);
        master->m_details.append(this);
        connect(master, &Query::currentRowChanged, this, &Query::masterMoved);
    }
}

void Query::masterMoved()
{
    if (!m_master)
        return;
    checkBrowseMode();
    const bool hasRow = m_master->isActive() && m_master->currentRow() >= 0;
    for (auto it = m_masterParams.begin(); it != m_masterParams.end(); ++it)
        setParam(it.key(), hasRow ? m_master->value(it.value()) : QVariant());
    if (!m_master->isActive()) {
        close();
        return;
    }
    // The master's own new, unsaved row has no key yet: nothing can belong to it.
    reopen();
}
