/*
 * Turns the XML that pdftotext prints into pages and word boxes, then searches them by position
 * and text. read() fills both lists in document order and converts points to millimetres. find()
 * gets one line from wordsBetween() and compares it through baseLetters(), which is applied to
 * both sides so that lost or split Thai marks do not matter.
 */
#include "PdfText.h"

#include "tests/support/HostProcess.h"

#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>

namespace {
// An inch is 25.4 mm or 72 points, so a width of 595 points becomes about 209.9 mm.
constexpr double kMmPerPt = 25.4 / 72;
}

QString baseLetters(const QString &text)
{
    QString out;
    for (QChar c : text) {
        // Marks, and the private-use shapes of marks that the Thai fonts carry.
        if (c.isMark() || c.category() == QChar::Other_PrivateUse || c.isSpace())
            continue;
        out += c.unicode() == 0x0E33 ? QChar(0x0E32) : c; // sara am comes back as nikhahit + sara aa
    }
    return out;
}

PdfText PdfText::read(const QString &pdfPath)
{
    PdfText result;
    const HostProcess::Result p = HostProcess::run(
        QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), HostProcess::hostPath(pdfPath), QStringLiteral("-")}, {}, 60000);
    if (!p.finished || p.exitCode != 0) {
        QTest::qFail(qPrintable(QStringLiteral("pdftotext failed: ") + QString::fromUtf8(p.err)), __FILE__, __LINE__);
        return result;
    }
    QXmlStreamReader xml(p.out);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto a = xml.attributes();
        if (xml.name() == QLatin1String("page")) {
            result.pages.append(QSizeF(a.value(QLatin1String("width")).toDouble() * kMmPerPt,
                                       a.value(QLatin1String("height")).toDouble() * kMmPerPt));
        } else if (xml.name() == QLatin1String("word")) {
            PdfWord w;
            // A word's element lies inside its page's element, so the page last appended is the
            // word's own, counted from 0.
            w.page = int(result.pages.size()) - 1;
            const double x0 = a.value(QLatin1String("xMin")).toDouble(), y0 = a.value(QLatin1String("yMin")).toDouble();
            const double x1 = a.value(QLatin1String("xMax")).toDouble(), y1 = a.value(QLatin1String("yMax")).toDouble();
            w.box = QRectF(QPointF(x0, y0) * kMmPerPt, QPointF(x1, y1) * kMmPerPt);
            // This moves the reader past the word's end, so the attributes are taken before it.
            w.text = xml.readElementText();
            result.words.append(w);
        }
    }
    return result;
}

QList<PdfWord> PdfText::wordsBetween(double top, double bottom, int page) const
{
    QList<PdfWord> out;
    for (const PdfWord &w : words)
        if (w.page == page && w.box.top() >= top && w.box.top() < bottom && !baseLetters(w.text).isEmpty())
            out.append(w);
    std::sort(out.begin(), out.end(), [](const PdfWord &a, const PdfWord &b) {
        return qAbs(a.box.top() - b.box.top()) > 0.5 ? a.box.top() < b.box.top() : a.box.left() < b.box.left();
    });
    return out;
}

QList<QRectF> PdfText::find(const QString &text, double top, int page) const
{
    // The line as one string of base letters, each letter with its share of its word's width.
    QString line;
    // One entry per letter of `line`, so a match position indexes them directly. In a word of four
    // letters, 20 mm wide and starting at 10 mm, the second letter runs from 15 to 20 mm.
    QList<double> from, to, tops;
    for (const PdfWord &w : wordsBetween(top - 0.5, top + 0.5, page)) {
        const QString letters = baseLetters(w.text);
        for (qsizetype i = 0; i < letters.size(); ++i) {
            line += letters.at(i);
            from.append(w.box.left() + w.box.width() * double(i) / double(letters.size()));
            to.append(w.box.left() + w.box.width() * double(i + 1) / double(letters.size()));
            tops.append(w.box.top());
        }
    }
    const QString wanted = baseLetters(text);
    QList<QRectF> found;
    // Blanks are gone, so a match may span words. Searching on from the next letter also finds
    // overlapping matches. The box is always 1 mm high, whatever the font size.
    for (qsizetype at = line.indexOf(wanted); at >= 0 && !wanted.isEmpty(); at = line.indexOf(wanted, at + 1))
        found.append(QRectF(QPointF(from.at(at), tops.at(at)), QPointF(to.at(at + wanted.size() - 1), tops.at(at) + 1)));
    return found;
}
