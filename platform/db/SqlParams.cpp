/*
 * Copies a statement from left to right, one token per round of the loop, and takes its named
 * parameters out on the way. Each branch consumes a whole literal, comment or parameter and leaves
 * i just behind it, so a colon inside quotes or a comment is never looked at as a parameter. The
 * nth name collected belongs to the nth '?' written here, and a repeated name is listed again.
 */
#include "SqlParams.h"

namespace {
bool identStart(QChar c) { return c.isLetter() || c == u'_'; }
bool identChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }
} // namespace

ParsedSql parseSqlParams(const QString &sql)
{
    ParsedSql out;
    out.text.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == u'\'' || c == u'"' || c == u'`') {
            // A quoted literal or identifier: copied as it stands. Backslash escapes apply
            // inside string literals, a doubled quote stands for itself.
            qsizetype j = i + 1;
            while (j < n) {
                const QChar d = sql.at(j);
                if (d == u'\\' && c != u'`') {
                    j += 2;
                    continue;
                }
                if (d == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // For an unclosed literal, j is n, or n + 1 after a trailing backslash; the clamp
            // keeps the slice inside the text.
            j = qMin(j + 1, n);
            out.text += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == u'#' || (c == u'-' && i + 2 < n && sql.at(i + 1) == u'-' && sql.at(i + 2).isSpace())) {
            // Two dashes open a comment only before whitespace, so 5--3 stays arithmetic. The line
            // break is left for the next round.
            qsizetype j = sql.indexOf(u'\n', i);
            j = j < 0 ? n : j;
            out.text += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            qsizetype j = sql.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out.text += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == u':' && i + 1 < n && identStart(sql.at(i + 1))
                   && (i == 0 || sql.at(i - 1) != u':')) {
            // ':=' does not get here because '=' cannot start a name, nor does 12:30, as a digit
            // cannot either.
            qsizetype j = i + 1;
            while (j < n && identChar(sql.at(j)))
                ++j;
            out.names << sql.mid(i + 1, j - i - 1);
            out.text += u'?';
            i = j;
        } else {
            out.text += c;
            ++i;
        }
    }
    return out;
}
