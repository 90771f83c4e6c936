/*
 * Numbers the workbook's texts and later writes them out as SST, CONTINUE and EXTSST records.
 * add() looks a short text up in the hash; a text not found there gets the next index and is
 * encoded into the spool buffer, which spoolFlush() moves to the temporary file. Entries lie in
 * the spool in index order, and write() depends on that when it reads them back. It rewinds the
 * file on each call, so it can run once to measure and again to output.
 */
#include "platform/xls/SharedStrings.h"

#include "platform/xls/LittleEndian.h"
#include "platform/xls/XlsError.h"

#include <QDir>
#include <QHashFunctions>
#include <QSysInfo>

#include <cstring>

namespace {

constexpr quint16 SstId = 0x00FC;
constexpr quint16 ContinueId = 0x003C;
constexpr quint16 ExtSstId = 0x00FF;
constexpr qsizetype MaxRecordData = 8224;
constexpr bool LittleEndianHost = QSysInfo::ByteOrder == QSysInfo::LittleEndian;

bool needsWideChars(QStringView s)
{
    for (QChar c : s)
        if (c.unicode() > 0xFF)
            return true;
    return false;
}

} // namespace

void SharedStrings::encode(QByteArray &out, QStringView text)
{
    // One byte a character when they all fit, else UTF-16LE.
    const bool wide = needsWideChars(text);
    le::u16(out, quint16(text.size()));
    le::u8(out, wide ? 1 : 0);
    if (!wide) {
        for (QChar c : text)
            out.append(char(c.unicode()));
    } else if (LittleEndianHost) {
        out.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    } else {
        for (QChar c : text)
            le::u16(out, c.unicode());
    }
}

// Creates the temporary file at the first flush that has something to write, so an empty table
// needs none.
void SharedStrings::spoolFlush()
{
    if (m_spoolBuffer.isEmpty())
        return;
    if (!m_spool.isOpen())
        m_spool.setFileTemplate(QDir::tempPath() + QStringLiteral("/velmora-sst-XXXXXX"));
    if (!m_spool.isOpen() && !m_spool.open())
        throw XlsError(QStringLiteral("The temporary file of the string table cannot be created: %1")
                           .arg(m_spool.errorString()));
    if (m_spool.write(m_spoolBuffer) != m_spoolBuffer.size())
        throw XlsError(QStringLiteral("The temporary file of the string table cannot be written: %1")
                           .arg(m_spool.errorString()));
    m_spoolBuffer.resize(0);
}

quint32 SharedStrings::add(QStringView text)
{
    ++m_references;
    const bool shareable = text.size() <= SharedMaxLength;
    quint32 hash = 0;
    qsizetype slot = -1;
    if (shareable) {
        const size_t h = qHash(text, 0);
        // Folds a 64-bit hash into 32 bits, so its upper half still has a say.
        hash = quint32(h ^ (quint64(h) >> 32));
        // Keeps the table at most half full, so the probe below always meets a free slot: 1024
        // slots are doubled once 512 entries are shared. Growing has to come before the probe,
        // because the slot found there is the one the new entry takes.
        if (m_slots.size() < 2 * (m_offsets.size() + 1))
            grow();
        const qsizetype mask = m_slots.size() - 1;
        slot = hash & mask;
        for (quint32 entry; (entry = m_slots[slot]) != 0; slot = (slot + 1) & mask) {
            // entry - 1 counts shared entries only. Long texts take a table index without a shared
            // entry, so the two numberings drift apart and m_indexes translates.
            if (m_hashes[entry - 1] == hash && equals(entry - 1, text))
                return m_indexes[entry - 1];
        }
    }
    const quint32 index = m_count++;
    if (shareable && m_pool.size() < SharedPoolBudget) {
        m_slots[slot] = quint32(m_offsets.size()) + 1;
        m_offsets.append(quint32(m_pool.size()));
        m_hashes.append(hash);
        m_indexes.append(index);
        encode(m_pool, text);
    }
    encode(m_spoolBuffer, text);
    if (m_spoolBuffer.size() >= (1 << 20))
        spoolFlush();
    return index;
}

bool SharedStrings::equals(quint32 index, QStringView text) const
{
    const uchar *p = reinterpret_cast<const uchar *>(m_pool.constData()) + m_offsets[index];
    if (qsizetype(p[0] | (p[1] << 8)) != text.size())
        return false;
    const uchar *chars = p + 3;
    if (p[2] && LittleEndianHost)
        return std::memcmp(chars, text.utf16(), text.size() * 2) == 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = p[2] ? char16_t(chars[2 * i] | (chars[2 * i + 1] << 8)) : chars[i];
        if (c != text[i].unicode())
            return false;
    }
    return true;
}

void SharedStrings::grow()
{
    // The size stays a power of two, which the masks rely on. Entries go back in by their stored
    // hashes without a comparison, since they are known to differ.
    QList<quint32> table(qMax<qsizetype>(1024, m_slots.size() * 2), 0);
    const qsizetype mask = table.size() - 1;
    for (quint32 i = 0; i < quint32(m_offsets.size()); ++i) {
        qsizetype slot = m_hashes[i] & mask;
        while (table[slot])
            slot = (slot + 1) & mask;
        table[slot] = i + 1;
    }
    m_slots = std::move(table);
}

qint64 SharedStrings::write(quint64 at, const std::function<void(const QByteArray &)> &sink)
{
    spoolFlush();
    // The entries come back from the temporary file in order, a buffer at a time.
    QByteArray in;
    qsizetype inPos = 0;
    if (m_spool.isOpen() && !m_spool.seek(0))
        throw XlsError(QStringLiteral("The temporary file of the string table cannot be read: %1")
                           .arg(m_spool.errorString()));
    // Makes `need` unread bytes contiguous at inPos. It may move the buffer, so a pointer into it
    // has to be taken again afterwards, as p is below.
    auto ensure = [&](qsizetype need) {
        if (in.size() - inPos >= need)
            return;
        in.remove(0, inPos);
        inPos = 0;
        while (in.size() < need) {
            const QByteArray more = m_spool.read(qMax<qint64>(1 << 20, need - in.size()));
            if (more.isEmpty())
                throw XlsError(QStringLiteral("The temporary file of the string table cannot be read: %1")
                                   .arg(m_spool.errorString()));
            in += more;
        }
    };
    qint64 total = 0;
    QByteArray rec;
    auto start = [&](quint16 id) {
        rec.resize(0);
        le::u16(rec, id);
        le::u16(rec, 0);
    };
    auto flush = [&] {
        le::patch(rec, 2, quint16(rec.size() - 4));
        sink(rec);
        at += rec.size();
        total += rec.size();
    };
    auto room = [&] { return MaxRecordData - (rec.size() - 4); };

    // EXTSST points at every perBucket-th string, so a reader can seek into the table.
    const quint32 perBucket = qMax<quint32>(8, count() / 128 + 1);
    QByteArray ext;
    // With 10,000 strings a bucket holds 79, which gives 127 entries of 8 bytes. There are never
    // more than 128, so the index fits one record.
    le::u16(ext, quint16(perBucket));

    // A string's length and flag never split over records; its characters may, and each
    // continuation starts by repeating the flag.
    start(SstId);
    le::u32(rec, m_references);
    le::u32(rec, count());
    for (quint32 i = 0; i < count(); ++i) {
        ensure(3);
        const uchar *head = reinterpret_cast<const uchar *>(in.constData()) + inPos;
        const bool wide = head[2] != 0;
        const qsizetype unit = wide ? 2 : 1;
        const qsizetype length = qsizetype(head[0] | (head[1] << 8)) * unit;
        ensure(3 + length);
        const char *p = in.constData() + inPos;
        inPos += 3 + length;
        if (room() < 3 + unit) {
            flush();
            start(ContinueId);
        }
        // `at` is where the current record starts, so the entry holds the string's place in the
        // stream, then its offset in the record with the 4-byte header counted: 12 for the first
        // string, after the two totals. This has to follow the flush above, which may have moved
        // the string to a new record.
        if (i % perBucket == 0) {
            le::u32(ext, quint32(at + rec.size()));
            le::u16(ext, quint16(rec.size()));
            le::u16(ext, 0);
        }
        rec.append(p, 3);
        const char *chars = p + 3;
        for (qsizetype left = length; left > 0;) {
            // Rounds down to whole characters: a wide text with 5 bytes left takes 4, and with 1
            // left it goes on in a new record.
            const qsizetype fit = room() / unit * unit;
            if (fit == 0) {
                flush();
                start(ContinueId);
                le::u8(rec, wide ? 1 : 0);
                continue;
            }
            const qsizetype n = qMin(fit, left);
            rec.append(chars, n);
            chars += n;
            left -= n;
        }
    }
    flush();
    start(ExtSstId);
    rec += ext;
    flush();
    return total;
}
