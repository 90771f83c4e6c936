/*
 * Converts between Qt's UTF-16 text and one-byte TIS-620, one unit to one byte, so a result is as
 * long as its input. The directions treat trouble differently: encode throws on a character it
 * cannot hold, while decode puts U+FFFD for an unassigned byte, and encode would then refuse that
 * text.
 */
#include "Tis620.h"

#include "DbError.h"

namespace {
// The gaps 0xDB-0xDE and 0xFC-0xFF count as unassigned. Both tests describe the same ranges,
// shifted by a constant: U+0E01 - 0x0E00 + 0xA0 = 0xA1.
inline bool thaiByte(unsigned char b) { return (b >= 0xA1 && b <= 0xDA) || (b >= 0xDF && b <= 0xFB); }
inline bool thaiChar(char16_t c) { return (c >= 0x0E01 && c <= 0x0E3A) || (c >= 0x0E3F && c <= 0x0E5B); }
} // namespace

namespace Tis620 {

// Applies the same test as encode, so -1 means encode will accept the text.
qsizetype firstUnencodable(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= 0x80 && !thaiChar(c))
            return i;
    }
    return -1;
}

QByteArray encode(const QString &text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    char *p = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80) {
            *p++ = char(c);
        } else if (thaiChar(c)) {
            *p++ = char(c - 0x0E00 + 0xA0);
        } else {
            // Name the whole character, also when it is a surrogate pair (an emoji).
            const uint code = text.at(i).isHighSurrogate() && i + 1 < text.size()
                                  ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                                  : uint(c);
            // U+1F600 takes two UTF-16 units, so both are quoted in the message.
            const qsizetype len = code > 0xFFFF ? 2 : 1;
            // Said in Thai: it reaches the user as it stands (a search or a save).
            throw DbError(QStringLiteral("ใช้ตัวอักษร \"%1\" (U+%2) กับฐานข้อมูลไม่ได้: ฐานข้อมูลเก็บข้อความภาษาไทย"
                                         "แบบ TIS-620 ซึ่งไม่มีตัวอักษรนี้ กรุณาแก้ไขข้อความแล้วลองอีกครั้ง")
                              .arg(text.mid(i, len), QString::number(code, 16).toUpper().rightJustified(4, u'0')));
        }
    }
    return out;
}

QString decode(const char *data, qsizetype size)
{
    QString out(size, Qt::Uninitialized);
    QChar *q = out.data();
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char b = static_cast<unsigned char>(data[i]);
        if (b < 0x80)
            *q++ = QChar(b);
        else if (thaiByte(b))
            *q++ = QChar(char16_t(b - 0xA0 + 0x0E00));
        else
            *q++ = QChar(0xFFFD);
    }
    return out;
}

} // namespace Tis620
