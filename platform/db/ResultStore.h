#pragma once
// The rows of a result kept by column in typed arrays: integers, dates as day numbers, times and
// date-times as seconds, texts as the TIS-620 bytes that came over the wire (decoded only when a
// value is read), short texts that repeat kept once, NULLs as bits.
//
// The rows live in segments of at most a few thousand rows, each a set of plain vectors. A
// streamed read hands its rows over in chunks of this kind, and appending a chunk shares its
// segments rather than copying them: a long result is never copied as it grows, and holds no
// more room than its rows need. A segment shared with another store is copied before it is
// changed (an edited row), so a chunk handed on never changes under its reader.

#include "RowMemory.h"

#include <QHash>
#include <QVariant>
#include <QVector>
#include <cstdint>
#include <memory>
#include <vector>

class QCollator;

class ResultStore {
public:
    enum class Kind : std::uint8_t { Int, Int64, Double, Date, Time, DateTime, Text, Bytes };
    // The type a value of the kind reads as.
    static int metaTypeOf(Kind kind);

    // Drops every row and sets the columns.
    void reset(const std::vector<Kind> &kinds);
    void clear() { reset({}); }
    int rowCount() const { return m_rows; }
    int columnCount() const { return int(m_kinds.size()); }
    Kind kind(int column) const { return m_kinds[size_t(column)]; }
    const std::vector<Kind> &kinds() const { return m_kinds; }

    // Reading a result: one call per column of a row, then endRow().
    void appendNull(int c);
    void appendInt(int c, qint64 v);
    void appendDouble(int c, double v);
    void appendUnsigned(int c, quint64 v); // Int64: above its range kept as a quint64
    void appendDay(int c, qint64 julianDay);   // Date
    // Time: signed seconds (a TIME outside a day reads as "hh:mm:ss" text); DateTime:
    // julianDay * 86400 + seconds of the day.
    void appendSeconds(int c, qint64 seconds);
    void appendText(int c, const char *data, std::size_t size); // Text (TIS-620) or Bytes
    void endRow();
    // Gives back the free room of the segment being written (a chunk about to be handed on).
    void squeeze();
    // Appends every row of a store with the same kinds (a chunk of a streamed read), sharing its
    // segments: nothing is copied.
    void appendRows(const ResultStore &chunk);
    // The memory the rows hold (their arrays' room), shared segments included.
    std::size_t memoryBytes() const;

    // Frees a store. Giving a million rows' memory back takes a while, so a large store is freed
    // by one worker of the process, off the window's thread.
    static void release(std::unique_ptr<ResultStore> store);
    // Frees what is still waiting and ends that worker (at exit).
    static void stopReleasing();

    ResultStore() = default;
    ResultStore(ResultStore &&) = default;
    ResultStore &operator=(ResultStore &&) = default;
    ResultStore(const ResultStore &) = delete;
    ResultStore &operator=(const ResultStore &) = delete;

    QVariant value(int row, int column) const;
    bool isNull(int row, int column) const;
    QVector<QVariant> row(int row) const;
    // A value of another type than the column's (a caller's own) is kept beside the arrays as given.
    void setRow(int row, const QVector<QVariant> &values);
    void appendNullRow();
    void removeLastRow();
    // True when every value of the column is in its typed array (none kept as given).
    bool isTyped(int column) const;

    // A stable permutation of the rows by one column; NULL first ascending, last descending.
    QVector<int> sortedRows(int column, Qt::SortOrder order, const QCollator &collator) const;

private:
    struct Column {
        RowVector<std::uint64_t> nulls; // one bit per row
        RowVector<qint32> i32;          // Int, Date (day), Time (seconds)
        RowVector<qint64> i64;          // Int64, DateTime (seconds)
        RowVector<double> f64;          // Double
        RowVector<quint32> textId;      // Text, Bytes: row -> text of this segment
        RowVector<quint32> textEnd;     // text i is bytes [textEnd[i - 1], textEnd[i])
        RowVector<char> bytes;
        RowVector<quint32> dedup; // open-addressing table of text id + 1 (0: empty)
        bool dedupOn = true;
        std::size_t dedupHits = 0;
    };
    struct Segment {
        int rows = 0;
        std::vector<Column> columns;
    };
    struct Place {
        std::size_t segment;
        std::size_t row; // inside the segment
    };

    Place place(int row) const;
    Segment &writable(std::size_t segment);
    // The segment new rows go to: the last one while it is this store's own and has room.
    Segment &tail();
    Column &tailColumn(int c) { return tail().columns[size_t(c)]; }
    static void setNullBit(Column &col, std::size_t row, bool null);
    static bool nullBit(const Column &col, std::size_t row);
    void pushValue(Column &col, Kind kind, qint64 v, double d);
    static quint32 storeText(Column &col, const char *data, std::size_t size);
    static const char *textData(const Column &col, quint32 id);
    static quint32 textSize(const Column &col, quint32 id);
    static void growDedup(Column &col);
    void setTyped(int row, int c, const QVariant &v);
    QVariant typedValue(const Column &col, Kind kind, std::size_t r) const;

    std::vector<Kind> m_kinds;
    std::vector<std::shared_ptr<Segment>> m_segments;
    std::vector<int> m_starts; // the first row of each segment
    int m_rows = 0;
    // Values of a type the column does not hold, by row * columns + column.
    QHash<qint64, QVariant> m_given;
};
