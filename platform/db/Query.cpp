#include "Query.h"

#include "Connection.h"
#include "DbError.h"
#include "SqlParams.h"
#include "ResultStore.h"
#include "Statement.h"
#include "platform/models/Ordering.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <utility>
#include <numeric>

namespace {
QString baseColumn(const FieldInfo &f) { return f.baseName.isEmpty() ? f.name : f.baseName; }

QString quoteIdent(const QString &name)
{
    QString q = name;
    q.replace(u'`', QStringLiteral("``"));
    return u'`' + q + u'`';
}
} // namespace

namespace {
// Client error codes of a lost server (errmsg.h), and the server's conflict codes.
constexpr unsigned kServerGone = 2006, kServerLost = 2013, kConnError = 2002, kHostError = 2003;
constexpr unsigned kDuplicateKey = 1062, kDeadlock = 1213;
// A Galera node that aborts a transaction for a conflicting write from another node while the
// session is still reading a table's triggers reports the half-read trigger, not the abort.
constexpr unsigned kTriggerBody = 1710, kUnknownTriggerBody = 1711;
bool isLost(unsigned code) { return code == kServerGone || code == kServerLost || code == kConnError || code == kHostError; }

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    if (a.typeId() == b.typeId())
        return a == b;
    return a.toString() == b.toString();
}

void rollbackQuietly(Connection &c)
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

QString notSavedText()
{
    return QStringLiteral("การเชื่อมต่อกับเซิร์ฟเวอร์ฐานข้อมูลขาดหายระหว่างบันทึก ตรวจสอบกับฐานข้อมูลแล้ว: ยังไม่ได้บันทึก"
                          " ข้อมูลที่กรอกยังอยู่บนหน้าจอ กรุณาบันทึกอีกครั้ง");
}

QString unknownText()
{
    return QStringLiteral("การเชื่อมต่อกับเซิร์ฟเวอร์ฐานข้อมูลขาดหายระหว่างบันทึก และยังติดต่อฐานข้อมูลไม่ได้"
                          " จึงยังไม่ทราบว่าบันทึกสำเร็จหรือไม่ ข้อมูลที่กรอกยังอยู่บนหน้าจอ"
                          " เมื่อกดบันทึกอีกครั้ง โปรแกรมจะตรวจสอบก่อนว่าบันทึกไว้แล้วหรือยัง จึงไม่บันทึกซ้ำ");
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

Query::~Query()
{
    dropKept();
    ResultStore::release(std::exchange(m_rows, std::make_unique<ResultStore>()));
}

void Query::setSql(const QString &sql)
{
    close();
    m_sql = sql;
}

void Query::setParam(const QString &name, const QVariant &value) { m_params.insert(name, value); }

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
    auto rows = std::make_unique<ResultStore>();
    std::unique_ptr<Statement> stmt;
    try {
        stmt = run();
        stmt->fetchInto(*rows);
    } catch (const DbError &e) {
        // A read is safe to repeat: on a cluster it is read again from the next node.
        if (!isLost(e.code()) || !m_connection || Connection::parseServers(m_connection->server()).size() < 2)
            throw;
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
    emit currentRowChanged(m_current);
}

void Query::close()
{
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



void Query::post()
{
    if (!isEditing())
        return;
    if (m_pending)
        settlePending();
    if (!isEditing())
        return;
    if (m_beforePost)
        m_beforePost(*this);
    const QString table = updateTable();
    const QVector<QVariant> typed = m_buffer;
    // A failed save leaves the row as typed (an auto-increment key read back is dropped again).
    try {
        try {
            saveUnit(table);
        } catch (const SaveConflict &) {
            if (!m_retryable)
                throw;
            m_buffer = typed;
            saveUnit(table); // the other save changed none of these fields: write them once more
        }
    } catch (...) {
        m_buffer = typed;
        throw;
    }
    m_rows->setRow(m_current, m_buffer);
    m_buffer.clear();
    m_touched = false;
    setState(Browse);
    emit rowChanged(m_current);
}

// The write and its read-back in one transaction; a commit whose answer was lost is settled.
void Query::saveUnit(const QString &table)
{
    m_retryable = false;
    if (m_state == Edit && m_changed.count(true) == 0)
        return; // nothing typed: nothing to write
    Connection &c = requireConnection(m_connection);
    const QBitArray writable = writableColumns(table);
    c.execute("START TRANSACTION");
    SaveRecord record;
    try {
        if (m_state == Insert)
            postInsert(table, writable);
        else
            postUpdate(table, writable);
        record = saveRecord(table, writable);
        // A Galera node rolls back a transaction that lost to a write from another node; the
        // error can reach a command that has no answer (a statement's close), and a COMMIT then
        // commits nothing. Asked first, the loss shows.
        if (c.isCluster() && !c.inTransaction())
            throw DbError(QStringLiteral("Deadlock: the transaction was rolled back by the cluster"), kDeadlock);
    } catch (const DbError &e) {
        rollbackQuietly(c);
        const bool aborted = e.code() == kDeadlock
                             || (c.isCluster() && (e.code() == kTriggerBody || e.code() == kUnknownTriggerBody));
        if (aborted || (m_state == Insert && e.code() == kDuplicateKey))
            throwConflict(table, writable, e);
        throw; // lost before the commit: nothing was written (the old session is ended at reopening)
    }
    try {
        c.execute("COMMIT");
    } catch (const DbError &e) {
        if (isLost(e.code())) {
            switch (settle(record)) {
            case Settled::Written:
                return;
            case Settled::NotWritten:
                throw DbError(notSavedText(), e.code());
            case Settled::Unknown:
                m_pending = std::make_unique<SaveRecord>(record);
                throw DbError(unknownText(), e.code());
            }
        }
        rollbackQuietly(c);
        if (e.code() == kDeadlock)
            throwConflict(table, writable, e);
        throw;
    }
}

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

// Finds out whether a save whose commit went unanswered is in the table. The session it ran in
// is ended first (a quiet link leaves it alive at the server), so the answer cannot change later.
Query::Settled Query::settle(const SaveRecord &record)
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
            if (!isLost(e.code()) && e.code() < 2000)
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
}

void Query::throwConflict(const QString &table, const QBitArray &writable, const DbError &e)
{
    QList<int> columns;
    for (int i = 0; i < m_fields.size(); ++i)
        if (writable.testBit(i) && (m_fields.at(i).table == table || m_changed.testBit(i)))
            columns << i;
    const QList<int> keys = keyColumns(table);
    QVector<QVariant> keyValues;
    for (int k : keys)
        keyValues << (m_state == Insert ? m_buffer.at(k) : m_rows->value(m_current, k));
    QVector<QVariant> stored;
    QList<QPair<QString, QVariant>> shown;
    bool found = false;
    try {
        found = readStored(table, keys, keyValues, columns, stored);
    } catch (const DbError &) {
    }
    bool untouched = found && m_state == Edit;
    for (int j = 0; found && j < columns.size(); ++j) {
        const int i = columns.at(j);
        shown << qMakePair(m_fields.at(i).name, stored.at(j));
        if (m_changed.testBit(i) && !sameValue(stored.at(j), m_rows->value(m_current, i)))
            untouched = false;
    }
    m_retryable = untouched;
    QString text = QStringLiteral("มีผู้อื่นบันทึกรายการนี้ไว้ก่อนแล้ว การบันทึกของท่านจึงไม่ได้ถูกเก็บไว้เลยแม้แต่ส่วนเดียว"
                                  " ข้อมูลที่กรอกยังอยู่บนหน้าจอ");
    if (found) {
        QStringList values;
        for (const auto &p : std::as_const(shown))
            values << p.first + QStringLiteral(" = ") + (p.second.isNull() ? QStringLiteral("(ว่าง)") : p.second.toString());
        text += QStringLiteral("\nค่าที่บันทึกไว้ขณะนี้: ") + values.join(QStringLiteral(", "));
    }
    throw SaveConflict(text + QStringLiteral("\n\n") + e.text(), e.code(), shown);
}

void Query::postInsert(const QString &table, const QBitArray &writable)
{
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

void Query::postUpdate(const QString &table, const QBitArray &writable)
{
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
