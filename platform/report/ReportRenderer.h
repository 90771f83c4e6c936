#pragma once
// Paints a banded layout with rows of data: the preview's and the printer's QPrinter and the
// PDF file (platform/pdf, whose text layer reads back as printed) go through this one path.

#include "ReportLayout.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QStringList>
#include <QVariantMap>

class QPagedPaintDevice;

struct ReportContext {
    QDateTime printedAt; // the "printDate" variable
    QLocale locale;      // month and day names
};

namespace ReportRenderer {

// Sets the device's page to the layout's paper with no margins of its own (the layout's
// margins are painted by position). Call before painting; the preview calls it before it
// asks for the pages.
void preparePage(const ReportLayout &layout, QPagedPaintDevice *device);

// Title once, header on every page, one detail band per row, footer at every page's foot.
// Returns the number of pages; `pageTexts`, if given, receives the texts drawn on each page.
// Throws ReportError if the device cannot be painted on.
int render(const ReportLayout &layout, const QList<QVariantMap> &rows, QPagedPaintDevice *device,
           const ReportContext &context, QList<QStringList> *pageTexts = nullptr);

// render() into a PDF file whose text layer holds the texts as drawn; `title` is the
// document's title. Throws ReportError, naming the file, when it cannot be written; a file
// already there is then left as it was.
void writePdf(const ReportLayout &layout, const QList<QVariantMap> &rows, const QString &pdfPath,
              const QString &title, const ReportContext &context);

} // namespace ReportRenderer
