// libFuzzer: the parameter parser takes any statement text; every name it finds became one '?',
// and the text outside parameters is kept.

#include "platform/db/SqlParams.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString sql = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const ParsedSql p = parseSqlParams(sql);
    for (const QString &name : p.names)
        if (name.isEmpty())
            abort();
    if (p.text.count(QLatin1Char('?')) < p.names.size())
        abort();
    if (p.text.count(QLatin1Char('?')) - sql.count(QLatin1Char('?')) != p.names.size())
        abort();
    return 0;
}
