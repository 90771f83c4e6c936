#pragma once
// Finds the named parameters (:name) of a statement and replaces each with '?', skipping quoted
// literals, quoted identifiers, comments and ':=' assignments.

#include <QString>
#include <QStringList>

struct ParsedSql {
    QString text;       // the statement with '?' in place of each parameter
    QStringList names;  // parameter names in order of appearance (repeats included)
};

ParsedSql parseSqlParams(const QString &sql);
