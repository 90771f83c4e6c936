// libFuzzer: any bytes as a template either load and paint or are refused with a ReportError.

#include "platform/report/ReportError.h"
#include "platform/report/ReportRenderer.h"
#include "platform/report/ReportTemplate.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPdfWriter>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_template";
    static char *argv[] = {name, nullptr};
    // Built once, on the first input, and kept for the later ones, since Qt allows a single
    // application object per process. The platform variable comes first because the constructor
    // picks its plugin from it. argc and argv are static because the application keeps referring
    // to them.
    static QGuiApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    Q_UNUSED(app);

    ReportLayout layout;
    try {
        layout = ReportTemplate::parse(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)),
                                       QStringLiteral("fuzz"));
    } catch (const ReportError &) {
        // A refusal is a valid outcome; other exception types pass through and end the run.
        return 0;
    }
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QPdfWriter writer(&sink);
    writer.setResolution(72);
    const QVariantMap row{{QStringLiteral("id"), 7}, {QStringLiteral("memo_list_user"), QStringLiteral("ก ข ค")}};
    ReportRenderer::render(layout, {row}, &writer, {QDateTime::currentDateTime(), QLocale::c()});
    return 0;
}
