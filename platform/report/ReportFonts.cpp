#include "ReportFonts.h"

#include <QFontDatabase>

namespace ReportFonts {

namespace {
bool installed(const QString &family)
{
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}
} // namespace

QFont resolve(const ReportFont &f)
{
    QString family = f.family;
    double size = f.size;
    if (!installed(family) && family.startsWith(QLatin1String("TH Sarabun"), Qt::CaseInsensitive)
        && installed(QStringLiteral("Laksaman"))) {
        family = QStringLiteral("Laksaman");
        size *= 0.66;
    }
    QFont font(family);
    font.setPointSizeF(size);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    // Metrics of the outlines, not of the screen's hinted pixels: the page measures the same
    // in the preview, on paper and in a PDF.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace ReportFonts
