#pragma once
// The rows of a result kept by column in typed arrays: integers, dates as day numbers, times and
// date-times as seconds, texts as the TIS-620 bytes that came over the wire (decoded only when a
// value is read), short texts that repeat kept once, NULLs as bits. A streamed read hands its
// rows to a Query in chunks of this kind.

#include "PodArray.h"

#include <QCollator>
#include <QHash>
#include <QVariant>
#include <QVector>
#include <cstdint>
#include <memory>
#include <vector>

class ResultStore {
public:
    enum class Kind : std::uint8_t { Int, Int64, Double, Date, Time, DateTime, Text, Bytes };

    // Drops every row and sets the columns.
    void reset(const std::vector<Kind> &kinds);
    void clear() { reset({}); }
    int rowCount() const { return m_rows; }
    int columnCount() const { return int(m_columns.size()); }
    Kind kind(int column) const { return m_columns[size_t(column)].kind; }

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
    void endRow() { ++m_rows; }
    // Appends every row of a store with the same kinds (a chunk of a streamed read). Texts that
    // are not looked up for repeats are not copied: this store shares the chunk's blocks.
    void appendRows(const ResultStore &chunk);
    // For a reader's chunks: blocks of text come straight from the system, and trimTexts() gives
    // back the unused end of each, so that the blocks a store shares waste next to nothing.
    void setReaderBlocks(bool on) { m_readerBlocks = on; }
    void trimTexts();
    // A reader's next chunk goes on writing texts into the free room of the last block of each
    // column of the chunk before it, so that a long read maps, fills and frees a block once
    // rather than once a chunk. Called on an empty store of the same kinds; `previous` takes no
    // more texts afterwards (its bytes stay where they are and are only read).
    void continueTexts(const ResultStore &previous);

    // Frees a store. Giving a million rows' pages back to the system takes the better part of
    // a tenth of a second, so a large store is freed on a thread of its own, off the window's.
    static void release(std::unique_ptr<ResultStore> store);

    ResultStore() = default;
    ResultStore(ResultStore &&) = default;
    ResultStore &operator=(ResultStore &&) = default;
    // Blocks may be shared; only the store that made one writes into its free room.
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
    // Frees a block as it was made: from the heap, or mapped (length in bytes, page-rounded).
    struct BlockFree {
        std::size_t mapped = 0;
        void operator()(char *p) const;
    };
    struct Chunk {
        std::shared_ptr<char[]> data;
        std::size_t used = 0, size = 0;
        std::size_t ahead = 0; // bytes of a reader's block asked to be mapped in
    };
    struct Column {
        Kind kind = Kind::Int;
        PodArray<std::uint64_t> nulls; // one bit per row
        PodArray<qint32> i32;          // Int, Date (day), Time (seconds)
        PodArray<qint64> i64;          // Int64, DateTime (seconds)
        PodArray<double> f64;          // Double
        PodArray<quint32> textId;      // Text, Bytes: row -> text
        PodArray<const char *> textData;
        PodArray<quint32> textSize;
        std::vector<Chunk> chunks;                   // this store's own blocks
        std::vector<std::shared_ptr<char[]>> shared; // appended chunks' blocks, only read
        std::vector<quint32> dedup; // open-addressing table of text id + 1 (0: empty)
        bool dedupOn = true;
        std::size_t dedupHits = 0;
    };

    void setNullBit(Column &col, int row, bool null);
    std::shared_ptr<char[]> newBlock(std::size_t size) const;
    static void appendNullBits(Column &col, int at, const Column &from, int count);
    void appendTexts(Column &col, const Column &from, int count);
    void pushValue(Column &col, qint64 v, double d);
    quint32 storeText(Column &col, const char *data, std::size_t size);
    const char *copyBytes(Column &col, const char *data, std::size_t size);
    void growDedup(Column &col);
    void growOneColumnEarly(std::size_t rows);
    void setTyped(int row, int c, const QVariant &v);

    std::vector<Column> m_columns;
    int m_rows = 0;
    bool m_readerBlocks = false;
    // Values of a type the column does not hold, by row * columns + column.
    QHash<qint64, QVariant> m_given;
};
