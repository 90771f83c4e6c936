// The edit states: typing puts the current row into editing, a new row is appended, a cancel puts
// back what was there.
#include "QueryParts.h"

using namespace QueryParts;

// Holds the row being typed in m_buffer, apart from m_rows, so the stored row stays as it was
// until post() copies the buffer over it. m_changed marks the columns a save may write, while
// m_touched is set by setValue() to show that something was entered. checkBrowseMode() decides on
// m_touched: it posts a touched row and cancels an untouched one.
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
    // Must come before the row count is taken: cancelling an untouched new row removes it, and a
    // post() that throws stops here with nothing appended.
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
                // Marked as changed so the INSERT includes it, but m_touched stays false: a detail
                // row holding only its master's values is cancelled, not saved.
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
        // With 5 rows and row 2 current, the new row is 5 and cancelling gives min(2, 4) = 2; a
        // list that was empty gives -1.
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
