// Interim stream for Query until the model side's own lands (it replaces this file): enough
// for reads off the window's thread to be used and tested.
#include "Query.h"

#include "ResultStore.h"

#include <map>

namespace {
struct Kept {
    std::unique_ptr<ResultStore> rows;
    QList<FieldInfo> fields;
    int current = -1;
    Query::State state = Query::Inactive;
};
std::map<const Query *, Kept> g_kept; // the window's thread only
} // namespace

void Query::beginStream(const QList<FieldInfo> &fields, const std::vector<ResultStore::Kind> &kinds)
{
    Kept &k = g_kept[this];
    k.rows = std::move(m_rows);
    k.fields = m_fields;
    k.current = m_current;
    k.state = m_state;
    m_rows = std::make_unique<ResultStore>();
    m_rows->reset(kinds);
    m_fields = fields;
    m_current = -1;
}

void Query::appendStream(const ResultStore &chunk)
{
    for (int r = 0; r < chunk.rowCount(); ++r) {
        m_rows->appendNullRow();
        m_rows->setRow(m_rows->rowCount() - 1, chunk.row(r));
    }
}

void Query::endStream()
{
    g_kept.erase(this);
    m_current = m_rows->rowCount() == 0 ? -1 : 0;
    m_state = Browse;
    if (m_afterOpen)
        m_afterOpen(*this);
    emit opened();
    emit stateChanged(m_state);
    emit currentRowChanged(m_current);
}

void Query::abandonStream()
{
    Kept &k = g_kept[this];
    m_rows = k.rows ? std::move(k.rows) : std::make_unique<ResultStore>();
    m_fields = k.fields;
    m_current = k.current;
    m_state = k.state;
    g_kept.erase(this);
}
