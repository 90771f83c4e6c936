// Saving the current row: the INSERT or UPDATE of only what changed, its read-back, one
// transaction, and what a conflict with another save looks like.
#include "QueryParts.h"

#include "Statement.h"

#include <QBitArray>

using namespace QueryParts;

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
        if (isLinkLost(e.code())) {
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
