// The chart painter's geometry, read from its layout results: circular pies on any page shape,
// a colour for every slice and bar, percentage marks that add up and do not overlap, bars that
// thin out, a legend that wraps and elides; then the widget's tooltip, picture and files.

#include "platform/charts/ChartPainter.h"
#include "platform/charts/ChartView.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

namespace {

// Makes n labelled rows whose counts look random but are the same on every run, so two calls with
// equal arguments describe the same chart. A linear congruential step in wrapping 32-bit
// arithmetic drives it, and the upper 16 bits pick a count from 1 to 500. With seed 7 the first x
// is 3429651764, its upper half is 52332, and the count is 1 + 332 = 333. No count is 0, so tests
// may divide by it.
QList<ChartRow> makeRows(int n, int seed = 7)
{
    QList<ChartRow> rows;
    quint32 x = quint32(seed);
    for (int i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        rows << ChartRow{QStringLiteral("อำเภอที่ %1 ตำบลทดสอบ").arg(i + 1), qint64(1 + (x >> 16) % 500)};
    }
    return rows;
}

ChartOptions pieOptions(bool view3D)
{
    ChartOptions s;
    s.kind = ChartOptions::Pie;
    s.view3D = view3D;
    s.title = {QStringLiteral("กราฟสรุปจำนวนเรื่องร้องเรียนแยกตามประเภทการร้องเรียน"), QString()};
    return s;
}

// The reversed legend and the spacing of 5 are relied on by
// legendListsLabelsInReverseWithItsSpacing(); change them together.
ChartOptions barOptions(bool view3D = true)
{
    ChartOptions s;
    s.kind = ChartOptions::Bars;
    s.view3D = view3D;
    s.title = {QStringLiteral("กราฟสรุปจำนวนเรื่องร้องเรียนแยกตามพื้นที่")};
    s.reverseLegend = true;
    s.legendSpacing = 5;
    return s;
}

// Computes the geometry without painting. The area starts at (0, 0), so its coordinates can be
// used directly as pixel positions in an image of the same size.
ChartLayout layoutOf(const ChartOptions &options, const QList<ChartRow> &rows, QSize size)
{
    return ChartPainter::layout(options, rows, QRectF(QPointF(0, 0), QSizeF(size)));
}

// Allows half a unit of rounding on each side. Qt treats a rectangle without width or height as
// contained in nothing, so an unset inner rectangle fails too.
bool inside(const QRectF &outer, const QRectF &inner)
{
    return outer.adjusted(-0.5, -0.5, 0.5, 0.5).contains(inner);
}

// Counts overlapping pairs, not rectangles. One of each pair is shrunk by half a unit per side, so
// touching neighbours pass: a box spanning 0 to 10 is tested as 0.5 to 9.5, and a neighbour
// starting at 9.6 is not counted.
int overlaps(const QList<QRectF> &rects)
{
    int n = 0;
    for (int i = 0; i < rects.size(); ++i)
        for (int j = i + 1; j < rects.size(); ++j)
            if (rects[i].adjusted(0.5, 0.5, -0.5, -0.5).intersects(rects[j]))
                ++n;
    return n;
}

} // namespace

// Qt Test calls the private slots in the order they are declared, and runs a slot once per row of
// the table filled by the slot of the same name ending in _data. The geometry tests compare
// numbers from layoutOf() with rules rather than fixed pixel positions, so they do not depend on
// exact font sizes. The later tests go through rendered images, PDF files and the live widget.
class TestCharts : public QObject {
    Q_OBJECT

private slots:
    void pieStaysCircularOnAnyPageShape_data()
    {
        QTest::addColumn<bool>("view3D");
        QTest::addColumn<QSize>("size");
        // Both views meet a page limited by its height, one limited by its width, and a small one
        // where labels and legend compete with the disc for room.
        for (bool v : {true, false}) {
            const char *kind = v ? "3D" : "flat";
            QTest::addRow("%s wide", kind) << v << QSize(1900, 500);
            QTest::addRow("%s tall", kind) << v << QSize(500, 1200);
            QTest::addRow("%s small", kind) << v << QSize(420, 300);
        }
    }
    void pieStaysCircularOnAnyPageShape()
    {
        QFETCH(bool, view3D);
        QFETCH(QSize, size);
        const QList<ChartRow> rows = makeRows(5);
        // The disc's height to width is fixed by the view alone (a square page shows it).
        const ChartLayout square = layoutOf(pieOptions(view3D), rows, QSize(800, 800));
        // The reference ratio is measured instead of written down, so the tilt of the 3D view can
        // change without touching this test. The flat view has to give exactly a circle.
        const double expected = square.pie.height() / square.pie.width();
        if (!view3D)
            QCOMPARE(expected, 1.0);
        const ChartLayout l = layoutOf(pieOptions(view3D), rows, size);
        // Rules out a collapsed disc before its width is used as a divisor.
        QVERIFY(l.pie.width() > 50);
        QVERIFY2(std::abs(l.pie.height() / l.pie.width() - expected) < 0.01,
                 qPrintable(QStringLiteral("%1 x %2").arg(l.pie.width()).arg(l.pie.height())));
        // The box is extended downwards by the depth because the rim of a 3D pie hangs below the
        // disc and must fit in the plot as well.
        QVERIFY(inside(l.plot, l.pie.adjusted(0, 0, 0, l.depth)));
        for (const ChartItem &it : l.items)
            QVERIFY(inside(l.area, it.mark.rect));
    }

    void everySliceAndBarHasItsOwnColour_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("count");
        QTest::newRow("pie of 6") << int(ChartOptions::Pie) << 6;
        QTest::newRow("bars of 16") << int(ChartOptions::Bars) << 16;
        QTest::newRow("bars of 80") << int(ChartOptions::Bars) << 80;
    }
    void everySliceAndBarHasItsOwnColour()
    {
        QFETCH(int, kind);
        QFETCH(int, count);
        ChartOptions options = kind == ChartOptions::Pie ? pieOptions(true) : barOptions();
        const ChartLayout l = layoutOf(options, makeRows(count), QSize(1366, 768));
        // Guards the indexing below: a failed QCOMPARE returns from the slot at once.
        QCOMPARE(l.items.size(), count);
        for (int i = 0; i < count; ++i)
            for (int j = i + 1; j < count; ++j) {
                const QColor a = l.items[i].color, b = l.items[j].color;
                // Distance is the sum of the three channel differences. Colours (200, 100, 50) and
                // (204, 104, 53) are 4 + 4 + 3 = 11 apart and would fail. Every pair is compared,
                // not just neighbours, so a palette that repeats after some rows is caught.
                const int d = std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
                QVERIFY2(d >= 12, qPrintable(QStringLiteral("%1 and %2 look alike").arg(i).arg(j)));
            }
        // The legend shows each row in the colour of its slice or bar.
        for (const ChartLegendEntry &e : l.legend)
            QCOMPARE(e.color, l.items[e.row].color);
    }

    void marksArePercentagesThatAddUp_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<qint64>>("counts");
        // Three marks of 33.3% add up to 99.9, which shows why the sum needs a tolerance.
        QTest::newRow("thirds") << int(ChartOptions::Pie) << QList<qint64>{1, 1, 1};
        QTest::newRow("one slice") << int(ChartOptions::Pie) << QList<qint64>{42};
        // The big slice is 5000 of 5011 and reads 99.8%. The count of 3 reads 0.1% and the others
        // 0.0%, and those marks must still be present and well formed.
        QTest::newRow("tiny slices") << int(ChartOptions::Pie) << QList<qint64>{5000, 3, 2, 1, 1, 1, 1, 1, 1};
        QTest::newRow("bars") << int(ChartOptions::Bars) << QList<qint64>{120345, 2, 98000, 15, 7};
    }
    void marksArePercentagesThatAddUp()
    {
        QFETCH(int, kind);
        QFETCH(QList<qint64>, counts);
        QList<ChartRow> rows;
        qint64 total = 0;
        for (qint64 c : counts) {
            rows << ChartRow{QStringLiteral("กลุ่ม %1").arg(rows.size() + 1), c};
            total += c;
        }
        const ChartLayout l = layoutOf(kind == ChartOptions::Pie ? pieOptions(true) : barOptions(), rows, QSize(1000, 600));
        // Requires exactly one decimal, even for whole numbers, so a single slice has to read
        // 100.0%.
        const QRegularExpression percent(QStringLiteral("^(\\d{1,3}\\.\\d)%$"));
        double sum = 0;
        for (const ChartItem &it : l.items) {
            const auto m = percent.match(it.mark.text);
            QVERIFY2(m.hasMatch(), qPrintable(it.mark.text));
            const double shown = m.captured(1).toDouble();
            // Rounding to one decimal moves a value by at most 0.05; the extra 1e-9 absorbs
            // floating-point noise.
            QVERIFY(std::abs(shown - 100.0 * it.count / total) <= 0.05 + 1e-9);
            sum += shown;
            // Joined by a short line, the arrow head on the slice or bar (crowded marks fan out).
            const double len = QLineF(it.mark.lineStart, it.mark.arrowTip).length();
            // The lower bound keeps the line visible and the upper bound keeps a mark near its
            // item. The limit grows with the disc: at a pie width of 500 it is 150 instead of 120.
            QVERIFY2(len > 4 && len < std::max(120.0, 0.3 * l.pie.width()), qPrintable(QString::number(len)));
        }
        // Each mark may add 0.05 of rounding error, so the allowance grows with their number. For
        // the thirds it is 0.15, and the actual error is 0.1.
        QVERIFY(std::abs(sum - 100.0) <= 0.05 * l.items.size() + 1e-9);
        if (kind == ChartOptions::Pie) {
            double span = 0;
            for (const ChartItem &it : l.items)
                span += it.spanAngle;
            // Spans are negative because slices run clockwise, while Qt counts angles
            // counter-clockwise. Together they must close the full circle.
            QVERIFY(std::abs(span + 360.0) < 1e-6);
        }
    }

    void marksDoNotOverlap_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("count");
        QTest::addColumn<QSize>("size");
        QTest::newRow("pie of 12 small") << int(ChartOptions::Pie) << 12 << QSize(1366, 768);
        QTest::newRow("bars of 12") << int(ChartOptions::Bars) << 12 << QSize(1366, 768);
        QTest::newRow("bars of 80") << int(ChartOptions::Bars) << 80 << QSize(1366, 768);
        QTest::newRow("bars of 80, large") << int(ChartOptions::Bars) << 80 << QSize(1920, 1080);
    }
    void marksDoNotOverlap()
    {
        QFETCH(int, kind);
        QFETCH(int, count);
        QFETCH(QSize, size);
        QList<ChartRow> rows = makeRows(count);
        // The first row keeps its 333 from makeRows() and the other eleven become 2, 3, 1, 2 and
        // so on, 23 in total. They share about 6.5% of the circle, some 23 degrees, so their marks
        // must be spread apart to fit.
        if (kind == ChartOptions::Pie)
            for (int i = 1; i < rows.size(); ++i)
                rows[i].count = 1 + i % 3; // one big slice and many thin ones
        const ChartLayout l = layoutOf(kind == ChartOptions::Pie ? pieOptions(true) : barOptions(), rows, size);
        QList<QRectF> marks;
        for (const ChartItem &it : l.items) {
            marks << it.mark.rect;
            QVERIFY(inside(l.area, it.mark.rect));
            QVERIFY(!it.mark.rect.intersects(l.legendRect));
        }
        QCOMPARE(overlaps(marks), 0);
    }

    void barsThinOutRatherThanOverlap()
    {
        const QList<ChartRow> rows = makeRows(80);
        const ChartLayout l = layoutOf(barOptions(), rows, QSize(1366, 768));
        qint64 maxCount = 0;
        for (const ChartRow &r : rows)
            maxCount = std::max(maxCount, r.count);
        for (int i = 0; i < l.items.size(); ++i) {
            const ChartItem &it = l.items[i];
            QVERIFY(it.bar.width() >= 1);
            QVERIFY(inside(l.plot, it.bar));
            QVERIFY(!it.top.isEmpty() && !it.side.isEmpty()); // a block with a top and a side face
            // Strictly greater, so neighbours keep a gap, and items must stay in row order from
            // left to right.
            if (i > 0)
                QVERIFY(it.bar.left() > l.items[i - 1].bar.right());
            // Heights follow the counts on one scale.
            QVERIFY(std::abs(it.bar.height() / it.count - l.items[0].bar.height() / l.items[0].count) < 0.01);
            // All bars stand on the common baseline, within half a unit.
            QVERIFY(QLineF(it.bar.bottomLeft(), QPointF(it.bar.left(), l.baseline)).length() < 0.5);
        }
        // Flat bars have no faces.
        const ChartLayout flat = layoutOf(barOptions(false), rows, QSize(1366, 768));
        // The contrast to the faces required above: without the 3D view the extra faces must stay
        // empty.
        QVERIFY(flat.items[0].top.isEmpty());
    }

    void legendListsLabelsInReverseWithItsSpacing()
    {
        const QList<ChartRow> rows = makeRows(6);
        const ChartLayout l = layoutOf(barOptions(), rows, QSize(1366, 768));
        QCOMPARE(l.legend.size(), 6);
        // Entry 0 is the last row, 5, and entry 5 is row 0. The text must equal the whole label,
        // so this size has to leave room for it uncut.
        for (int k = 0; k < 6; ++k) {
            QCOMPARE(l.legend[k].row, 5 - k);
            QCOMPARE(l.legend[k].text, rows[5 - k].label);
        }
        // The gap runs from the bottom of one text box to the top of the next and must equal
        // legendSpacing. This holds only while all six entries share one column.
        for (int k = 1; k < 6; ++k)
            QVERIFY(std::abs(l.legend[k].textRect.top() - l.legend[k - 1].textRect.bottom() - 5) < 0.01);
        // pieOptions() leaves reverseLegend alone, so this covers the default order, starting with
        // row 0.
        ChartOptions forward = pieOptions(true);
        const ChartLayout p = layoutOf(forward, rows, QSize(1366, 768));
        QCOMPARE(p.legend.first().row, 0);
    }

    void legendWrapsAndElides_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QSize>("size");
        QTest::newRow("80 at 1366x768") << 80 << QSize(1366, 768);
        QTest::newRow("80 at 1920x1080") << 80 << QSize(1920, 1080);
        QTest::newRow("400 at 800x500") << 400 << QSize(800, 500);
    }
    void legendWrapsAndElides()
    {
        QFETCH(int, count);
        QFETCH(QSize, size);
        QList<ChartRow> rows = makeRows(count);
        // Four copies of an already long label cannot fit in a legend column, which forces the
        // text to be cut.
        rows[3].label = QStringLiteral("ชื่อกลุ่มที่ยาวมากเกินกว่าที่คำอธิบายจะแสดงได้ทั้งหมดในช่องเดียว").repeated(4);
        const ChartLayout l = layoutOf(barOptions(), rows, size);
        QVERIFY(inside(l.area, l.legendRect));
        // The tolerance in inside() would accept a legend touching the edge of the page, so a real
        // margin is asked for here.
        QVERIFY(l.legendRect.right() < l.area.right());
        QVERIFY(l.plot.right() < l.legendRect.left());
        QList<QRectF> texts;
        for (const ChartLegendEntry &e : l.legend) {
            QVERIFY(inside(l.legendRect, e.textRect));
            texts << e.textRect;
            // With the reversed order row 3 comes near the end of the list, so at 400 rows it may
            // be left out and this check is then skipped. At 80 rows the checks after the loop
            // guarantee that it is listed.
            if (e.row == 3) {
                QVERIFY(e.text != rows[3].label);
                QVERIFY(e.text.endsWith(QChar(0x2026)));
            }
        }
        QCOMPARE(overlaps(texts), 0);
        // Either every row is listed or the extra note states how many are not. If 150 of 400 rows
        // were listed, the note would have to contain 250.
        if (l.legendMore.isEmpty())
            QCOMPARE(l.legend.size(), count);
        else
            QVERIFY(l.legendMore.contains(QString::number(count - l.legend.size())));
        if (count == 80)
            QVERIFY(l.legendMore.isEmpty());
    }

    void emptyRowsShowTheTitleOnly()
    {
        // Both kinds are tried, since a total or a maximum of zero could otherwise end up as a
        // divisor in either one.
        for (const ChartOptions &options : {pieOptions(true), barOptions()}) {
            const ChartLayout l = layoutOf(options, {}, QSize(800, 600));
            QVERIFY(l.items.isEmpty());
            QVERIFY(l.legend.isEmpty());
            QCOMPARE(l.titleTexts, options.title);
            // Rendering without rows must still return a picture, not a null image.
            QImage img = ChartPainter::renderImage(options, {}, QSize(800, 600));
            QVERIFY(!img.isNull());
        }
    }

    void itemUnderThePointer()
    {
        const QList<ChartRow> rows = makeRows(5);
        const ChartLayout pie = layoutOf(pieOptions(true), rows, QSize(900, 600));
        for (int i = 0; i < pie.items.size(); ++i) {
            const ChartItem &it = pie.items[i];
            // Half the span past the start is the middle of the slice. A slice starting at 90 with
            // a span of -90 has its middle at 45 degrees, up and to the right.
            const double mid = qDegreesToRadians(it.startAngle + it.spanAngle / 2);
            // A quarter of the width and height is half the radius on each axis, which follows the
            // flattened disc of the 3D view. The sine is subtracted because y grows downwards on
            // the screen.
            const QPointF p(pie.pie.center().x() + pie.pie.width() / 4 * std::cos(mid),
                            pie.pie.center().y() - pie.pie.height() / 4 * std::sin(mid));
            QCOMPARE(ChartPainter::itemAt(pie, p), i);
            // A mark counts as part of its slice, so pointing at the percentage finds the same
            // row.
            QCOMPARE(ChartPainter::itemAt(pie, it.mark.rect.center()), i);
        }
        // The corner belongs to no item, and -1 says so.
        QCOMPARE(ChartPainter::itemAt(pie, QPointF(2, 2)), -1);
        const ChartLayout bars = layoutOf(barOptions(), rows, QSize(900, 600));
        for (int i = 0; i < bars.items.size(); ++i)
            QCOMPARE(ChartPainter::itemAt(bars, bars.items[i].bar.center()), i);
    }

    void pngRendering()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pie.png"));
        const QImage img = ChartPainter::renderImage(pieOptions(true), makeRows(5), QSize(1000, 700));
        QVERIFY(img.save(path));
        // The picture is read back from the file, so the checks below cover what was saved and not
        // only what was painted.
        QImage back(path);
        QCOMPARE(back.size(), QSize(1000, 700));
        // Same options, rows and size as the picture, so these rectangles are valid pixel
        // positions in it.
        const ChartLayout l = layoutOf(pieOptions(true), makeRows(5), QSize(1000, 700));
        // Something is painted in the title's box and in the pie; the corner stays white.
        auto nonWhite = [&](const QRectF &r) {
            // Looks at every second pixel in both directions, about a quarter of them, and counts
            // those clearly darker than the background. Faint smoothing at edges stays above the
            // lightness limit of 200 and is ignored.
            int n = 0;
            for (int y = int(r.top()); y < int(r.bottom()); y += 2)
                for (int x = int(r.left()); x < int(r.right()); x += 2)
                    n += back.pixelColor(x, y).lightness() < 200;
            return n;
        };
        QVERIFY(nonWhite(l.titleRects[0]) > 20);
        // Cutting a quarter off each side leaves the middle half of the box. Its corners lie at
        // about 0.71 of the radius, so every sampled pixel is on the disc.
        QVERIFY(nonWhite(l.pie.adjusted(l.pie.width() / 4, l.pie.height() / 4, -l.pie.width() / 4, -l.pie.height() / 4)) > 100);
        QCOMPARE(back.pixelColor(1, 1), QColor(Qt::white));
    }

    // The PDF's text layer says what the chart shows: Thai labels with upper, lower and stacked
    // marks come back from an independent reader exactly as they were given.
    void pdfTextReadsBackAsDrawn_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("view3D");
        QTest::newRow("3D pie") << int(ChartOptions::Pie) << true;
        QTest::newRow("flat pie") << int(ChartOptions::Pie) << false;
        QTest::newRow("3D bars") << int(ChartOptions::Bars) << true;
    }

    void pdfTextReadsBackAsDrawn()
    {
        QFETCH(int, kind);
        QFETCH(bool, view3D);
        const ChartOptions options = kind == ChartOptions::Pie ? pieOptions(view3D) : barOptions(view3D);
        // The labels contain no spaces, because the extracted text is split at white space and
        // each label has to come back as one word.
        const QStringList labels{QStringLiteral("ผู้รับเรื่อง"), QStringLiteral("ญี่ปุ่น"), QStringLiteral("ปิ่นโต"),
                                 QStringLiteral("ฐานะ"), QStringLiteral("ฎีกา"), QStringLiteral("ทั้งนี้ที่นี่"),
                                 QStringLiteral("Norvale")};
        QList<ChartRow> rows;
        for (int i = 0; i < labels.size(); ++i)
            rows << ChartRow{labels[i], qint64(10 + 7 * i)};
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("chart.pdf"));
        QVERIFY(ChartPainter::writePdf(options, rows, QSize(1400, 900), pdf));

        QProcess reader;
        // Needs pdftotext on the search path; if it cannot start, waitForFinished() returns false
        // and the test fails. The -raw option keeps the text in the order of the content stream,
        // and the final dash sends it to standard output.
        reader.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
        QVERIFY(reader.waitForFinished(60000));
        QCOMPARE(reader.exitCode(), 0);
        const QString out = QString::fromUtf8(reader.readAllStandardOutput());
        const QStringList words = out.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        for (const QString &label : labels)
            QVERIFY2(words.contains(label), qPrintable(label + QStringLiteral(" not in: ") + out));
        QVERIFY2(out.simplified().contains(options.title.value(0)), qPrintable(out));
        // Code points from U+E000 to U+F8FF are for private use and have no common meaning. One of
        // them here would mean that a font's internal glyph code had reached the text in place of
        // a real Thai character.
        QVERIFY2(!out.contains(QRegularExpression(QStringLiteral("[\\x{E000}-\\x{F8FF}]"))), qPrintable(out));
    }

    void viewShowsTooltipsAndSavesItsPicture()
    {
        ChartView v;
        v.resize(900, 600);
        QVERIFY(v.isBlank());
        // The actions are looked up by object name, so renaming one breaks this test. They exist
        // from the start but stay disabled while there is nothing to copy or save.
        for (const char *name : {"actCopyPicture", "actSavePng", "actSavePdf"}) {
            QAction *a = v.findChild<QAction *>(QLatin1String(name));
            QVERIFY(a);
            QVERIFY(!a->isEnabled());
            QVERIFY(v.actions().contains(a));
        }
        QCOMPARE(v.findChild<QAction *>(QStringLiteral("actCopyPicture"))->text(), QStringLiteral("คัดลอกรูปภาพ"));
        v.setOptions(barOptions());
        // The counts total 2000, which gives the 61.7% and 38.3% expected below.
        v.setRows({{QStringLiteral("ถนน"), 1234}, {QStringLiteral("ไฟฟ้า"), 766}});
        v.show();
        // Waits until the window is really on screen, so that the layout read next belongs to its
        // shown size.
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        const ChartLayout &l = v.chartLayout();
        const QString tip = v.toolTipAt(l.items[0].bar.center());
        // The tooltip has to carry the label, the count with a thousands separator, and the same
        // one-decimal percentage as the mark.
        QVERIFY2(tip.contains(QStringLiteral("ถนน")) && tip.contains(QStringLiteral("1,234"))
                     && tip.contains(QStringLiteral("61.7%")),
                 qPrintable(tip));
        QVERIFY(v.toolTipAt(QPointF(1, 1)).isEmpty());
        // A screen reader reads what the tooltips show, every bar of it.
        QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(&v);
        // Qt's accessibility cache owns this interface, so the test must not delete it.
        QVERIFY(spoken);
        QCOMPARE(spoken->text(QAccessible::Description),
                 QStringLiteral("ถนน: จำนวน 1,234 (61.7%)\nไฟฟ้า: จำนวน 766 (38.3%)"));

        // trigger() does nothing on a disabled action, so this also shows that setting rows has
        // enabled it.
        v.findChild<QAction *>(QStringLiteral("actCopyPicture"))->trigger();
        QCOMPARE(QApplication::clipboard()->image().size(), v.size());

        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("chart.png"));
        const QString pdf = dir.filePath(QStringLiteral("chart.pdf"));
        v.savePng(png);
        v.savePdf(pdf);
        QCOMPARE(QImage(png).size(), v.size());
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(60000));
        const QString out = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(out.contains(QStringLiteral("61.7%")) && out.contains(QStringLiteral("ถนน")), qPrintable(out));
        // Failure to write is reported by an exception and not a return value; the parent folder
        // is missing here.
        QVERIFY_THROWS_EXCEPTION(std::exception, v.savePng(dir.filePath(QStringLiteral("no/such/folder/x.png"))));

        v.clear();
        QVERIFY(v.isBlank());
        // The interface obtained before clear() is asked again, so a description remembered from
        // the old rows would be noticed.
        QVERIFY(spoken->text(QAccessible::Description).isEmpty());
        // Clearing drops the title as well, although it came from setOptions() and not from the
        // rows.
        QVERIFY(v.chartLayout().titleTexts.isEmpty());
    }
};

// Supplies main() with the application object that the widget, fonts and clipboard need. The
// include below it is required because the Q_OBJECT class is declared in a .cpp file, and its
// generated code is how the slots are found.
QTEST_MAIN(TestCharts)
#include "tst_charts.moc"
