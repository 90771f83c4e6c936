#pragma once
// The printed complaint form: one A4 page for one complaint row, laid out by the template
// "Report/Report_001.rtm" in the program's folder, which is read afresh at every printing.

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <functional>

class QWidget;

namespace ComplaintForm {

// The date of printing comes from here; tests set their own.
using Clock = std::function<QDateTime()>;

// <programFolder>/Report/Report_001.rtm
QString templatePath(const QString &programFolder);

// Shows the modal print preview of the row's page; printing from it goes through the print
// dialog under the job name "Report". Throws ReportError before any preview when the template
// is missing ("File not found: <path>") or is no valid layout.
void preview(QWidget *parent, const QString &programFolder, const QVariantMap &row, const Clock &clock = {});

// The same page into a PDF file. Throws ReportError as preview() does, or when the file
// cannot be written.
void writePdf(const QString &pdfPath, const QString &programFolder, const QVariantMap &row,
              const Clock &clock = {});

} // namespace ComplaintForm
