#pragma once
// Appending and patching little-endian integers in byte buffers: both file formats of this
// library store every number that way.

#include <QByteArray>
#include <QtEndian>

namespace le {

template <typename T> inline void append(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

inline void u8(QByteArray &out, quint8 v) { out.append(char(v)); }
inline void u16(QByteArray &out, quint16 v) { append(out, v); }
inline void u32(QByteArray &out, quint32 v) { append(out, v); }
inline void u64(QByteArray &out, quint64 v) { append(out, v); }

template <typename T> inline void patch(QByteArray &out, qsizetype at, T value)
{
    qToLittleEndian(value, out.data() + at);
}

} // namespace le
