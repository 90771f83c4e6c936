// render-form ROW.json OUT.pdf [--date YYYY-MM-DD]
// Developer tool: renders the complaint form template found beside this program
// (Report/Report_001.rtm) with one row, a JSON object of column names and values, into a PDF.

#include "ComplaintForm.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <exception>

namespace {
int usage()
{
    std::fputs("usage: render-form ROW.json OUT.pdf [--date YYYY-MM-DD]\n", stderr);
    return 2;
}
} // namespace

int main(int argc, char *argv[])
{
    // A tool without windows: no display needed. Windows always has its own desktop.
#ifndef Q_OS_WIN
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);

    QDate printDate = QDate::currentDate();
    const qsizetype dateAt = args.indexOf(QStringLiteral("--date"));
    if (dateAt >= 0) {
        if (dateAt + 1 >= args.size())
            return usage();
        printDate = QDate::fromString(args.at(dateAt + 1), Qt::ISODate);
        if (!printDate.isValid())
            return usage();
        args.remove(dateAt, 2);
    }
    if (args.size() != 2)
        return usage();

    QFile rowFile(args.at(0));
    if (!rowFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "render-form: cannot read %s: %s\n", qPrintable(args.at(0)), qPrintable(rowFile.errorString()));
        return 1;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(rowFile.readAll(), &error);
    if (!doc.isObject()) {
        std::fprintf(stderr, "render-form: %s is not a JSON object (%s)\n", qPrintable(args.at(0)), qPrintable(error.errorString()));
        return 1;
    }
    try {
        ComplaintForm::writePdf(args.at(1), QCoreApplication::applicationDirPath(), doc.object().toVariantMap(),
                                [printDate] { return QDateTime(printDate, QTime(12, 0)); });
    } catch (const std::exception &e) {
        std::fprintf(stderr, "render-form: %s\n", e.what());
        return 1;
    }
    return 0;
}
