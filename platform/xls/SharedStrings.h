#pragma once
// The workbook's shared string table (SST): every distinct text once, kept from the start in
// the byte form the table stores it in, found again through a small hash of indexes. This is
// the one part of a workbook that stays in memory while the rows stream to disk.

#include <QByteArray>
#include <QList>
#include <QStringView>

#include <functional>

class SharedStrings {
public:
    // The text's index in the table, adding it when it is new. At most 65,535 UTF-16 units.
    quint32 add(QStringView text);
    quint32 count() const { return quint32(m_offsets.size()); }

    // Hands the SST record with its CONTINUE records, then the EXTSST index, to `sink`, for
    // a table that starts at byte `at` of the workbook stream. Returns the bytes handed over;
    // a sink that drops them measures the table.
    qint64 write(quint64 at, const std::function<void(const QByteArray &)> &sink) const;

private:
    bool equals(quint32 index, QStringView text) const;
    void grow();

    QByteArray m_pool;        // the strings back to back: length, flag, characters
    QList<quint32> m_offsets; // where each string starts in the pool
    QList<quint32> m_hashes;  // each string's hash, to grow the table without rereading it
    QList<quint32> m_slots;   // open addressing: index + 1, 0 for a free slot
    quint32 m_references = 0; // every add, found or new
};
