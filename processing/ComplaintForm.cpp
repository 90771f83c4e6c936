/*
 * Loads the report template, joins it with one complaint row and a print context, and passes them
 * to ReportRenderer, through a preview dialog or straight into a PDF.
 */
#include "ComplaintForm.h"

#include "platform/report/ReportPreviewDialog.h"
#include "platform/report/ReportRenderer.h"
#include "platform/report/ReportTemplate.h"

#include <QDir>
#include <QPrinter>

namespace ComplaintForm {

namespace {
ReportContext contextFor(const Clock &clock)
{
    // An empty std::function throws when called, so the default clock falls back to the current
    // time.
    return ReportContext{clock ? clock() : QDateTime::currentDateTime(), QLocale::system()};
}
} // namespace

QString templatePath(const QString &programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("Report/Report_001.rtm"));
}

void preview(QWidget *parent, const QString &programFolder, const QVariantMap &row, const Clock &clock)
{
    const ReportLayout layout = ReportTemplate::load(templatePath(programFolder));
    // Taken once, so pages drawn again for the preview or the printer share one time.
    const ReportContext context = contextFor(clock);
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Report"));
    ReportRenderer::preparePage(layout, &printer);
    // The callback holds references to layout, row and context; exec() blocks, so these outlive
    // its use.
    ReportPreviewDialog dialog(
        &printer,
        [&](QPrinter *target, QList<QStringList> *pageTexts) {
            ReportRenderer::render(layout, {row}, target, context, pageTexts);
        },
        parent);
    dialog.exec();
}

void writePdf(const QString &pdfPath, const QString &programFolder, const QVariantMap &row, const Clock &clock)
{
    const ReportLayout layout = ReportTemplate::load(templatePath(programFolder));
    ReportRenderer::writePdf(layout, {row}, pdfPath, QStringLiteral("Report"), contextFor(clock));
}

} // namespace ComplaintForm
