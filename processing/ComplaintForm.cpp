#include "ComplaintForm.h"

#include "platform/report/ReportError.h"
#include "platform/report/ReportPreviewDialog.h"
#include "platform/report/ReportRenderer.h"
#include "platform/report/ReportTemplate.h"

#include <QDir>
#include <QFile>
#include <QPdfWriter>
#include <QPrinter>

namespace ComplaintForm {

namespace {
ReportContext contextFor(const Clock &clock)
{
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
    const ReportContext context = contextFor(clock);
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Report"));
    ReportRenderer::preparePage(layout, &printer);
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
    {
        // QPdfWriter only says that it failed; find out why first.
        QFile probe(pdfPath);
        if (!probe.open(QIODevice::WriteOnly))
            throw ReportError(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(pdfPath), probe.errorString()));
    }
    QPdfWriter writer(pdfPath);
    writer.setTitle(QStringLiteral("Report"));
    writer.setCreator(QStringLiteral("VelmoraApp"));
    ReportRenderer::render(layout, {row}, &writer, contextFor(clock));
}

} // namespace ComplaintForm
