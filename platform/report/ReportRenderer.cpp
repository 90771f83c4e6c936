/*
 * Lays the bands of a report out on pages and draws them on a paint device. render() serves paged
 * Qt devices and writePdf() the cairo PDF device; both hand over to paintPages(), which tracks the
 * vertical position in millimetres, decides where a page ends and passes one band at a time with
 * its row to BandPainter. BandPainter converts to device pixels and draws the items. Texts for
 * searching are collected during the drawing when the caller gives a list for them.
 */
#include "ReportRenderer.h"

#include "DisplayFormat.h"
#include "ReportError.h"
#include "ReportFonts.h"
#include "platform/pdf/PdfDevice.h"

#include <QDir>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPalette>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <functional>

namespace {

// Draws single bands; where they go is the caller's decision. The painter must already be active,
// because the constructor reads the resolution from its device, and both painter and context are
// held by reference and must outlive this object. At 1200 dpi one millimetre is 1200 / 25.4, about
// 47.2 pixels.
class BandPainter {
public:
    BandPainter(QPainter &painter, const ReportContext &context)
        : m_painter(painter), m_context(context),
          m_pxPerMmX(painter.device()->logicalDpiX() / 25.4), m_pxPerMmY(painter.device()->logicalDpiY() / 25.4)
    {
    }

    QStringList *texts = nullptr; // what the current page shows, for searching

    // `top` and `left` in mm from the paper's corner.
    void paint(const ReportBand &band, double left, double top, const QVariantMap &row)
    {
        for (const ReportItem &item : band.items) {
            const QRectF box = toPx(item.box.translated(left, top));
            // Clip, font, pen and hints set for one item end with restore(); without the pair, the
            // clip of a field would cut the items after it.
            m_painter.save();
            switch (item.kind) {
            case ReportItem::Kind::Picture:
                m_painter.setRenderHint(QPainter::SmoothPixmapTransform);
                m_painter.drawImage(box, item.picture);
                break;
            case ReportItem::Kind::Text:
                paintLine(item, box, item.text, false);
                break;
            case ReportItem::Kind::Field:
                paintLine(item, box, DisplayFormat::format(row.value(item.column), item.format, m_context.locale), true);
                // A column missing from the row gives an invalid QVariant, which becomes an empty
                // text, and paintLine() then draws nothing.
                break;
            case ReportItem::Kind::Variable:
                paintLine(item, box, DisplayFormat::format(m_context.printedAt, item.format, m_context.locale), true);
                break;
            case ReportItem::Kind::Memo:
                paintMemo(item, box, DisplayFormat::plain(row.value(item.column)));
                break;
            }
            m_painter.restore();
        }
    }

private:
    QRectF toPx(const QRectF &mm) const
    {
        return QRectF(mm.x() * m_pxPerMmX, mm.y() * m_pxPerMmY, mm.width() * m_pxPerMmX, mm.height() * m_pxPerMmY);
    }

    QColor colorOf(const ReportItem &item) const
    {
        return item.windowTextColor ? QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText)
                                    : item.color;
    }

    // One line at the top of the box. A caption is as wide as itself; a value too wide for
    // its box starts at the box's left edge and is cut after the last whole letter that fits.
    void paintLine(const ReportItem &item, const QRectF &box, QString text, bool cut)
    {
        if (text.isEmpty())
            return;
        const QFont font = ReportFonts::resolve(item.font);
        const QFontMetricsF metrics(font, m_painter.device());
        double width = metrics.horizontalAdvance(text);
        if (cut && width > box.width()) {
            text = fittingStart(text, metrics, box.width());
            // With the width set to the box's, the alignment below yields the left edge: in a box
            // from 100 to 200, right alignment gives 200 - 100 = 100.
            width = box.width();
        }
        double x = box.left();
        if (item.alignment & Qt::AlignHCenter)
            x = box.center().x() - width / 2;
        else if (item.alignment & Qt::AlignRight)
            x = box.right() - width;
        if (cut) {
            // Only sideways: the marks above and below Thai letters may reach past a box
            // that is as tall as the type.
            m_painter.setClipRect(QRectF(box.left(), box.top() - box.height(), box.width(), 3 * box.height()));
        }
        // Recorded after the cutting, so a search finds what the page shows and not the lost end.
        if (texts)
            texts->append(text);
        m_painter.setFont(font);
        m_painter.setPen(colorOf(item));
        m_painter.drawText(QPointF(x, box.top() + metrics.ascent()), text);
    }

    // The longest beginning of `text` that ends on a letter boundary (a Thai letter keeps its
    // marks) and fits into `width`.
    static QString fittingStart(const QString &text, const QFontMetricsF &metrics, double width)
    {
        QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, text);
        qsizetype fits = 0;
        for (qsizetype at = letters.toNextBoundary(); at > 0; at = letters.toNextBoundary()) {
            // The whole beginning is measured anew each time, since shaping and kerning keep
            // single widths from simply adding up. If even the first letter is too wide, the
            // result is empty.
            if (metrics.horizontalAdvance(text.left(at)) > width)
                break;
            fits = at;
        }
        return text.left(fits);
    }

    // Several lines broken at the box's width, only the lines that fit wholly into the box.
    void paintMemo(const ReportItem &item, const QRectF &box, QString text)
    {
        if (text.isEmpty())
            return;
        // The pairs go first, or a stray \r would stay in the text. QTextLayout breaks lines at
        // LineSeparator, not at \n.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        const QFont font = ReportFonts::resolve(item.font);
        const QFontMetricsF metrics(font, m_painter.device());

        QTextOption option(item.alignment | Qt::AlignTop);
        option.setWrapMode(item.wrap == ReportItem::Wrap::Anywhere ? QTextOption::WrapAnywhere
                                                                   : QTextOption::WrapAtWordBoundaryOrAnywhere);
        QTextLayout layout(text, font, m_painter.device());
        layout.setTextOption(option);
        layout.beginLayout();
        double y = 0;
        const double limit = box.height() + 0.01 * m_pxPerMmY;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // The width decides how much text the line takes, so it must be set before the next
            // createLine().
            line.setLineWidth(box.width());
            // With ascent 8, descent 2, line spacing 12 and a box 30 high, the lines at 0 and 12
            // fit; the third would end at 34 and is left out. A box lower than one line shows
            // nothing.
            if (y + metrics.ascent() + metrics.descent() > limit) {
                line.setPosition(QPointF(0, -1e9)); // laid out but never drawn
                break;
            }
            line.setPosition(QPointF(0, y));
            y += metrics.lineSpacing();
        }
        layout.endLayout();

        m_painter.setPen(colorOf(item));
        m_painter.setClipRect(QRectF(box.left(), box.top() - box.height(), box.width(), 3 * box.height()));
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            if (line.position().y() < 0)
                continue;
            line.draw(&m_painter, box.topLeft());
            if (texts)
                texts->append(text.mid(line.textStart(), line.textLength()));
        }
    }

    QPainter &m_painter;
    const ReportContext &m_context;
    double m_pxPerMmX;
    double m_pxPerMmY;
};

} // namespace

namespace ReportRenderer {

void preparePage(const ReportLayout &layout, QPagedPaintDevice *device)
{
    // QPageSize gets the portrait size and the orientation turns it: a layout of 297 x 210 becomes
    // 210 x 297 with Landscape.
    const bool landscape = layout.pageSize.width() > layout.pageSize.height();
    const QSizeF portrait = landscape ? layout.pageSize.transposed() : layout.pageSize;
    QPageLayout page(QPageSize(portrait, QPageSize::Millimeter), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(), QPageLayout::Millimeter);
    // Full-page mode puts the painter's origin at the paper's corner, from which BandPainter
    // measures; the layout's margins are added in paintPages().
    page.setMode(QPageLayout::FullPageMode);
    device->setPageLayout(page);
}

namespace {

// Title once, header on every page, one detail band per row, footer at every page's foot;
// `newPage` ends a page and starts the next.
int paintPages(const ReportLayout &layout, const QList<QVariantMap> &rows, QPaintDevice *device,
               const std::function<void()> &newPage, const ReportContext &context, QList<QStringList> *pageTexts)
{
    QPainter painter;
    if (!painter.begin(device))
        throw ReportError(QStringLiteral("The report cannot be drawn on its output device"));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    BandPainter bands(painter, context);
    const ReportBand *title = layout.band(ReportBand::Kind::Title);
    const ReportBand *header = layout.band(ReportBand::Kind::Header);
    const ReportBand *detail = layout.band(ReportBand::Kind::Detail);
    const ReportBand *footer = layout.band(ReportBand::Kind::Footer);
    const double left = layout.margins.left();
    // Also the lower limit for detail bands: a page 297 high with a bottom margin of 10 and a
    // footer of 12 gives 275.
    const double footerTop = layout.pageSize.height() - layout.margins.bottom() - (footer ? footer->height : 0);
    static const QVariantMap noRow;

    auto collectTexts = [&] {
        if (pageTexts) {
            // `bands.texts` points into the list, and append() may move its elements, so the
            // pointer is taken again for each page.
            pageTexts->append(QStringList());
            bands.texts = &pageTexts->last();
        }
    };
    if (pageTexts)
        pageTexts->clear();
    collectTexts();

    int pages = 1;
    double y = layout.margins.top();
    // An index outside the rows yields the empty row, which is static so that the returned
    // reference stays valid. The header gets the row that opens its page, the footer the last row
    // printed on it.
    auto pageRow = [&](qsizetype i) -> const QVariantMap & { return i >= 0 && i < rows.size() ? rows.at(i) : noRow; };
    auto startPageHeader = [&](qsizetype i) {
        if (header) {
            bands.paint(*header, left, y, pageRow(i));
            y += header->height;
        }
    };
    auto endPage = [&](qsizetype i) {
        if (footer)
            bands.paint(*footer, left, footerTop, pageRow(i));
    };

    if (title) {
        bands.paint(*title, left, y, pageRow(0));
        y += title->height;
    }
    startPageHeader(0);
    // With a top margin of 10, title 20, header 10, detail 8 and `footerTop` 275, the first page
    // begins its rows at 40 and takes 29; later pages begin at 20 and take up to 31, so 50 rows
    // give 2 pages. Without a detail band no row is printed.
    for (qsizetype i = 0; i < rows.size() && detail; ++i) {
        // The loader made sure that one detail band fits below a header.
        if (y + detail->height > footerTop + 1e-6) {
            // The order matters: the footer and its texts belong to the old page, so the new text
            // list and the header may begin only after newPage().
            endPage(i - 1);
            newPage();
            ++pages;
            y = layout.margins.top();
            collectTexts();
            startPageHeader(i);
        }
        bands.paint(*detail, left, y, rows.at(i));
        y += detail->height;
    }
    // Without rows the report is still one page, its bands filled from the empty row.
    endPage(rows.isEmpty() ? 0 : rows.size() - 1);
    painter.end();
    return pages;
}

} // namespace

int render(const ReportLayout &layout, const QList<QVariantMap> &rows, QPagedPaintDevice *device,
           const ReportContext &context, QList<QStringList> *pageTexts)
{
    // Must come before paintPages() opens its painter, so that the first page already has the
    // layout's size.
    preparePage(layout, device);
    return paintPages(layout, rows, device, [device] { device->newPage(); }, context, pageTexts);
}

void writePdf(const ReportLayout &layout, const QList<QVariantMap> &rows, const QString &pdfPath, const QString &title,
              const ReportContext &context)
{
    auto cannotWrite = [&](const QString &why) {
        return ReportError(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(pdfPath), why));
    };
    // The same resolution as Qt's PDF writer: text is measured alike on every device.
    PdfDevice pdf(pdfPath, layout.pageSize, 1200);
    if (!pdf.errorString().isEmpty())
        throw cannotWrite(pdf.errorString());
    pdf.setTitle(title);
    pdf.setCreator(QStringLiteral("VelmoraApp"));
    // preparePage() is not needed here, as PdfDevice got its page size in the constructor.
    // paintPages() ends its painter before returning, which finish() requires.
    paintPages(layout, rows, &pdf, [&pdf] { pdf.newPage(); }, context, nullptr);
    if (!pdf.finish())
        throw cannotWrite(pdf.errorString());
}

} // namespace ReportRenderer
