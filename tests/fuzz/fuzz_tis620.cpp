// libFuzzer: decoding any bytes never crashes; text TIS-620 can hold encodes back to the same
// bytes; text it cannot hold is refused with a DbError, never cut or replaced.

#include "platform/db/DbError.h"
#include "platform/db/Tis620.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = Tis620::decode(bytes);
    if (text.size() != bytes.size())
        abort();
    if (Tis620::firstUnencodable(text) < 0) {
        if (Tis620::encode(text) != bytes)
            abort();
    }
    // The same bytes read as UTF-8 (emoji, combining marks, lone surrogates).
    const QString utf8 = QString::fromUtf8(bytes);
    const qsizetype bad = Tis620::firstUnencodable(utf8);
    try {
        const QByteArray out = Tis620::encode(utf8);
        if (bad >= 0 || out.size() != utf8.size() || Tis620::decode(out) != utf8)
            abort();
    } catch (const DbError &) {
        if (bad < 0)
            abort();
    }
    return 0;
}
