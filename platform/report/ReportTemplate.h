#pragma once
// Reads a report layout from its template file: a JSON document of our own (see
// ReportTemplate.cpp for the keys). Every fault throws ReportError naming the file and the fault.

#include "ReportLayout.h"

#include <QByteArray>
#include <QString>

namespace ReportTemplate {

// Throws ReportError "File not found: <path>" when the file does not exist.
ReportLayout load(const QString &path);

// `name` is what error texts call the document (normally its path).
ReportLayout parse(const QByteArray &json, const QString &name);

} // namespace ReportTemplate
