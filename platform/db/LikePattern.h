#pragma once
// A LIKE pattern that finds a typed text literally anywhere in a value: the user's '%', '_' and
// the escape character match only themselves. Use with "LIKE :pattern ESCAPE '!'" ('!' rather
// than a backslash, which would depend on the server's sql_mode).

#include <QString>

inline QString likeContains(const QString &text)
{
    QString p;
    p.reserve(text.size() + 2);
    p += QLatin1Char('%');
    for (const QChar c : text) {
        if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            p += QLatin1Char('!');
        p += c;
    }
    p += QLatin1Char('%');
    return p;
}
