/*
 * Writes a compound file strictly front to back, so the device never has to seek. The constructor
 * works out how many sectors the stream and its tables take and writes the header, write() passes
 * the payload through while counting it, and finish() pads the stream and adds the directory, the
 * FAT and, for large files, the DIFAT. The constructor and finish() both derive the order stream,
 * directory, FAT, DIFAT from the three sector counts, so the two have to change together.
 */
#include "platform/xls/CompoundFileWriter.h"

#include "platform/xls/LittleEndian.h"
#include "platform/xls/XlsError.h"

#include <QIODevice>

namespace {

constexpr quint32 SectorSize = 512;
constexpr quint32 IdsPerSector = SectorSize / 4;
constexpr quint32 HeaderFatIds = 109;
// A smaller stream would belong in the mini stream; padding it up keeps one kind of sector.
constexpr quint32 MiniStreamCutoff = 4096;

constexpr quint32 FreeSect = 0xFFFFFFFF;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FatSect = 0xFFFFFFFD;
constexpr quint32 DifSect = 0xFFFFFFFC;
constexpr quint32 NoStream = 0xFFFFFFFF;

quint32 sectorsFor(quint64 bytes, quint32 per) { return quint32((bytes + per - 1) / per); }

// Builds one 128-byte entry, so four of them fill a sector. The name has 64 bytes of UTF-16, room
// for 31 characters and a terminator; its length field counts bytes with the terminator, 18 for
// "Workbook".
QByteArray directoryEntry(const QString &name, quint8 type, quint32 child, quint32 start,
                          quint64 size)
{
    QByteArray e;
    for (QChar c : name)
        le::u16(e, c.unicode());
    e.append(64 - e.size(), '\0');
    le::u16(e, name.isEmpty() ? 0 : quint16((name.size() + 1) * 2));
    le::u8(e, type);
    le::u8(e, type ? 1 : 0); // black: a tree this small needs no balancing
    le::u32(e, NoStream);
    le::u32(e, NoStream);
    le::u32(e, child);
    e.append(16 + 4 + 8 + 8, '\0'); // class id, state bits, two time stamps
    le::u32(e, start);
    le::u64(e, size);
    return e;
}

} // namespace

CompoundFileWriter::CompoundFileWriter(QIODevice &out, const QString &streamName,
                                       quint64 streamSize)
    : m_out(out), m_name(streamName), m_size(qMax<quint64>(streamSize, MiniStreamCutoff)),
      m_payload(streamSize)
{
    if (m_size > 0x7FFFFFFF)
        throw XlsError(QStringLiteral("the workbook would exceed 2 GB"));
    m_streamSectors = sectorsFor(m_size, SectorSize);
    // The tables must also map their own sectors: grow them until they cover everything.
    m_fatSectors = 1;
    m_difatSectors = 0;
    // Added table sectors can themselves call for more. With 127 stream sectors the first pass
    // counts 127 + 1 + 1 = 129, which need 2 FAT sectors; the second counts 130, still 2, and the
    // loop ends.
    for (;;) {
        const quint64 total = quint64(m_streamSectors) + 1 + m_fatSectors + m_difatSectors;
        const quint32 fat = sectorsFor(total, IdsPerSector);
        const quint32 difat = fat > HeaderFatIds ? sectorsFor(fat - HeaderFatIds, IdsPerSector - 1) : 0;
        if (fat == m_fatSectors && difat == m_difatSectors)
            break;
        m_fatSectors = fat;
        m_difatSectors = difat;
    }

    const quint32 directory = m_streamSectors;
    const quint32 firstFat = directory + 1;
    const quint32 firstDifat = firstFat + m_fatSectors;
    QByteArray h;
    h.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    h.append(16, '\0');
    le::u16(h, 0x003E);
    le::u16(h, 3);
    le::u16(h, 0xFFFE);
    le::u16(h, 9); // 512-byte sectors
    le::u16(h, 6); // 64-byte mini sectors
    h.append(6, '\0');
    le::u32(h, 0); // directory sector count: always 0 in version 3
    le::u32(h, m_fatSectors);
    le::u32(h, directory);
    le::u32(h, 0);
    le::u32(h, MiniStreamCutoff);
    le::u32(h, EndOfChain); // no mini FAT
    le::u32(h, 0);
    le::u32(h, m_difatSectors ? firstDifat : EndOfChain);
    le::u32(h, m_difatSectors);
    // The fields above take 76 bytes, and 109 ids of 4 bytes fill the header to exactly 512.
    for (quint32 i = 0; i < HeaderFatIds; ++i)
        le::u32(h, i < m_fatSectors ? firstFat + i : FreeSect);
    put(h);
}

void CompoundFileWriter::put(const QByteArray &bytes)
{
    if (m_out.write(bytes) != bytes.size())
        throw XlsError(m_out.errorString());
}

void CompoundFileWriter::write(const char *data, qint64 size)
{
    // Tested before anything reaches the device: extra bytes would push the directory and tables
    // out of the sectors the header already names.
    if (m_written + size > m_payload)
        throw XlsError(QStringLiteral("More bytes than announced for stream %1").arg(m_name));
    if (m_out.write(data, size) != size)
        throw XlsError(m_out.errorString());
    m_written += size;
}

void CompoundFileWriter::finish()
{
    if (m_written != m_payload)
        throw XlsError(QStringLiteral("Stream %1 is incomplete").arg(m_name));
    // 5000 bytes in 10 sectors get 120 zeros; 100 bytes, raised to the 4096 minimum, get 3996.
    put(QByteArray(qsizetype(quint64(m_streamSectors) * SectorSize - m_payload), '\0'));

    const quint32 directory = m_streamSectors;
    const quint32 firstFat = directory + 1;
    const quint32 firstDifat = firstFat + m_fatSectors;

    // Entry 0 is the root, whose child is entry 1, the stream starting at sector 0. Two blank
    // entries complete the sector.
    QByteArray dir = directoryEntry(QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0);
    dir += directoryEntry(m_name, 2, NoStream, 0, m_size);
    for (int unused = 0; unused < 2; ++unused)
        dir += directoryEntry(QString(), 0, NoStream, 0, 0);
    put(dir);

    QByteArray fat;
    fat.reserve(qsizetype(m_fatSectors) * SectorSize);
    for (quint32 i = 0; i + 1 < m_streamSectors; ++i)
        le::u32(fat, i + 1);
    le::u32(fat, EndOfChain); // last stream sector
    le::u32(fat, EndOfChain); // the one directory sector
    for (quint32 i = 0; i < m_fatSectors; ++i)
        le::u32(fat, FatSect);
    for (quint32 i = 0; i < m_difatSectors; ++i)
        le::u32(fat, DifSect);
    while (fat.size() < qsizetype(m_fatSectors) * SectorSize)
        le::u32(fat, FreeSect);
    put(fat);

    // FAT sectors past the 109 that the header lists, 127 to a sector plus a link to the next.
    quint32 fatId = HeaderFatIds;
    for (quint32 s = 0; s < m_difatSectors; ++s) {
        QByteArray difat;
        // fatId runs on from sector to sector: the first lists FAT sectors 109 to 235, the next
        // starts at 236.
        for (quint32 i = 0; i < IdsPerSector - 1; ++i, ++fatId)
            le::u32(difat, fatId < m_fatSectors ? firstFat + fatId : FreeSect);
        le::u32(difat, s + 1 < m_difatSectors ? firstDifat + s + 1 : EndOfChain);
        put(difat);
    }
}
