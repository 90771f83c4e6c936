/*
 * Holds a query result in memory column by column, in segments of rows that several stores can
 * share, and builds QVariants from the cells when they are read. Cells are appended one by one to
 * the last segment and endRow() makes them a row; appendRows() takes over another store's segments
 * without copying them, and a shared segment is copied before a cell in it changes. A value the
 * typed arrays cannot hold exactly lives in m_given under a key of row and column, where value()
 * and isNull() look first. Large stores are destroyed on a worker thread, which also gives back
 * idle row memory.
 */
#include "ResultStore.h"

#include "Ordering.h"
#include "Tis620.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>

namespace {
// Rows of a segment written here (a streamed read's chunks hold no more than this either): large
// enough that a long result has few segments, small enough that growing one copies little.
constexpr int kSegmentRows = 4096;
constexpr std::size_t kDedupMaxSize = 64; // longer texts rarely repeat
constexpr std::size_t kDedupSample = 1024; // rows seen before judging a column
// Stands in textId for a null. An empty text has an id of its own, so the two stay apart.
constexpr quint32 kNoText = 0xFFFFFFFFu;
constexpr qint64 kDay = 86400;
constexpr int kIdleSeconds = 60;

// The one worker that frees large stores. It ends with the application (stopReleasing()) or,
// failing that, when the process's statics are destroyed.
class Reclaimer {
public:
    ~Reclaimer() { stop(); }

    void add(std::unique_ptr<ResultStore> store)
    {
        {
            std::lock_guard g(m_mutex);
            // Tested under the same lock that sets it, so no thread can be started once stop() has
            // gone on to join.
            if (m_stopped)
                return; // freed here, at once
            m_waiting.push_back(std::move(store));
            // The thread starts with the first large store, so a program that never releases one
            // has no extra thread.
            if (!m_thread.joinable())
                m_thread = std::thread([this] { run(); });
        }
        m_cv.notify_one();
    }

    // May be called twice, by stopReleasing() and then by the destructor: the second call finds
    // nothing to join. Stores already waiting are still freed before the thread ends.
    void stop()
    {
        {
            std::lock_guard g(m_mutex);
            m_stopped = true;
        }
        m_cv.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            // The room of freed rows waits in RowMemory for the next read; when none comes for a
            // minute, it is given back.
            if (!m_cv.wait_for(lock, std::chrono::seconds(kIdleSeconds),
                               [this] { return m_stopped || !m_waiting.empty(); })) {
                // Trimming runs without the lock, so that a thread calling add() does not wait for
                // it.
                lock.unlock();
                RowMemory::trimIdle(kIdleSeconds);
                lock.lock();
                continue;
            }
            if (m_waiting.empty())
                return; // stopped, nothing left
            std::unique_ptr<ResultStore> next = std::move(m_waiting.front());
            m_waiting.pop_front();
            lock.unlock();
            // The costly part, done unlocked for the same reason: add() only queues a pointer and
            // returns.
            next.reset();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::unique_ptr<ResultStore>> m_waiting;
    std::thread m_thread;
    bool m_stopped = false;
};

Reclaimer &reclaimer()
{
    static Reclaimer r;
    return r;
}
} // namespace

// setTyped() compares a value's type with this one. A QString given to an Int column does not
// match and is therefore kept as given.
int ResultStore::metaTypeOf(Kind k)
{
    switch (k) {
    case Kind::Int: return QMetaType::Int;
    case Kind::Int64: return QMetaType::LongLong;
    case Kind::Double: return QMetaType::Double;
    case Kind::Date: return QMetaType::QDate;
    case Kind::Time: return QMetaType::QTime;
    case Kind::DateTime: return QMetaType::QDateTime;
    case Kind::Text: return QMetaType::QString;
    case Kind::Bytes: return QMetaType::QByteArray;
    }
    return QMetaType::UnknownType;
}

void ResultStore::release(std::unique_ptr<ResultStore> store)
{
    constexpr int kFreedHere = 20000; // rows: a small store is freed at once
    // With 19999 rows, or a null pointer, the parameter's own destructor does the work on the
    // calling thread as this returns; from 20000 rows on the worker does it.
    if (store && store->rowCount() >= kFreedHere)
        reclaimer().add(std::move(store));
}

void ResultStore::stopReleasing() { reclaimer().stop(); }

void ResultStore::reset(const std::vector<Kind> &kinds)
{
    m_kinds = kinds;
    // Drops only this store's hold: a segment that another store shares lives on there.
    m_segments.clear();
    m_starts.clear();
    m_rows = 0;
    m_given.clear();
}

// Finds the last segment that starts at or before the row. With starts 0, 4096 and 5000, row 4096
// gives segment 1, row 0, and row 5003 gives segment 2, row 3. The row must exist: on an empty
// store the index would wrap below zero.
ResultStore::Place ResultStore::place(int row) const
{
    const auto it = std::upper_bound(m_starts.begin(), m_starts.end(), row);
    const std::size_t s = std::size_t(it - m_starts.begin()) - 1;
    return {s, std::size_t(row - m_starts[s])};
}

// Every change to an existing row must go through here, or it would show up in the other stores
// that share the segment.
ResultStore::Segment &ResultStore::writable(std::size_t s)
{
    // Shared with another store (a chunk still held by its reader's owner): changed on a copy.
    if (m_segments[s].use_count() > 1)
        m_segments[s] = std::make_shared<Segment>(*m_segments[s]);
    return *m_segments[s];
}

// Gives the segment that the next cell goes into, and starts a new one when there is none, when
// the last is shared or when it is full. The row count grows only in endRow(), so the cells of one
// row do not get split by the size limit.
ResultStore::Segment &ResultStore::tail()
{
    if (m_segments.empty() || m_segments.back().use_count() > 1 || m_segments.back()->rows >= kSegmentRows) {
        if (!m_segments.empty())
            squeeze();
        auto s = std::make_shared<Segment>();
        s->columns.resize(m_kinds.size());
        m_segments.push_back(std::move(s));
        // The new segment begins at the row now being built, which m_rows does not count yet.
        m_starts.push_back(m_rows);
    }
    return *m_segments.back();
}

void ResultStore::squeeze()
{
    // A shared segment is left alone: shrinking moves the arrays, and another store may be reading
    // them.
    if (m_segments.empty() || m_segments.back().use_count() > 1)
        return;
    for (Column &col : m_segments.back()->columns) {
        col.nulls.shrink_to_fit();
        col.i32.shrink_to_fit();
        col.i64.shrink_to_fit();
        col.f64.shrink_to_fit();
        col.textId.shrink_to_fit();
        col.textEnd.shrink_to_fit();
        col.bytes.shrink_to_fit();
        // Only an edited row adds texts now: not worth a table.
        RowVector<quint32>().swap(col.dedup);
        col.dedupOn = false;
    }
}

// One bit for each row, 64 to a word: row 70 is bit 6 of word 1. The words grow as rows come, and
// new ones start out as not null.
void ResultStore::setNullBit(Column &col, std::size_t row, bool null)
{
    const std::size_t word = row >> 6;
    if (word >= col.nulls.size())
        col.nulls.resize(word + 1, 0);
    const std::uint64_t bit = std::uint64_t(1) << (row & 63);
    if (null)
        col.nulls[word] |= bit;
    else
        col.nulls[word] &= ~bit;
}

bool ResultStore::nullBit(const Column &col, std::size_t row)
{
    const std::size_t word = row >> 6;
    return word < col.nulls.size() && (col.nulls[word] >> (row & 63) & 1);
}

// Unlike value(), this does not check the range: row and column must exist.
bool ResultStore::isNull(int row, int column) const
{
    if (!m_given.isEmpty()) {
        const auto it = m_given.constFind(qint64(row) * columnCount() + column);
        if (it != m_given.constEnd())
            return it->isNull();
    }
    const Place p = place(row);
    return nullBit(m_segments[p.segment]->columns[size_t(column)], p.row);
}

// Adds exactly one element to the one array that the kind uses, so that an index into it is the
// row's place in the segment. Nulls need an element too. For Int, Date and Time the value must fit
// in 32 bits.
void ResultStore::pushValue(Column &col, Kind kind, qint64 v, double d)
{
    switch (kind) {
    case Kind::Int:
    case Kind::Date:
    case Kind::Time:
        col.i32.push_back(qint32(v));
        break;
    case Kind::Int64:
    case Kind::DateTime:
        col.i64.push_back(v);
        break;
    case Kind::Double:
        col.f64.push_back(d);
        break;
    case Kind::Text:
    case Kind::Bytes:
        col.textId.push_back(kNoText);
        break;
    }
}

void ResultStore::appendNull(int c)
{
    Segment &s = tail();
    Column &col = s.columns[size_t(c)];
    pushValue(col, m_kinds[size_t(c)], 0, 0);
    setNullBit(col, std::size_t(s.rows), true);
}

void ResultStore::appendInt(int c, qint64 v)
{
    Segment &s = tail();
    Column &col = s.columns[size_t(c)];
    if (m_kinds[size_t(c)] == Kind::Double)
        pushValue(col, Kind::Double, 0, double(v));
    else
        pushValue(col, m_kinds[size_t(c)], v, 0);
    setNullBit(col, std::size_t(s.rows), false);
}

void ResultStore::appendDouble(int c, double v)
{
    const Kind kind = m_kinds[size_t(c)];
    Segment &s = tail();
    Column &col = s.columns[size_t(c)];
    // Only a whole column kind keeps the integer; a double beyond its range would be undefined.
    constexpr double limit = 9223372036854775807.0;
    // The limit rounds to 2^63 as a double, one more than the largest qint64, so the upper test is
    // strict while -2^63 itself is allowed. A NaN fails both tests and gives 0.
    pushValue(col, kind, kind != Kind::Double && v >= -limit && v < limit ? qint64(v) : 0, v);
    setNullBit(col, std::size_t(s.rows), false);
}

void ResultStore::appendUnsigned(int c, quint64 v)
{
    if (v <= quint64(std::numeric_limits<qint64>::max()))
        return appendInt(c, qint64(v));
    // Above the signed range: kept beside the arrays as the unsigned value it is.
    Segment &s = tail();
    Column &col = s.columns[size_t(c)];
    // The 0 only keeps the array in step with the rows; the entry in m_given hides it from
    // value().
    pushValue(col, m_kinds[size_t(c)], 0, 0);
    setNullBit(col, std::size_t(s.rows), false);
    m_given.insert(qint64(m_rows) * columnCount() + c, QVariant(v));
}

// A Date column holds the Julian day. Seconds are a signed duration in a Time column, and Julian
// day times 86400 plus the second of the day in a DateTime column.
void ResultStore::appendDay(int c, qint64 julianDay) { appendInt(c, julianDay); }
void ResultStore::appendSeconds(int c, qint64 seconds) { appendInt(c, seconds); }

void ResultStore::appendText(int c, const char *data, std::size_t size)
{
    Segment &s = tail();
    Column &col = s.columns[size_t(c)];
    col.textId.push_back(storeText(col, data, size));
    setNullBit(col, std::size_t(s.rows), false);
}

// Each column must have been given exactly one cell since the last call; otherwise its array and
// the row count drift apart and later reads take the wrong row.
void ResultStore::endRow()
{
    tail().rows++;
    ++m_rows;
}

// Counts reserved room rather than used room. A segment shared by two stores is counted in both,
// and what a kept QVariant holds on the heap is left out.
std::size_t ResultStore::memoryBytes() const
{
    const auto room = [](const auto &v) { return v.capacity() * sizeof(v[0]); };
    std::size_t bytes = 0;
    for (const auto &segment : m_segments)
        for (const Column &c : segment->columns)
            bytes += room(c.nulls) + room(c.i32) + room(c.i64) + room(c.f64) + room(c.textId) + room(c.textEnd)
                + room(c.bytes) + room(c.dedup);
    return bytes + std::size_t(m_given.size()) * (sizeof(qint64) + sizeof(QVariant));
}

void ResultStore::appendRows(const ResultStore &chunk)
{
    Q_ASSERT(chunk.m_kinds == m_kinds);
    if (chunk.m_rows == 0)
        return;
    // The last segment will not be the last any more, so its spare room is given up now.
    squeeze();
    for (std::size_t s = 0; s < chunk.m_segments.size(); ++s) {
        m_starts.push_back(m_rows + chunk.m_starts[s]);
        m_segments.push_back(chunk.m_segments[s]);
    }
    for (auto it = chunk.m_given.constBegin(); it != chunk.m_given.constEnd(); ++it) {
        // Keys depend on the row number and must be moved. With 3 columns, key 7 in the chunk is
        // row 2, column 1; behind 100 rows it becomes 102 * 3 + 1 = 307.
        const qint64 row = it.key() / chunk.columnCount(), c = it.key() % chunk.columnCount();
        m_given.insert((row + m_rows) * columnCount() + c, it.value());
    }
    m_rows += chunk.m_rows;
}

// Texts lie end to end in bytes, and textEnd holds where each one stops. With ends 3, 3 and 8,
// text 1 is empty and text 2 is the 5 bytes from offset 3. The id must be a real one, not kNoText.
const char *ResultStore::textData(const Column &col, quint32 id)
{
    return col.bytes.data() + (id == 0 ? 0 : col.textEnd[id - 1]);
}

quint32 ResultStore::textSize(const Column &col, quint32 id)
{
    return col.textEnd[id] - (id == 0 ? 0 : col.textEnd[id - 1]);
}

// Doubles the hash table, from 64 slots at first, so its size stays a power of two and the mask
// works as a remainder. A slot holds the id plus one, as 0 means free. The texts in it are
// distinct already, so placing them again needs no comparing.
void ResultStore::growDedup(Column &col)
{
    RowVector<quint32> table(std::max<std::size_t>(64, col.dedup.size() * 2), 0);
    const std::size_t mask = table.size() - 1;
    for (quint32 slot : col.dedup) {
        if (!slot)
            continue;
        const quint32 id = slot - 1;
        std::size_t h = qHashBits(textData(col, id), textSize(col, id)) & mask;
        while (table[h])
            h = (h + 1) & mask;
        table[h] = slot;
    }
    col.dedup.swap(table);
}

// Returns the id of a text in this segment's column, reusing an equal short text while
// deduplication is on. Ids mean nothing in another segment or column.
quint32 ResultStore::storeText(Column &col, const char *data, std::size_t size)
{
    const bool dedup = col.dedupOn && size <= kDedupMaxSize;
    std::size_t h = 0;
    if (dedup) {
        if (col.dedup.empty())
            growDedup(col);
        const std::size_t mask = col.dedup.size() - 1;
        h = qHashBits(data, size) & mask;
        // Steps on from the hashed slot until the text or a free slot is found. The loop ends
        // because the table is kept at most half full; h then marks the slot where a new text
        // belongs.
        while (const quint32 slot = col.dedup[h]) {
            const quint32 id = slot - 1;
            if (textSize(col, id) == size && (size == 0 || std::memcmp(textData(col, id), data, size) == 0)) {
                ++col.dedupHits;
                return id;
            }
            h = (h + 1) & mask;
        }
    }
    // Offsets are 32 bits wide. The check comes before anything is added, so the column's texts
    // are unchanged when it throws.
    if (col.bytes.size() + size > std::numeric_limits<quint32>::max())
        throw std::length_error("a segment's texts exceed 4 GiB");
    const quint32 id = quint32(col.textEnd.size());
    col.bytes.insert(col.bytes.end(), data, data + size);
    col.textEnd.push_back(quint32(col.bytes.size()));
    if (dedup) {
        col.dedup[h] = id + 1;
        // Long texts count here too although they are not in the table, so it can only be emptier
        // than half. The 33rd text makes 66 > 64 and the table grows to 128 slots.
        if (col.textEnd.size() * 2 > col.dedup.size())
            growDedup(col);
        // Texts that hardly repeat (names, numbers) are not worth a table.
        if (col.textId.size() >= kDedupSample && col.dedupHits * 4 < col.textId.size()) {
            // At 1024 rows, 255 hits (1020 < 1024) end the table and 256 keep it. Ids already
            // handed out stay valid, as they point into textEnd and not into the table.
            col.dedupOn = false;
            RowVector<quint32>().swap(col.dedup);
        }
    }
    return id;
}

// The caller must have ruled out a null first: for a null text the id is kNoText, which would
// index far outside textEnd.
QVariant ResultStore::typedValue(const Column &col, Kind kind, std::size_t r) const
{
    switch (kind) {
    case Kind::Int:
        return col.i32[r];
    case Kind::Int64:
        return col.i64[r];
    case Kind::Double:
        return col.f64[r];
    case Kind::Date:
        return QDate::fromJulianDay(col.i32[r]);
    case Kind::Time: {
        // A TIME is a duration to the server (-838:59:59 to 838:59:59); one that is not a time
        // of day reads as the server writes it, so it is neither lost nor shown as a clock time.
        const qint32 s = col.i32[r];
        if (s >= 0 && s < kDay)
            return QTime::fromMSecsSinceStartOfDay(s * 1000);
        const qint32 a = s < 0 ? -s : s;
        // The widths are minimums, so hours may take three digits: -3661 gives -01:01:01 and 86400
        // gives 24:00:00.
        return QStringLiteral("%1%2:%3:%4")
            .arg(s < 0 ? QStringLiteral("-") : QString())
            .arg(a / 3600, 2, 10, QChar(u'0'))
            .arg(a / 60 % 60, 2, 10, QChar(u'0'))
            .arg(a % 60, 2, 10, QChar(u'0'));
    }
    case Kind::DateTime: {
        // Built only here, when read: a local date-time consults the time zone.
        const qint64 s = col.i64[r];
        // Rounds down also below zero, so that the rest is a time of day: -1 gives day -1 and
        // second 86399, where plain division would give day 0 and second -1.
        const qint64 day = s >= 0 ? s / kDay : (s - kDay + 1) / kDay;
        return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(s - day * kDay) * 1000));
    }
    case Kind::Text: {
        const quint32 id = col.textId[r];
        return Tis620::decode(textData(col, id), qsizetype(textSize(col, id)));
    }
    case Kind::Bytes: {
        const quint32 id = col.textId[r];
        return QByteArray(textData(col, id), qsizetype(textSize(col, id)));
    }
    }
    return {};
}

QVariant ResultStore::value(int row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= columnCount())
        return {};
    // Must come before the arrays, which hold a placeholder or an older value for such a cell.
    if (!m_given.isEmpty()) {
        const auto it = m_given.constFind(qint64(row) * columnCount() + column);
        if (it != m_given.constEnd())
            return *it;
    }
    const Place p = place(row);
    const Column &col = m_segments[p.segment]->columns[size_t(column)];
    if (nullBit(col, p.row))
        return {};
    return typedValue(col, m_kinds[size_t(column)], p.row);
}

QVector<QVariant> ResultStore::row(int row) const
{
    QVector<QVariant> out(columnCount());
    for (int c = 0; c < columnCount(); ++c)
        out[c] = value(row, c);
    return out;
}

// Writes one cell of an existing row, into the arrays when the kind holds the value exactly and
// into m_given otherwise. A null fits every kind.
void ResultStore::setTyped(int row, int c, const QVariant &v)
{
    const Kind kind = m_kinds[size_t(c)];
    const qint64 key = qint64(row) * columnCount() + c;
    bool typed = v.isNull() || !v.isValid() || v.typeId() == metaTypeOf(kind);
    // What the arrays cannot hold exactly stays as given.
    if (typed && !v.isNull()) {
        switch (kind) {
        case Kind::Time:
            typed = v.toTime().msec() == 0;
            break;
        case Kind::DateTime: {
            const QDateTime dt = v.toDateTime();
            // The array keeps the local date and clock time in whole seconds, so another time spec
            // or any milliseconds would be lost.
            typed = dt.timeSpec() == Qt::LocalTime && dt.time().msec() == 0;
            break;
        }
        case Kind::Text:
            typed = Tis620::firstUnencodable(v.toString()) < 0;
            break;
        default:
            break;
        }
    }
    if (!typed) {
        // The arrays keep what they held before, so code that reads them directly must ask
        // isTyped() first.
        m_given.insert(key, v);
        return;
    }
    // An entry left from an earlier edit would go on hiding the new value.
    m_given.remove(key);
    const Place p = place(row);
    Column &col = writable(p.segment).columns[size_t(c)];
    const bool null = v.isNull() || !v.isValid();
    setNullBit(col, p.row, null);
    const std::size_t r = p.row;
    switch (kind) {
    case Kind::Int:
        col.i32[r] = null ? 0 : v.toInt();
        break;
    case Kind::Int64:
        col.i64[r] = null ? 0 : v.toLongLong();
        break;
    case Kind::Double:
        col.f64[r] = null ? 0 : v.toDouble();
        break;
    case Kind::Date:
        col.i32[r] = null ? 0 : qint32(v.toDate().toJulianDay());
        break;
    case Kind::Time:
        col.i32[r] = null ? 0 : v.toTime().msecsSinceStartOfDay() / 1000;
        break;
    case Kind::DateTime: {
        const QDateTime dt = v.toDateTime();
        // Wall-clock seconds without a zone offset, the reverse of typedValue(): noon on
        // 2000-01-01, Julian day 2451545, is 2451545 * 86400 + 43200 = 211813531200.
        col.i64[r] = null ? 0 : dt.date().toJulianDay() * kDay + dt.time().msecsSinceStartOfDay() / 1000;
        break;
    }
    case Kind::Text: {
        const QByteArray b = null ? QByteArray() : Tis620::encode(v.toString());
        // Texts are only ever added: the old one stays in the segment's bytes, since other rows
        // may use the same id.
        col.textId[r] = null ? kNoText : storeText(col, b.constData(), std::size_t(b.size()));
        break;
    }
    case Kind::Bytes: {
        const QByteArray b = v.toByteArray();
        col.textId[r] = null ? kNoText : storeText(col, b.constData(), std::size_t(b.size()));
        break;
    }
    }
}

void ResultStore::setRow(int row, const QVector<QVariant> &values)
{
    // A list shorter than the columns yields invalid values for the rest, which are stored as
    // nulls.
    for (int c = 0; c < columnCount(); ++c)
        setTyped(row, c, values.value(c));
}

void ResultStore::appendNullRow()
{
    for (int c = 0; c < columnCount(); ++c)
        appendNull(c);
    endRow();
}

void ResultStore::removeLastRow()
{
    if (m_rows == 0)
        return;
    // Counted down first, so that m_rows is the number of the removed row when its entries in
    // m_given are dropped below.
    --m_rows;
    Segment &s = writable(m_segments.size() - 1);
    --s.rows;
    const std::size_t r = std::size_t(s.rows);
    for (int c = 0; c < columnCount(); ++c) {
        Column &col = s.columns[size_t(c)];
        setNullBit(col, r, false);
        switch (m_kinds[size_t(c)]) {
        case Kind::Int:
        case Kind::Date:
        case Kind::Time:
            col.i32.pop_back();
            break;
        case Kind::Int64:
        case Kind::DateTime:
            col.i64.pop_back();
            break;
        case Kind::Double:
            col.f64.pop_back();
            break;
        case Kind::Text:
        case Kind::Bytes:
            col.textId.pop_back();
            break;
        }
        m_given.remove(qint64(m_rows) * columnCount() + c);
    }
    // An empty segment must not stay: its start would equal that of the next one added, and
    // m_starts has to match m_segments one to one.
    if (s.rows == 0) {
        m_segments.pop_back();
        m_starts.pop_back();
    }
}

// Tells whether the arrays alone hold the whole column. It walks all kept values, so its cost
// grows with their number.
bool ResultStore::isTyped(int column) const
{
    for (auto it = m_given.constBegin(); it != m_given.constEnd(); ++it)
        if (it.key() % columnCount() == column)
            return false;
    return true;
}

// Sorts by the arrays alone and does not look in m_given, so the order is right only for a column
// where isTyped() is true. The store itself is not changed.
QVector<int> ResultStore::sortedRows(int column, Qt::SortOrder order, const QCollator &collator) const
{
    const Kind kind = m_kinds[size_t(column)];
    const int n = m_rows;
    std::vector<int> nullRows;
    // The column's keys in row order, gathered from the segments.
    auto gather = [&](auto key) {
        std::vector<decltype(key(std::declval<const Column &>(), std::size_t(0)))> keys;
        keys.reserve(std::size_t(n));
        for (std::size_t s = 0; s < m_segments.size(); ++s) {
            const Column &col = m_segments[s]->columns[size_t(column)];
            for (std::size_t r = 0; r < std::size_t(m_segments[s]->rows); ++r) {
                if (nullBit(col, r))
                    nullRows.push_back(m_starts[s] + int(r));
                // Null rows add their placeholder as well, so that a key's index is its row number
                // across all segments.
                keys.push_back(key(col, r));
            }
        }
        return keys;
    };
    switch (kind) {
    case Kind::Int:
    case Kind::Date:
    case Kind::Time:
        return Ordering::sortByKey(gather([](const Column &c, std::size_t r) { return c.i32[r]; }), nullRows, n, order);
    case Kind::Int64:
    case Kind::DateTime:
        return Ordering::sortByKey(gather([](const Column &c, std::size_t r) { return c.i64[r]; }), nullRows, n, order);
    case Kind::Double:
        return Ordering::sortByKey(gather([](const Column &c, std::size_t r) { return c.f64[r]; }), nullRows, n, order);
    case Kind::Bytes:
        return Ordering::sortByKey(gather([](const Column &c, std::size_t r) {
                                       const quint32 id = c.textId[r];
                                       // The key points into the segment's bytes without copying
                                       // them, so the store must not change while the sort runs.
                                       return id == kNoText ? QByteArray()
                                                            : QByteArray::fromRawData(textData(c, id), qsizetype(textSize(c, id)));
                                   }),
                                   nullRows, n, order);
    case Kind::Text:
        break;
    }
    // Each segment's distinct texts are ranked together once, then rows are placed by rank.
    std::vector<QString> texts;
    std::vector<std::size_t> firstText(m_segments.size());
    for (std::size_t s = 0; s < m_segments.size(); ++s) {
        const Column &col = m_segments[s]->columns[size_t(column)];
        // Turns a segment's own ids into places in the joint list: after a first segment with 3
        // texts, id 1 of the second is texts[4].
        firstText[s] = texts.size();
        for (quint32 id = 0; id < quint32(col.textEnd.size()); ++id)
            texts.push_back(Tis620::decode(textData(col, id), qsizetype(textSize(col, id))));
    }
    const std::vector<quint32> rank = Ordering::rankTexts(texts, collator).first;
    std::vector<quint32> keys;
    keys.reserve(std::size_t(n));
    for (std::size_t s = 0; s < m_segments.size(); ++s) {
        const Column &col = m_segments[s]->columns[size_t(column)];
        for (std::size_t r = 0; r < std::size_t(m_segments[s]->rows); ++r) {
            const quint32 id = col.textId[r];
            if (nullBit(col, r))
                nullRows.push_back(m_starts[s] + int(r));
            // The 0 for a null only holds its place; the row is already listed in nullRows.
            keys.push_back(id == kNoText ? 0 : rank[firstText[s] + id]);
        }
    }
    return Ordering::sortByKey(keys, nullRows, n, order);
}
