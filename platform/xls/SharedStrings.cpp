#include "platform/xls/SharedStrings.h"

#include "platform/xls/LittleEndian.h"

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

quint32 SharedStrings::add(QStringView text)
{
    ++m_references;
    const size_t h = qHash(text, 0);
    const quint32 hash = quint32(h ^ (quint64(h) >> 32));
    if (m_slots.size() < 2 * (m_offsets.size() + 1))
        grow();
    const qsizetype mask = m_slots.size() - 1;
    qsizetype slot = hash & mask;
    for (quint32 entry; (entry = m_slots[slot]) != 0; slot = (slot + 1) & mask) {
        if (m_hashes[entry - 1] == hash && equals(entry - 1, text))
            return entry - 1;
    }
    const quint32 index = count();
    m_slots[slot] = index + 1;
    m_offsets.append(quint32(m_pool.size()));
    m_hashes.append(hash);

    // One byte a character when they all fit, else UTF-16LE.
    const bool wide = needsWideChars(text);
    le::u16(m_pool, quint16(text.size()));
    le::u8(m_pool, wide ? 1 : 0);
    if (!wide) {
        for (QChar c : text)
            m_pool.append(char(c.unicode()));
    } else if (LittleEndianHost) {
        m_pool.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    } else {
        for (QChar c : text)
            le::u16(m_pool, c.unicode());
    }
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
    QList<quint32> table(qMax<qsizetype>(1024, m_slots.size() * 2), 0);
    const qsizetype mask = table.size() - 1;
    for (quint32 i = 0; i < count(); ++i) {
        qsizetype slot = m_hashes[i] & mask;
        while (table[slot])
            slot = (slot + 1) & mask;
        table[slot] = i + 1;
    }
    m_slots = std::move(table);
}

qint64 SharedStrings::write(quint64 at, const std::function<void(const QByteArray &)> &sink) const
{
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
    le::u16(ext, quint16(perBucket));

    // A string's length and flag never split over records; its characters may, and each
    // continuation starts by repeating the flag.
    start(SstId);
    le::u32(rec, m_references);
    le::u32(rec, count());
    for (quint32 i = 0; i < count(); ++i) {
        const char *p = m_pool.constData() + m_offsets[i];
        const bool wide = p[2] != 0;
        const qsizetype unit = wide ? 2 : 1;
        if (room() < 3 + unit) {
            flush();
            start(ContinueId);
        }
        if (i % perBucket == 0) {
            le::u32(ext, quint32(at + rec.size()));
            le::u16(ext, quint16(rec.size()));
            le::u16(ext, 0);
        }
        rec.append(p, 3);
        const char *chars = p + 3;
        for (qsizetype left = qsizetype(uchar(p[0]) | (uchar(p[1]) << 8)) * unit; left > 0;) {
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
