/*
 * Draws rows of labels and counts as a pie or bar chart in two stages: layout() measures text and
 * fixes positions, fonts and colours in a ChartLayout, then paint() draws from that result. Within
 * layout() the titles come first, the legend takes its share of the space below them, and
 * layoutPie() or layoutBars() works in what remains. itemAt() reads the same ChartLayout to find
 * the slice or bar under a point. renderImage() and writePdf() run both stages against their own
 * device, so text is measured for the surface it is painted on.
 */
#include "ChartPainter.h"

#include "platform/pdf/PdfDevice.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace ChartPainter {

namespace {

constexpr qreal kMargin = 8;
constexpr qreal kLegendPad = 8;
constexpr qreal kSwatch = 12;
constexpr qreal kSwatchGap = 6;
constexpr qreal kColumnGap = 14;
constexpr qreal kArrow = 16;      // length of a mark's line
constexpr qreal kPieTilt = 0.6;   // a 3D pie is a disc seen from above at a fixed elevation
constexpr qreal kPieRim = 0.16;   // its rim, as a share of its radius
constexpr qreal kMaxBarDepth = 14;

// Reads textScale from the layout, so layout() has to set that before it asks for a font. At the
// largest scale, 1.35, a 13 pixel font becomes 17.55 and is rounded to 18.
QFont chartFont(const ChartLayout &l, int pixels, bool bold = false)
{
    pixels = int(std::lround(pixels * l.textScale));
    QFont f;
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Loma"), QStringLiteral("Noto Sans Thai"),
                   QStringLiteral("DejaVu Sans")});
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

QFontMetricsF metrics(const QFont &font, QPaintDevice *device)
{
    return device ? QFontMetricsF(font, device) : QFontMetricsF(font);
}

QString countText(qint64 n)
{
    // The C locale leaves out group separators by default; resetting the options brings them back,
    // so 12345 reads "12,345".
    QLocale l(QLocale::C);
    l.setNumberOptions(QLocale::DefaultNumberOptions); // with the thousands separator
    return l.toString(n);
}

// A point of the ellipse in `r` at a parametric angle in degrees (Qt's convention).
QPointF onEllipse(const QRectF &r, double degrees, double dropY = 0)
{
    // Parametric means the angle is taken on the flat disc before it is squashed into the ellipse,
    // so a quarter of the total stays a quarter turn at whatever tilt. The sine is subtracted
    // because y grows downwards on the page.
    const double a = qDegreesToRadians(degrees);
    return {r.center().x() + r.width() / 2 * std::cos(a), r.center().y() - r.height() / 2 * std::sin(a) + dropY};
}

QPolygonF slicePolygon(const QRectF &r, double start, double span)
{
    QPolygonF p;
    p << r.center();
    // One chord for at most two degrees keeps the arc smooth: a span of 90 gives 45 steps and 47
    // points with the centre. The sign of the span is kept, so clockwise slices work as they are.
    const int steps = std::max(2, int(std::ceil(std::abs(span) / 2)));
    for (int i = 0; i <= steps; ++i)
        p << onEllipse(r, start + span * i / steps);
    return p;
}

// The visible band of the rim under the arc [a0, a1] (degrees, a0 < a1, within the front half).
QPolygonF rimPolygon(const QRectF &r, double a0, double a1, double depth)
{
    QPolygonF p;
    const int steps = std::max(2, int(std::ceil((a1 - a0) / 2)));
    for (int i = 0; i <= steps; ++i)
        p << onEllipse(r, a0 + (a1 - a0) * i / steps);
    // The lower edge is walked backwards so that the outline closes without crossing itself.
    for (int i = steps; i >= 0; --i)
        p << onEllipse(r, a0 + (a1 - a0) * i / steps, depth);
    return p;
}

// Round steps for the count axis: 1, 2 or 5 times a power of ten, about six of them.
qint64 niceStep(qint64 maxValue)
{
    if (maxValue <= 5)
        return 1;
    // From 6 upwards raw is at least 1, so the power of ten is a whole number. For 70: raw is
    // 11.67, the power 10, norm 1.167, and the step becomes 20.
    const double raw = maxValue / 6.0;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    const double norm = raw / mag;
    const double step = (norm <= 1 ? 1 : norm <= 2 ? 2 : norm <= 5 ? 5 : 10) * mag;
    return std::max<qint64>(1, qint64(std::llround(step)));
}

void drawArrow(QPainter &p, const QPointF &from, const QPointF &tip)
{
    p.save();
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.drawLine(from, tip);
    const QLineF line(from, tip);
    // A line this short gets no head, which also keeps the division below away from a zero length.
    if (line.length() > 1) {
        const QPointF u = (tip - from) / line.length();
        const QPointF n(-u.y(), u.x());
        const qreal len = std::min<qreal>(7, line.length());
        const QPointF base = tip - u * len;
        p.setBrush(QColor(60, 60, 60));
        p.drawPolygon(QPolygonF{tip, base + n * 3.2, base - n * 3.2});
    }
    p.restore();
}

void drawMark(QPainter &p, const ChartLayout &l, const ChartMark &m)
{
    drawArrow(p, m.lineStart, m.arrowTip);
    p.save();
    p.setPen(QPen(QColor(140, 140, 120), 1));
    p.setBrush(QColor(255, 255, 225));
    p.drawRect(m.rect);
    p.setPen(Qt::black);
    p.setFont(l.markFont);
    if (m.vertical) {
        p.translate(m.rect.center());
        p.rotate(-90);
        // The painter now stands at the box's centre, turned a quarter, so width and height swap
        // places in the rectangle given to the text.
        p.drawText(QRectF(-m.rect.height() / 2, -m.rect.width() / 2, m.rect.height(), m.rect.width()),
                   Qt::AlignCenter, m.text);
    } else {
        p.drawText(m.rect, Qt::AlignCenter, m.text);
    }
    p.restore();
}

// A label in at most two lines of `width`, broken where the language allows (Thai between
// words, without spaces), the rest elided.
QString twoLines(const QFont &font, QPaintDevice *device, const QString &text, qreal width)
{
    const QFontMetricsF fm = metrics(font, device);
    if (fm.horizontalAdvance(text) <= width)
        return text;
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (!first.isValid())
        return fm.elidedText(text, Qt::ElideRight, width);
    first.setLineWidth(width);
    layout.endLayout();
    // The first line's end is the break between the two lines. When it already covers the whole
    // text there was no place to break, and the label is elided on one line instead.
    const int cut = first.textStart() + first.textLength();
    if (cut <= 0 || cut >= text.size())
        return fm.elidedText(text, Qt::ElideRight, width);
    return fm.elidedText(text.left(cut).trimmed(), Qt::ElideRight, width) + QLatin1Char('\n')
           + fm.elidedText(text.mid(cut).trimmed(), Qt::ElideRight, width);
}

// Legend: one column if it fits, else more columns, then a smaller font, then "and N more".
void layoutLegend(ChartLayout &l, const QList<ChartRow> &rows, const QRectF &room, QPaintDevice *device)
{
    const int n = int(rows.size());
    if (n == 0)
        return;
    const qreal maxWidth = room.width() * 0.42;
    const qreal spacing = l.options.legendSpacing;
    int cols = 1, perCol = n, shown = n;
    qreal textW = 0, pitch = 0;
    bool fitted = false;
    for (int px : {13, 12, 11, 10}) {
        l.legendFont = chartFont(l, px);
        const QFontMetricsF fm = metrics(l.legendFont, device);
        pitch = std::max(fm.height(), kSwatch) + spacing;
        // Rows that fit in the height; spacing is added back because the last row needs no gap
        // after it. With a room of 200, a pitch of 21 and spacing 5, (200 - 16 + 5) / 21 gives 9
        // rows, and 20 entries then need 3 columns.
        perCol = std::max(1, int((room.height() - 2 * kLegendPad + spacing) / pitch));
        cols = (n + perCol - 1) / perCol;
        qreal natural = 0;
        for (const ChartRow &r : rows)
            natural = std::max(natural, fm.horizontalAdvance(r.label));
        const qreal perColumn = (maxWidth - 2 * kLegendPad - (cols - 1) * kColumnGap) / cols - kSwatch - kSwatchGap;
        textW = std::min({natural, 240.0 * l.textScale, perColumn});
        // A font is accepted once a column can show the widest label in full or at least 60 pixels
        // of it; longer labels are elided later. Otherwise the next smaller font is tried, which
        // may give more rows and so fewer, wider columns.
        if (textW >= std::min(natural, 60.0)) {
            textW = std::max<qreal>(textW, 0);
            fitted = true;
            break;
        }
    }
    if (!fitted) {
        textW = 60;
        // No font fitted, so the last and smallest one stays and the columns get the minimum text
        // width. A column with its gap takes 12 + 6 + 60 + 14 = 92 pixels; of a maxWidth of 300,
        // (300 - 16 + 14) / 92 leaves 3 columns.
        cols = std::max(1, int((maxWidth - 2 * kLegendPad + kColumnGap) / (kSwatch + kSwatchGap + textW + kColumnGap)));
        shown = std::max(1, cols * perCol - 1);
        l.legendMore = QStringLiteral("และอีก %1 รายการ").arg(n - shown);
    }
    const int used = std::min(shown, n);
    // Evens out the columns: 20 entries in 3 columns take 7 rows and fill them 7, 7, 6, where
    // filling up to 9 rows would leave 9, 9, 2.
    const int rowsUsed = (used + cols - 1) / cols;
    cols = (used + rowsUsed - 1) / rowsUsed;
    const QFontMetricsF fm = metrics(l.legendFont, device);
    const qreal colW = kSwatch + kSwatchGap + textW;
    const qreal width = 2 * kLegendPad + cols * colW + (cols - 1) * kColumnGap;
    const qreal moreH = l.legendMore.isEmpty() ? 0 : pitch;
    const qreal height = 2 * kLegendPad + rowsUsed * pitch - spacing + moreH;
    l.legendRect = QRectF(room.right() - width, room.top() + std::max<qreal>(0, (room.height() - height) / 2), width,
                          std::min(height, room.height()));
    const qreal lineH = pitch - spacing;
    for (int k = 0; k < used; ++k) {
        const int row = l.options.reverseLegend ? n - 1 - k : k;
        const int c = k / rowsUsed, r = k % rowsUsed;
        const qreal x = l.legendRect.left() + kLegendPad + c * (colW + kColumnGap);
        const qreal y = l.legendRect.top() + kLegendPad + r * pitch;
        ChartLegendEntry e;
        e.row = row;
        // The colour follows the row and not the position k, so a reversed legend still matches
        // its slices or bars.
        e.color = colorFor(row);
        e.swatch = QRectF(x, y + (lineH - kSwatch) / 2, kSwatch, kSwatch);
        e.textRect = QRectF(x + kSwatch + kSwatchGap, y, textW, lineH);
        e.text = fm.elidedText(rows[row].label, Qt::ElideRight, textW + 0.5);
        l.legend << e;
    }
    if (!l.legendMore.isEmpty())
        l.legendMoreRect = QRectF(l.legendRect.left() + kLegendPad, l.legendRect.bottom() - kLegendPad - lineH,
                                  width - 2 * kLegendPad, lineH);
}

void layoutPie(ChartLayout &l, QPaintDevice *device)
{
    const QFontMetricsF fm = metrics(l.markFont, device);
    const qreal markH = fm.height() + 4;
    // Room is reserved for the widest possible mark, so the size of the pie does not depend on the
    // percentages shown.
    const qreal markW = fm.horizontalAdvance(QStringLiteral("100.0%")) + 8;
    const qreal tilt = l.options.view3D ? kPieTilt : 1.0;
    const qreal rim = l.options.view3D ? kPieRim : 0.0;
    const qreal availW = l.plot.width() - 2 * (markW + kArrow + 6);
    const qreal availH = l.plot.height() - 2 * (markH + kArrow + 6);
    // The height needed is 2 * tilt * rx for the top face plus rim * rx below it, solved here for
    // rx. In 3D with availW 500 and availH 272 the limits are 250 and 272 / 1.36 = 200, so rx is
    // 200, ry 120 and the depth 32. The floor of 8 keeps the radius positive on a tiny page.
    const qreal rx = std::max<qreal>(8, std::min(availW / 2, availH / (2 * tilt + rim)));
    const qreal ry = rx * tilt;
    l.depth = rim * rx;
    // Raised by half the depth so that the top face and its rim are centred together.
    const QPointF c(l.plot.center().x(), l.plot.center().y() - l.depth / 2);
    l.pie = QRectF(c.x() - rx, c.y() - ry, 2 * rx, 2 * ry);
    if (l.total <= 0)
        return;

    double at = 90;
    for (ChartItem &it : l.items) {
        it.startAngle = at;
        // Counts of 1 and 3 give spans of -90 and -270: the first slice runs from 90 to 0, the
        // second from 0 to -270. paintPie() and itemAt() rely on this range.
        it.spanAngle = -360.0 * double(it.count) / double(l.total);
        at += it.spanAngle;
    }

    // Marks: on a ring around the pie at the middle of their slice; crowded marks are spread
    // apart along the ring, each keeping its arrow on its own slice.
    const int n = int(l.items.size());
    QList<double> angle(n);
    QList<qreal> width(n);
    QList<int> order(n);
    for (int i = 0; i < n; ++i) {
        ChartItem &it = l.items[i];
        angle[i] = it.startAngle + it.spanAngle / 2;
        width[i] = fm.horizontalAdvance(it.mark.text) + 8;
        // In the lower half the arrow has to end at the bottom of the rim, hence the extra depth
        // there.
        it.mark.arrowTip = onEllipse(l.pie, angle[i], std::sin(qDegreesToRadians(angle[i])) < 0 ? l.depth : 0);
        order[i] = i;
    }
    const QRectF ring = l.pie.adjusted(-kArrow, -kArrow, kArrow, kArrow);
    auto boxAt = [&](int i) {
        const double a = qDegreesToRadians(angle[i]);
        const double cs = std::cos(a), sn = std::sin(a);
        const QPointF p = onEllipse(ring, angle[i], sn < 0 ? l.depth : 0);
        // Slides the box so that its side facing the pie touches the ring: at three o'clock its
        // left edge lies on the ring point, at nine o'clock its right edge, at twelve its bottom
        // and at six its top.
        return QRectF(p.x() - width[i] * (1 - cs) / 2, p.y() - markH * (1 + sn) / 2, width[i], markH);
    };
    std::sort(order.begin(), order.end(), [&](int a, int b) { return angle[a] > angle[b]; });
    for (int pass = 0; pass < 400 && n > 1; ++pass) {
        bool moved = false;
        for (int k = 0; k < n; ++k) {
            // With two marks the wrapped pair is the same pair in reverse order and would undo the
            // step just made.
            if (k == n - 1 && n < 3)
                break;
            const int a = order[k], b = order[(k + 1) % n];
            if (!boxAt(a).adjusted(-1, -1, 1, 1).intersects(boxAt(b)))
                continue;
            // a runs before b clockwise: a moves back, b on.
            const double mid = (l.items[a].startAngle + l.items[a].spanAngle / 2);
            // A mark may drift at most 60 degrees from the middle of its slice, in steps of half a
            // degree, so its arrow does not have to cross the whole pie.
            if (angle[a] < mid + 60)
                angle[a] += 0.5;
            if (angle[b] > l.items[b].startAngle + l.items[b].spanAngle / 2 - 60)
                angle[b] -= 0.5;
            // Set even when both marks have reached their limit, so a pie too crowded to untangle
            // ends through the cap on passes, with some marks still overlapping.
            moved = true;
        }
        if (!moved)
            break;
    }
    for (int i = 0; i < n; ++i) {
        ChartItem &it = l.items[i];
        QRectF r = boxAt(i);
        r.moveLeft(std::clamp(r.left(), l.area.left() + 2, l.area.right() - 2 - r.width()));
        r.moveTop(std::clamp(r.top(), l.plot.top(), std::max(l.plot.top(), l.area.bottom() - 2 - r.height())));
        it.mark.rect = r;
        const QPointF tip = it.mark.arrowTip;
        // The point of the box nearest to the tip. It is taken after the box was pushed back onto
        // the page, so the line starts where the box really is.
        it.mark.lineStart = {std::clamp(tip.x(), r.left(), r.right()), std::clamp(tip.y(), r.top(), r.bottom())};
    }
}

void layoutBars(ChartLayout &l, const QList<ChartRow> &rows, QPaintDevice *device)
{
    const int n = int(l.items.size());
    if (n == 0)
        return;
    qint64 maxCount = 0;
    for (const ChartItem &it : l.items)
        maxCount = std::max(maxCount, it.count);
    // A largest count of zero is treated as 1, which gives the axis a height and keeps the
    // divisions by axisMax valid.
    const qint64 step = niceStep(std::max<qint64>(maxCount, 1));
    // Rounds up to a whole number of steps: 70 with a step of 20 gives (70 + 19) / 20 * 20 = 80,
    // so the ticks are 0, 20, 40, 60 and 80.
    const qint64 axisMax = std::max<qint64>(step, (std::max<qint64>(maxCount, 1) + step - 1) / step * step);

    l.axisFont = chartFont(l, 12);
    const QFont &axisFont = l.axisFont;
    const QFontMetricsF fa = metrics(axisFont, device);
    const qreal axisW = fa.horizontalAdvance(countText(axisMax)) + 10;
    const qreal left = l.plot.left() + axisW;
    const qreal right = l.plot.right();
    l.axisX = left;
    l.plotRight = right;

    qreal dx = l.options.view3D ? kMaxBarDepth : 0;
    qreal slot = (right - left - dx) / n;
    if (l.options.view3D) {
        // Depth and slot depend on each other, so the slot is first estimated with the full depth
        // and then recomputed. Over 514 pixels, 50 bars give a slot of 10, a depth of 3.5 and a
        // final slot of about 10.2.
        dx = std::clamp(slot * 0.35, 1.5, kMaxBarDepth);
        slot = (right - left - dx) / n;
    }
    const qreal dy = dx * 0.8;
    l.depthOffset = {dx, -dy};
    // A bar takes 62% of its slot and the depth at most 35%, so the side face ends before the next
    // bar, except where the minimum depth of 1.5 applies.
    const qreal barW = std::min<qreal>(slot * 0.62, 110);

    // Marks: across when they fit over a bar, else turned a quarter; smaller for thin bars.
    bool vertical = false;
    qreal thick = 0;
    for (int px : {13, 12, 11, 10, 9}) {
        l.markFont = chartFont(l, px);
        const QFontMetricsF fm = metrics(l.markFont, device);
        qreal widest = 0;
        for (const ChartItem &it : l.items)
            widest = std::max(widest, fm.horizontalAdvance(it.mark.text) + 8);
        thick = fm.height() + 4;
        vertical = slot < widest + 2;
        // Turned marks may be up to two slots thick, since a mark that meets its neighbour can
        // climb above it. Beyond that a smaller font is tried, and the last size stays if none
        // satisfies this.
        if (!vertical || thick <= 2 * slot)
            break;
    }
    const QFontMetricsF fm = metrics(l.markFont, device);

    // Labels under the bars: across, turned, or none when the bars are thinner than a line.
    qreal labelRoom = 6;
    int labelMode = 0; // 0 none, 1 across, 2 turned
    qreal turnedW = 0;
    if (slot >= 56) {
        labelMode = 1;
        labelRoom = 2 * fa.lineSpacing() + 8;
    } else if (slot >= fa.height() + 1) {
        labelMode = 2;
        for (const ChartRow &r : rows)
            turnedW = std::max(turnedW, fa.horizontalAdvance(r.label));
        // Long labels may take no more than 130 pixels or a quarter of the plot's height, so they
        // cannot squeeze out the bars; the rest is elided.
        turnedW = std::min<qreal>(turnedW, std::min<qreal>(130, l.plot.height() * 0.25));
        labelRoom = turnedW + 10;
    }

    // Bars and their marks; a mark that would cover another mark or a neighbouring bar climbs
    // above it. When marks climb out of the page, the scale shrinks to make room.
    qreal topRoom = kArrow + thick + dy + 2;
    l.baseline = l.plot.bottom() - labelRoom;
    // A new scale moves the bars, so ticks, bars and marks are rebuilt from scratch in each
    // attempt. Turned marks are taller than the room first set aside for them and often need a
    // second one. After the sixth attempt the result stands, even if a mark still sticks out.
    for (int attempt = 0; attempt < 6; ++attempt) {
        const qreal valueTop = l.plot.top() + topRoom;
        const qreal valueH = std::max<qreal>(1, l.baseline - valueTop);
        l.ticks.clear();
        for (qint64 v = 0; v <= axisMax; v += step)
            l.ticks << ChartTick{v, countText(v), QPointF(left, l.baseline - double(v) / double(axisMax) * valueH)};
        QList<QRectF> obstacles;
        for (int i = 0; i < n; ++i) {
            ChartItem &it = l.items[i];
            const qreal x = left + i * slot + (slot - barW) / 2;
            const qreal h = double(it.count) / double(axisMax) * valueH;
            const qreal y = l.baseline - h;
            it.bar = QRectF(x, y, barW, h);
            if (dx > 0) {
                it.top = QPolygonF{{x, y}, {x + barW, y}, {x + barW + dx, y - dy}, {x + dx, y - dy}};
                it.side = QPolygonF{{x + barW, y}, {x + barW + dx, y - dy}, {x + barW + dx, l.baseline - dy},
                                    {x + barW, l.baseline}};
            }
            obstacles << QRectF(x, y - dy, barW + dx, h + dy);
        }
        qreal highest = l.plot.bottom();
        // A separate loop, because a mark must know the bars to its right as well. The first n
        // obstacles are the bars in item order, so obstacles[i] is the mark's own bar, which it
        // may stand close to.
        for (int i = 0; i < n; ++i) {
            ChartItem &it = l.items[i];
            const QRectF &bar = it.bar;
            const QPointF tip(bar.left() + barW / 2 + dx / 2, bar.top() - dy / 2 - 1);
            const qreal w = fm.horizontalAdvance(it.mark.text) + 8;
            QRectF box = vertical ? QRectF(tip.x() - thick / 2, 0, thick, w) : QRectF(tip.x() - w / 2, 0, w, thick);
            box.moveBottom(bar.top() - dy - kArrow);
            // Climbing over one obstacle can bring the box against another that was already
            // checked, so the scan repeats until a full round finds nothing. It ends because the
            // box moves strictly upwards.
            for (bool clear = false; !clear;) {
                clear = true;
                for (const QRectF &o : std::as_const(obstacles)) {
                    if (o.intersects(box.adjusted(-1, -1, 1, 1)) && &o != &obstacles[i]) {
                        box.moveBottom(o.top() - 2);
                        clear = false;
                    }
                }
            }
            obstacles << box;
            it.mark.vertical = vertical;
            it.mark.rect = box;
            it.mark.lineStart = {tip.x(), box.bottom()};
            it.mark.arrowTip = tip;
            highest = std::min(highest, box.top());
        }
        if (highest >= l.plot.top() - 0.5)
            break;
        // Adds the overshoot to the room above the bars: a mark 30 pixels above the plot lowers
        // the top of the scale by 32.
        topRoom += l.plot.top() - highest + 2;
    }

    for (int i = 0; i < n; ++i) {
        ChartItem &it = l.items[i];
        const qreal slotLeft = left + i * slot;
        if (labelMode == 1) {
            it.axisLabelRect = QRectF(slotLeft + 2, l.baseline + 5, slot - 4, 2 * fa.lineSpacing());
            it.axisLabel = twoLines(axisFont, device, rows[it.row].label, slot - 4);
        } else if (labelMode == 2) {
            it.axisLabelVertical = true;
            it.axisLabelRect = QRectF(slotLeft + slot / 2 - fa.height() / 2, l.baseline + 5, fa.height(), turnedW);
            it.axisLabel = fa.elidedText(rows[it.row].label, Qt::ElideRight, turnedW + 0.5);
        }
    }
}

void paintPie(QPainter &p, const ChartLayout &l)
{
    if (l.total <= 0)
        return;
    const QPen edge(QColor(0, 0, 0, 90), 1);
    if (l.options.view3D && l.depth > 0) {
        // The front half of the rim (angles -180..0 as the slices run from 90 down to -270).
        for (const ChartItem &it : l.items) {
            const double a0 = std::max(it.startAngle + it.spanAngle, -180.0);
            // Clipping to the front half drops slices that lie wholly at the back: one from 90 to
            // 0 yields an empty range, while one from 0 to -270 keeps 0 to -180. The rim is
            // painted before the top faces, which then cover its upper edge.
            const double a1 = std::min(it.startAngle, 0.0);
            if (a1 <= a0)
                continue;
            p.setPen(edge);
            p.setBrush(it.color.darker(145));
            p.drawPolygon(rimPolygon(l.pie, a0, a1, l.depth));
        }
    }
    for (const ChartItem &it : l.items) {
        if (it.spanAngle == 0)
            continue;
        p.setPen(edge);
        p.setBrush(it.color);
        p.drawPolygon(slicePolygon(l.pie, it.startAngle, it.spanAngle));
    }
    // Marks come last so that no slice covers them. An empty slice is skipped above but still gets
    // its mark, reading 0.0%.
    for (const ChartItem &it : l.items)
        drawMark(p, l, it.mark);
}

void paintBars(QPainter &p, const ChartLayout &l)
{
    // Without items layoutBars() leaves the ticks empty, and ticks.last() below needs at least
    // one.
    if (l.items.isEmpty())
        return;
    const QPointF d = l.depthOffset;
    p.setFont(l.axisFont);
    // Grid lines on the back plane, values on the front axis; no walls.
    for (const ChartTick &t : l.ticks) {
        p.setPen(QPen(QColor(215, 215, 215), 1));
        p.drawLine(t.front + d, QPointF(l.plotRight, t.front.y() + d.y()));
        p.setPen(QPen(QColor(150, 150, 150), 1));
        p.drawLine(t.front, t.front + d);
        p.drawLine(t.front - QPointF(4, 0), t.front);
        p.setPen(QColor(70, 70, 70));
        p.drawText(QRectF(l.plot.left(), t.front.y() - 15, t.front.x() - l.plot.left() - 6, 30),
                   Qt::AlignRight | Qt::AlignVCenter, t.text);
    }
    p.setPen(QPen(QColor(120, 120, 120), 1));
    p.drawLine(QPointF(l.axisX, l.baseline), QPointF(l.axisX, l.ticks.last().front.y()));
    p.drawLine(QPointF(l.axisX, l.baseline), QPointF(l.plotRight - d.x(), l.baseline));

    for (const ChartItem &it : l.items) {
        const QColor edge = it.color.darker(160);
        p.setPen(QPen(edge, it.bar.width() > 3 ? 1 : 0));
        if (!it.side.isEmpty() && it.bar.width() >= 1) {
            p.setBrush(it.color.darker(135));
            p.drawPolygon(it.side);
            p.setBrush(it.color.lighter(125));
            p.drawPolygon(it.top);
        }
        p.setBrush(it.color);
        // Limited to a third of either side, so a low or thin bar keeps a sensible shape instead
        // of being rounded away.
        const qreal radius = std::min({4.0, it.bar.width() / 3, it.bar.height() / 3});
        if (it.bar.width() > 3)
            p.drawRoundedRect(it.bar, radius, radius);
        else
            p.fillRect(it.bar, it.color);
    }
    p.setPen(QColor(60, 60, 60));
    for (const ChartItem &it : l.items) {
        if (it.axisLabel.isEmpty())
            continue;
        if (it.axisLabelVertical) {
            p.save();
            p.translate(it.axisLabelRect.center());
            p.rotate(-90);
            const QRectF r(-it.axisLabelRect.height() / 2, -it.axisLabelRect.width() / 2, it.axisLabelRect.height(),
                           it.axisLabelRect.width());
            // After the quarter turn the text's right end points up, so right alignment makes
            // labels of different length end just under the baseline.
            p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, it.axisLabel);
            p.restore();
        } else {
            p.drawText(it.axisLabelRect, Qt::AlignHCenter | Qt::AlignTop, it.axisLabel);
        }
    }
    for (const ChartItem &it : l.items)
        drawMark(p, l, it.mark);
}

void paintLegend(QPainter &p, const ChartLayout &l)
{
    if (l.legend.isEmpty())
        return;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawRect(l.legendRect.translated(3, 3));
    p.setPen(QPen(QColor(160, 160, 160), 1));
    p.setBrush(Qt::white);
    p.drawRect(l.legendRect);
    p.setFont(l.legendFont);
    for (const ChartLegendEntry &e : l.legend) {
        p.setPen(QPen(e.color.darker(160), 1));
        p.setBrush(e.color);
        p.drawRect(e.swatch);
        p.setPen(Qt::black);
        p.drawText(e.textRect, Qt::AlignLeft | Qt::AlignVCenter, e.text);
    }
    if (!l.legendMore.isEmpty()) {
        p.setPen(QColor(90, 90, 90));
        p.drawText(l.legendMoreRect, Qt::AlignLeft | Qt::AlignVCenter, l.legendMore);
    }
    p.restore();
}

} // namespace

QString percentText(double percent)
{
    return QString::number(percent, 'f', 1) + QLatin1Char('%');
}

QColor colorFor(int index)
{
    static const QColor palette[] = {
        QColor(0x44, 0x72, 0xC4), QColor(0xED, 0x7D, 0x31), QColor(0x70, 0xAD, 0x47), QColor(0xFF, 0xC0, 0x00),
        QColor(0x5B, 0x9B, 0xD5), QColor(0xC0, 0x00, 0x00), QColor(0x70, 0x30, 0xA0), QColor(0x00, 0xB0, 0xA0),
        QColor(0xFF, 0x66, 0xCC), QColor(0x8B, 0x5A, 0x2B), QColor(0xA5, 0xA5, 0xA5), QColor(0x1F, 0x38, 0x64),
        QColor(0x9A, 0xCD, 0x32), QColor(0xB8, 0x86, 0x0B), QColor(0x00, 0x80, 0xFF), QColor(0xFF, 0x45, 0x00)};
    constexpr int kPalette = int(sizeof palette / sizeof palette[0]);
    if (index >= 0 && index < kPalette)
        return palette[index];
    // Beyond the palette: hues a golden angle apart, with saturation and value stepping too.
    const int i = std::max(0, index - kPalette);
    // Row 20 is i = 4: 23 + 550.03 wraps to hue 213, with saturation 185 and value 195. Saturation
    // changes with each index and value after three, so their pairing repeats after nine colours
    // while the hue keeps moving.
    const int hue = int(std::fmod(23 + i * 137.508, 360.0));
    return QColor::fromHsv(hue, 140 + (i % 3) * 45, 235 - (i / 3 % 3) * 40);
}

ChartLayout layout(const ChartOptions &options, const QList<ChartRow> &rows, const QRectF &area, QPaintDevice *device)
{
    ChartLayout l;
    l.options = options;
    l.area = area;
    // Text grows a little on large pages, so that a full-screen chart stays easy to read.
    l.textScale = std::clamp(std::min(area.width() / 1300.0, area.height() / 700.0), 1.0, 1.35);
    l.markFont = chartFont(l, 13);
    l.legendFont = chartFont(l, 13);
    l.titleFont = chartFont(l, 17, true);
    // Negative counts are taken as zero here and again for the items, so that the percentages
    // share one basis.
    for (const ChartRow &r : rows)
        l.total += std::max<qint64>(0, r.count);

    const QFontMetricsF ft = metrics(l.titleFont, device);
    qreal y = area.top() + kMargin;
    for (const QString &line : options.title) {
        const QRectF r(area.left() + kMargin, y, area.width() - 2 * kMargin, ft.height());
        l.titleRects << r;
        l.titleTexts << ft.elidedText(line, Qt::ElideRight, r.width());
        y += ft.lineSpacing();
    }
    const QRectF room(area.left() + kMargin, y + kMargin, area.width() - 2 * kMargin,
                      std::max<qreal>(0, area.bottom() - kMargin - (y + kMargin)));

    // Has to run before the plot is set: the legend's left edge decides how far the plot may
    // extend. With no rows the legend stays empty and the plot keeps the full room.
    layoutLegend(l, rows, room, device);
    l.plot = room;
    if (!l.legend.isEmpty())
        l.plot.setRight(l.legendRect.left() - 2 * kMargin);

    // Zero counts get an item too, so an item's index equals its row, and so does the result of
    // itemAt().
    for (int i = 0; i < rows.size(); ++i) {
        ChartItem it;
        it.row = i;
        it.count = std::max<qint64>(0, rows[i].count);
        it.percent = l.total > 0 ? 100.0 * double(it.count) / double(l.total) : 0;
        it.color = colorFor(i);
        it.mark.text = percentText(it.percent);
        l.items << it;
    }
    if (options.kind == ChartOptions::Pie)
        layoutPie(l, device);
    else
        layoutBars(l, rows, device);
    return l;
}

// Expects a painter on a device like the one given to layout(), because the boxes were sized with
// that device's font metrics.
void paint(QPainter &p, const ChartLayout &l)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(l.titleFont);
    p.setPen(QColor(0x1F, 0x38, 0x64));
    for (int i = 0; i < l.titleRects.size(); ++i)
        p.drawText(l.titleRects[i], Qt::AlignHCenter | Qt::AlignVCenter, l.titleTexts[i]);
    if (l.options.kind == ChartOptions::Pie)
        paintPie(p, l);
    else
        paintBars(p, l);
    paintLegend(p, l);
    p.restore();
}

// Returns the index of the slice or bar under the point, or -1. Marks are tested first because
// they are painted on top and may lie over a neighbour.
int itemAt(const ChartLayout &l, const QPointF &pt)
{
    for (int i = 0; i < l.items.size(); ++i)
        if (l.items[i].mark.rect.contains(pt))
            return i;
    if (l.options.kind == ChartOptions::Bars) {
        for (int i = 0; i < l.items.size(); ++i) {
            const ChartItem &it = l.items[i];
            // The extra pixel on top gives a bar of zero height an area that can be hit.
            if (it.bar.adjusted(0, -1, 0, 0).contains(pt)
                || it.top.containsPoint(pt, Qt::OddEvenFill) || it.side.containsPoint(pt, Qt::OddEvenFill))
                return i;
        }
        return -1;
    }
    if (l.total <= 0 || l.pie.isEmpty())
        return -1;
    const qreal rx = l.pie.width() / 2, ry = l.pie.height() / 2;
    // Scaling by the two radii turns the ellipse into a unit circle, so the angle found below is
    // the parametric one that onEllipse() uses.
    const qreal u = (pt.x() - l.pie.center().x()) / rx;
    qreal v = -(pt.y() - l.pie.center().y()) / ry;
    if (u * u + v * v > 1) {
        // On the rim: the point of the front edge above it.
        if (std::abs(u) > 1 || l.depth <= 0)
            return -1;
        // With ry 120 and depth 32, a point 130 below the centre at u = 0 lies between 120 and
        // 152, thus on the rim. It is moved up to v = -1, which gives -90 degrees.
        const qreal edgeY = l.pie.center().y() + ry * std::sqrt(1 - u * u);
        if (pt.y() < edgeY || pt.y() > edgeY + l.depth)
            return -1;
        v = -std::sqrt(1 - u * u);
    }
    double a = qRadiansToDegrees(std::atan2(v, u)); // -180..180
    for (int i = 0; i < l.items.size(); ++i) {
        const ChartItem &it = l.items[i];
        const double hi = it.startAngle, lo = it.startAngle + it.spanAngle;
        // Slices run from 90 down to -270 while atan2 yields -180 to 180, so 135 is found as -225.
        // The range is open at its lower end, which gives a shared border to one slice and keeps
        // empty slices from matching.
        for (double cand : {a, a - 360.0, a + 360.0})
            if (cand <= hi && cand > lo)
                return i;
    }
    return -1;
}

QImage renderImage(const ChartOptions &options, const QList<ChartRow> &rows, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(3780); // 96 dpi
    image.setDotsPerMeterY(3780);
    // A new QImage holds undefined pixels, so the background must be filled before painting.
    image.fill(Qt::white);
    QPainter p(&image);
    paint(p, layout(options, rows, QRectF(QPointF(0, 0), QSizeF(size)), &image));
    return image;
}

bool writePdf(const ChartOptions &options, const QList<ChartRow> &rows, const QSize &size, const QString &path)
{
    // Converts pixels at 96 dpi to millimetres: 960 pixels become 254.
    PdfDevice pdf(path, QSizeF(size) * 25.4 / 96.0, 96);
    pdf.setTitle(options.title.value(0));
    pdf.setCreator(QStringLiteral("VelmoraApp"));
    QPainter p;
    if (!p.begin(&pdf))
        return false;
    const QRectF area(0, 0, pdf.width(), pdf.height());
    paint(p, layout(options, rows, area, &pdf));
    // Painting has to end before the document is finished; if ending fails, finish() is not called
    // and the result is false.
    return p.end() && pdf.finish();
}

} // namespace ChartPainter
