#pragma once
// The workbook's shared string table (SST). Each entry goes to a temporary file in the byte form
// the table stores it in, as it comes; only short texts are kept in memory too, up to a budget,
// to be found again through a small hash of indexes and shared by the cells that repeat them.
// Long texts (rarely repeated) and short ones past the budget get an entry each: the format
// allows repeated entries, and memory stays bounded whatever the workbook's size.

#include <QByteArray>
#include <QList>
#include <QStringView>
#include <QTemporaryFile>

#include <functional>

class SharedStrings {
public:
    // Short texts longer than this are not looked up, and the memory kept for lookups.
    static constexpr qsizetype SharedMaxLength = 64;
    static constexpr qsizetype SharedPoolBudget = 32 * 1024 * 1024;

    // The text's index in the table, adding it when it is not already shared. At most 65,535
    // UTF-16 units. Throws XlsError when the temporary file cannot be written.
    quint32 add(QStringView text);
    quint32 count() const { return m_count; }

    // Hands the SST record with its CONTINUE records, then the EXTSST index, to `sink`, for
    // a table that starts at byte `at` of the workbook stream. Returns the bytes handed over;
    // a sink that drops them measures the table.
    // Throws XlsError when the temporary file cannot be read back.
    qint64 write(quint64 at, const std::function<void(const QByteArray &)> &sink);

private:
    bool equals(quint32 index, QStringView text) const;
    void grow();

    static void encode(QByteArray &out, QStringView text);
    void spoolFlush();

    QTemporaryFile m_spool;   // every entry back to back: length, flag, characters
    QByteArray m_spoolBuffer; // entries not yet in the file
    quint32 m_count = 0;
    QByteArray m_pool;        // shared entries back to back, in the same form
    QList<quint32> m_offsets; // where each shared entry starts in the pool
    QList<quint32> m_indexes; // each shared entry's index in the table
    QList<quint32> m_hashes;  // each string's hash, to grow the table without rereading it
    QList<quint32> m_slots;   // open addressing: index + 1, 0 for a free slot
    quint32 m_references = 0; // every add, found or new
};
