#include "ResultStore.h"

#include "Prefault.h"

#include "Tis620.h"
#include "platform/models/Ordering.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <cstring>
#include <new>
#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif
#include <limits>
#include <numeric>
#include <thread>

namespace {
constexpr std::size_t kDedupMaxSize = 64;        // longer texts rarely repeat
constexpr std::size_t kDedupSample = 20000;      // rows seen before judging a column
constexpr std::size_t kFirstChunk = 4096;        // small lookup lists stay small
constexpr std::size_t kMaxChunk = std::size_t(1) << 20;
constexpr quint32 kNoText = 0xFFFFFFFFu;
constexpr std::size_t kAhead = std::size_t(128) << 10;
constexpr qint64 kDay = 86400;

int metaTypeOf(ResultStore::Kind k)
{
    switch (k) {
    case ResultStore::Kind::Int: return QMetaType::Int;
    case ResultStore::Kind::Int64: return QMetaType::LongLong;
    case ResultStore::Kind::Double: return QMetaType::Double;
    case ResultStore::Kind::Date: return QMetaType::QDate;
    case ResultStore::Kind::Time: return QMetaType::QTime;
    case ResultStore::Kind::DateTime: return QMetaType::QDateTime;
    case ResultStore::Kind::Text: return QMetaType::QString;
    case ResultStore::Kind::Bytes: return QMetaType::QByteArray;
    }
    return QMetaType::UnknownType;
}
} // namespace

void ResultStore::release(std::unique_ptr<ResultStore> store)
{
    constexpr int kFreedHere = 20000; // rows: a small store costs less than starting a thread
    if (!store || store->rowCount() < kFreedHere)
        return;
    std::thread([s = store.release()] { delete s; }).detach();
}

void ResultStore::reset(const std::vector<Kind> &kinds)
{
    m_columns.clear();
    m_columns.resize(kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i)
        m_columns[i].kind = kinds[i];
    m_rows = 0;
    m_given.clear();
}

void ResultStore::setNullBit(Column &col, int row, bool null)
{
    const std::size_t word = std::size_t(row) >> 6;
    if (word >= col.nulls.size())
        col.nulls.resize(word + 1, 0);
    const std::uint64_t bit = std::uint64_t(1) << (row & 63);
    if (null)
        col.nulls[word] |= bit;
    else
        col.nulls[word] &= ~bit;
}

bool ResultStore::isNull(int row, int column) const
{
    if (!m_given.isEmpty()) {
        const auto it = m_given.constFind(qint64(row) * columnCount() + column);
        if (it != m_given.constEnd())
            return it->isNull();
    }
    const Column &col = m_columns[size_t(column)];
    const std::size_t word = std::size_t(row) >> 6;
    return word < col.nulls.size() && (col.nulls[word] >> (row & 63) & 1);
}

void ResultStore::pushValue(Column &col, qint64 v, double d)
{
    switch (col.kind) {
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
    Column &col = m_columns[size_t(c)];
    pushValue(col, 0, 0);
    setNullBit(col, m_rows, true);
}

void ResultStore::appendInt(int c, qint64 v)
{
    Column &col = m_columns[size_t(c)];
    if (col.kind == Kind::Double)
        pushValue(col, 0, double(v));
    else
        pushValue(col, v, 0);
    setNullBit(col, m_rows, false);
}

void ResultStore::appendDouble(int c, double v)
{
    Column &col = m_columns[size_t(c)];
    // Only a whole column kind keeps the integer; a double beyond its range would be undefined.
    constexpr double limit = 9223372036854775807.0;
    pushValue(col, col.kind != Kind::Double && v >= -limit && v < limit ? qint64(v) : 0, v);
    setNullBit(col, m_rows, false);
}

void ResultStore::appendUnsigned(int c, quint64 v)
{
    if (v <= quint64(std::numeric_limits<qint64>::max()))
        return appendInt(c, qint64(v));
    // Above the signed range: kept beside the arrays as the unsigned value it is.
    Column &col = m_columns[size_t(c)];
    pushValue(col, 0, 0);
    setNullBit(col, m_rows, false);
    m_given.insert(qint64(m_rows) * columnCount() + c, QVariant(v));
}

void ResultStore::appendDay(int c, qint64 julianDay) { appendInt(c, julianDay); }
void ResultStore::appendSeconds(int c, qint64 seconds) { appendInt(c, seconds); }

void ResultStore::appendText(int c, const char *data, std::size_t size)
{
    Column &col = m_columns[size_t(c)];
    col.textId.push_back(storeText(col, data, size));
    setNullBit(col, m_rows, false);
}

namespace {
template<typename V>
double fillAfter(const V &v, std::size_t more)
{
    return v.capacity() == 0 ? 0 : double(v.size() + more) / double(v.capacity());
}

template<typename V>
void growEarly(V &v, std::size_t more)
{
    if (fillAfter(v, more) > 0.5)
        v.reserve(std::max<std::size_t>(v.capacity() * 2, v.size() + more));
}
} // namespace

// Arrays that fill at the same pace double on the same row, and on a long list that one step
// would copy hundreds of megabytes while the window waits. Each chunk therefore grows the one
// column closest to full ahead of need, so the doublings come one column at a time.
void ResultStore::growOneColumnEarly(std::size_t rows)
{
    Column *fullest = nullptr;
    double most = 0.5;
    for (Column &col : m_columns) {
        const double f = std::max({fillAfter(col.i32, rows), fillAfter(col.i64, rows), fillAfter(col.f64, rows),
                                   fillAfter(col.textId, rows), fillAfter(col.textData, rows),
                                   fillAfter(col.textSize, rows)});
        if (f > most) {
            most = f;
            fullest = &col;
        }
    }
    if (!fullest)
        return;
    growEarly(fullest->i32, rows);
    growEarly(fullest->i64, rows);
    growEarly(fullest->f64, rows);
    growEarly(fullest->textId, rows);
    growEarly(fullest->textData, rows);
    growEarly(fullest->textSize, rows);
}

void ResultStore::appendRows(const ResultStore &chunk)
{
    Q_ASSERT(chunk.m_columns.size() == m_columns.size());
    const int n = chunk.m_rows;
    growOneColumnEarly(std::size_t(n));
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        Column &col = m_columns[c];
        const Column &from = chunk.m_columns[c];
        Q_ASSERT(col.kind == from.kind);
        switch (col.kind) {
        case Kind::Int:
        case Kind::Date:
        case Kind::Time:
            col.i32.insert(col.i32.end(), from.i32.begin(), from.i32.end());
            break;
        case Kind::Int64:
        case Kind::DateTime:
            col.i64.insert(col.i64.end(), from.i64.begin(), from.i64.end());
            break;
        case Kind::Double:
            col.f64.insert(col.f64.end(), from.f64.begin(), from.f64.end());
            break;
        case Kind::Text:
        case Kind::Bytes:
            appendTexts(col, from, n);
            break;
        }
        appendNullBits(col, m_rows, from, n);
    }
    for (auto it = chunk.m_given.constBegin(); it != chunk.m_given.constEnd(); ++it) {
        const qint64 row = it.key() / chunk.columnCount(), c = it.key() % chunk.columnCount();
        m_given.insert((row + m_rows) * columnCount() + c, it.value());
    }
    m_rows += n;
}

void ResultStore::appendNullBits(Column &col, int at, const Column &from, int count)
{
    if (count <= 0)
        return;
    col.nulls.resize((std::size_t(at) + std::size_t(count) + 63) >> 6, 0);
    const int shift = at & 63;
    const std::size_t base = std::size_t(at) >> 6;
    // Bits past `at` in the last word may be left from a removed row: cleared first.
    if (shift)
        col.nulls[base] &= (std::uint64_t(1) << shift) - 1;
    else
        col.nulls[base] = 0;
    for (std::size_t w = 0; w < (std::size_t(count) + 63) >> 6; ++w) {
        std::uint64_t bits = w < from.nulls.size() ? from.nulls[w] : 0;
        const int left = count - int(w * 64);
        if (left < 64)
            bits &= (std::uint64_t(1) << left) - 1;
        col.nulls[base + w] |= bits << shift;
        if (shift && base + w + 1 < col.nulls.size())
            col.nulls[base + w + 1] = bits >> (64 - shift);
    }
}

void ResultStore::BlockFree::operator()(char *p) const
{
#ifdef __linux__
    if (mapped) {
        munmap(p, mapped);
        return;
    }
#endif
    delete[] p;
}

std::shared_ptr<char[]> ResultStore::newBlock(std::size_t size) const
{
#ifdef __linux__
    if (m_readerBlocks) {
        // Mapped, not from the heap: a reader's blocks outlive the chunk in the store that shares
        // them, and heap blocks kept that way fragment the reader thread's heap.
        void *p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        return std::shared_ptr<char[]>(static_cast<char *>(p), BlockFree{size});
    }
#endif
    return std::shared_ptr<char[]>(new char[size], BlockFree{});
}

void ResultStore::continueTexts(const ResultStore &previous)
{
    Q_ASSERT(m_rows == 0 && previous.m_columns.size() == m_columns.size());
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        const Column &from = previous.m_columns[c];
        Column &col = m_columns[c];
        if (col.chunks.empty() && !from.chunks.empty() && from.chunks.back().used < from.chunks.back().size)
            col.chunks.push_back(from.chunks.back());
    }
}

void ResultStore::trimTexts()
{
#ifdef __linux__
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    for (Column &col : m_columns) {
        for (Chunk &ch : col.chunks) {
            BlockFree *f = std::get_deleter<BlockFree>(ch.data);
            if (!f || !f->mapped || ch.data.use_count() > 1)
                continue;
            const std::size_t keep = std::max(page, (ch.used + page - 1) / page * page);
            if (keep >= f->mapped)
                continue;
            // Shrinking in place: the texts stay where they are.
            if (mremap(ch.data.get(), f->mapped, keep, 0) != MAP_FAILED) {
                f->mapped = keep;
                ch.size = ch.used;
            }
        }
    }
#endif
}

// A chunk's texts are told apart already: each is stored once, however many rows it has. Short
// texts that repeat go through the table; the others are not copied but shared with the chunk.
void ResultStore::appendTexts(Column &col, const Column &from, int count)
{
    std::vector<quint32> idOf(from.textData.size(), kNoText);
    bool shares = false;
    for (std::size_t t = 0; t < from.textData.size(); ++t) {
        if (col.dedupOn && from.textSize[t] <= kDedupMaxSize)
            continue;
        idOf[t] = quint32(col.textData.size());
        col.textData.push_back(from.textData[t]);
        col.textSize.push_back(from.textSize[t]);
        shares = true;
    }
    if (shares) {
        for (const Chunk &block : from.chunks)
            col.shared.push_back(block.data);
        col.shared.insert(col.shared.end(), from.shared.begin(), from.shared.end());
    }
    for (int r = 0; r < count; ++r) {
        const quint32 id = from.textId[std::size_t(r)];
        if (id == kNoText) {
            col.textId.push_back(kNoText);
            continue;
        }
        if (idOf[id] == kNoText)
            idOf[id] = storeText(col, from.textData[id], from.textSize[id]);
        else if (col.dedupOn && from.textSize[id] <= kDedupMaxSize)
            ++col.dedupHits; // a repeat inside the chunk
        col.textId.push_back(idOf[id]);
    }
}

const char *ResultStore::copyBytes(Column &col, const char *data, std::size_t size)
{
    if (size == 0)
        return "";
    if (col.chunks.empty() || col.chunks.back().size - col.chunks.back().used < size) {
        const std::size_t last = col.chunks.empty() ? kFirstChunk / 2 : col.chunks.back().size;
        Chunk ch;
        ch.size = m_readerBlocks ? std::max(size, kMaxChunk) : std::max(size, std::min(last * 2, kMaxChunk));
        ch.data = newBlock(ch.size);
        col.chunks.push_back(std::move(ch));
    }
    Chunk &ch = col.chunks.back();
    char *p = ch.data.get() + ch.used;
    if (m_readerBlocks && ch.used + size + kAhead / 2 > ch.ahead && ch.ahead < ch.size) {
        // A reader's block is mapped in ahead of its writes, off the reader's thread.
        const std::size_t from = std::max(ch.ahead, ch.used);
        ch.ahead = std::min(ch.size, from + size + kAhead);
        Prefault::ahead(ch.data.get() + from, ch.ahead - from);
    }
    std::memcpy(p, data, size);
    ch.used += size;
    return p;
}

void ResultStore::growDedup(Column &col)
{
    std::vector<quint32> table(std::max<std::size_t>(64, col.dedup.size() * 2), 0);
    const std::size_t mask = table.size() - 1;
    for (quint32 slot : col.dedup) {
        if (!slot)
            continue;
        const quint32 id = slot - 1;
        std::size_t h = qHashBits(col.textData[id], col.textSize[id]) & mask;
        while (table[h])
            h = (h + 1) & mask;
        table[h] = slot;
    }
    col.dedup.swap(table);
}

quint32 ResultStore::storeText(Column &col, const char *data, std::size_t size)
{
    const bool dedup = col.dedupOn && size <= kDedupMaxSize;
    std::size_t h = 0;
    if (dedup) {
        if (col.dedup.empty())
            growDedup(col);
        const std::size_t mask = col.dedup.size() - 1;
        h = qHashBits(data, size) & mask;
        while (const quint32 slot = col.dedup[h]) {
            const quint32 id = slot - 1;
            if (col.textSize[id] == size && std::memcmp(col.textData[id], data, size) == 0) {
                ++col.dedupHits;
                return id;
            }
            h = (h + 1) & mask;
        }
    }
    const quint32 id = quint32(col.textData.size());
    col.textData.push_back(copyBytes(col, data, size));
    col.textSize.push_back(quint32(size));
    if (dedup) {
        col.dedup[h] = id + 1;
        if (col.textData.size() * 2 > col.dedup.size())
            growDedup(col);
        // Texts that hardly repeat (names, numbers) are not worth a table.
        if (col.textId.size() >= kDedupSample && col.dedupHits * 4 < col.textId.size()) {
            col.dedupOn = false;
            std::vector<quint32>().swap(col.dedup);
        }
    }
    return id;
}

QVariant ResultStore::value(int row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= columnCount())
        return {};
    if (!m_given.isEmpty()) {
        const auto it = m_given.constFind(qint64(row) * columnCount() + column);
        if (it != m_given.constEnd())
            return *it;
    }
    if (isNull(row, column))
        return {};
    const Column &col = m_columns[size_t(column)];
    switch (col.kind) {
    case Kind::Int:
        return col.i32[size_t(row)];
    case Kind::Int64:
        return col.i64[size_t(row)];
    case Kind::Double:
        return col.f64[size_t(row)];
    case Kind::Date:
        return QDate::fromJulianDay(col.i32[size_t(row)]);
    case Kind::Time: {
        // A TIME is a duration to the server (-838:59:59 to 838:59:59); one that is not a time
        // of day reads as the server writes it, so it is neither lost nor shown as a clock time.
        const qint32 s = col.i32[size_t(row)];
        if (s >= 0 && s < kDay)
            return QTime::fromMSecsSinceStartOfDay(s * 1000);
        const qint32 a = s < 0 ? -s : s;
        return QStringLiteral("%1%2:%3:%4")
            .arg(s < 0 ? QStringLiteral("-") : QString())
            .arg(a / 3600, 2, 10, QChar(u'0'))
            .arg(a / 60 % 60, 2, 10, QChar(u'0'))
            .arg(a % 60, 2, 10, QChar(u'0'));
    }
    case Kind::DateTime: {
        // Built only here, when read: a local date-time consults the time zone.
        const qint64 s = col.i64[size_t(row)];
        const qint64 day = s >= 0 ? s / kDay : (s - kDay + 1) / kDay;
        return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(s - day * kDay) * 1000));
    }
    case Kind::Text: {
        const quint32 id = col.textId[size_t(row)];
        return Tis620::decode(col.textData[id], qsizetype(col.textSize[id]));
    }
    case Kind::Bytes: {
        const quint32 id = col.textId[size_t(row)];
        return QByteArray(col.textData[id], qsizetype(col.textSize[id]));
    }
    }
    return {};
}

QVector<QVariant> ResultStore::row(int row) const
{
    QVector<QVariant> out(columnCount());
    for (int c = 0; c < columnCount(); ++c)
        out[c] = value(row, c);
    return out;
}

void ResultStore::setTyped(int row, int c, const QVariant &v)
{
    Column &col = m_columns[size_t(c)];
    const qint64 key = qint64(row) * columnCount() + c;
    bool typed = v.isNull() || !v.isValid() || v.typeId() == metaTypeOf(col.kind);
    // What the arrays cannot hold exactly stays as given.
    if (typed && !v.isNull()) {
        switch (col.kind) {
        case Kind::Time:
            typed = v.toTime().msec() == 0;
            break;
        case Kind::DateTime: {
            const QDateTime dt = v.toDateTime();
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
        m_given.insert(key, v);
        return;
    }
    m_given.remove(key);
    const bool null = v.isNull() || !v.isValid();
    setNullBit(col, row, null);
    const std::size_t r = std::size_t(row);
    switch (col.kind) {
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
        col.i64[r] = null ? 0 : dt.date().toJulianDay() * kDay + dt.time().msecsSinceStartOfDay() / 1000;
        break;
    }
    case Kind::Text: {
        const QByteArray b = null ? QByteArray() : Tis620::encode(v.toString());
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
    --m_rows;
    for (int c = 0; c < columnCount(); ++c) {
        Column &col = m_columns[size_t(c)];
        setNullBit(col, m_rows, false);
        switch (col.kind) {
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
}

bool ResultStore::isTyped(int column) const
{
    for (auto it = m_given.constBegin(); it != m_given.constEnd(); ++it)
        if (it.key() % columnCount() == column)
            return false;
    return true;
}

QVector<int> ResultStore::sortedRows(int column, Qt::SortOrder order, const QCollator &collator) const
{
    const Column &col = m_columns[size_t(column)];
    const int n = m_rows;
    std::vector<int> nullRows;
    for (int r = 0; r < n; ++r)
        if (isNull(r, column))
            nullRows.push_back(r);
    switch (col.kind) {
    case Kind::Int:
    case Kind::Date:
    case Kind::Time:
        return Ordering::sortByKey(col.i32, nullRows, n, order);
    case Kind::Int64:
    case Kind::DateTime:
        return Ordering::sortByKey(col.i64, nullRows, n, order);
    case Kind::Double:
        return Ordering::sortByKey(col.f64, nullRows, n, order);
    case Kind::Bytes: {
        std::vector<QByteArray> keys(static_cast<std::size_t>(n));
        for (int r = 0; r < n; ++r)
            if (col.textId[std::size_t(r)] != kNoText)
                keys[std::size_t(r)] = QByteArray::fromRawData(col.textData[col.textId[std::size_t(r)]],
                                                               qsizetype(col.textSize[col.textId[std::size_t(r)]]));
        return Ordering::sortByKey(keys, nullRows, n, order);
    }
    case Kind::Text:
        break;
    }
    // Each distinct text is ranked once, then rows are placed by rank.
    std::vector<QString> texts;
    texts.reserve(col.textData.size());
    for (std::size_t i = 0; i < col.textData.size(); ++i)
        texts.push_back(Tis620::decode(col.textData[i], qsizetype(col.textSize[i])));
    const std::vector<quint32> rank = Ordering::rankTexts(texts, collator).first;
    std::vector<quint32> keys(static_cast<std::size_t>(n), 0);
    for (int r = 0; r < n; ++r)
        if (col.textId[std::size_t(r)] != kNoText)
            keys[std::size_t(r)] = rank[col.textId[std::size_t(r)]];
    return Ordering::sortByKey(keys, nullRows, n, order);
}
