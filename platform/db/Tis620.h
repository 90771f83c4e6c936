#pragma once
// The Thai TIS-620 character set on the wire. Bytes 0x00-0x7F are ASCII; 0xA1-0xDA and
// 0xDF-0xFB are the Thai block U+0E01-U+0E3A and U+0E3F-U+0E5B.

#include <QByteArray>
#include <QString>

namespace Tis620 {
// Throws DbError naming the first character that TIS-620 cannot hold.
QByteArray encode(const QString &text);
// Index of the first character TIS-620 cannot hold, or -1.
qsizetype firstUnencodable(const QString &text);
QString decode(const char *data, qsizetype size);
inline QString decode(const QByteArray &b) { return decode(b.constData(), b.size()); }
} // namespace Tis620
