#pragma once
// What a chart shows (rows of a label and a count, and how to draw them) and where everything
// lands on the page. The layout is computed once per size and then painted; tests read it to
// check geometry without looking at pixels.

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QStringList>

struct ChartRow {
    QString label; // may be empty (a group without a name)
    qint64 count = 0;
};

struct ChartOptions {
    enum Kind { Pie, Bars };
    Kind kind = Pie;
    bool view3D = true;          // pie with its rim; bars as blocks with a side and a top face
    QStringList title;           // lines above the chart; an empty line keeps its height
    bool reverseLegend = false;  // legend from the last row to the first
    qreal legendSpacing = 5;     // vertical gap between legend entries, in pixels
};

// A percentage mark and the short arrow that joins it to its slice or bar.
struct ChartMark {
    QString text;
    QRectF rect;       // the mark's box
    bool vertical = false; // text turned a quarter, for thin bars
    QPointF lineStart; // on the box's edge
    QPointF arrowTip;  // on the slice's edge or the bar's top
};

// One slice or bar, in the order of the rows.
struct ChartItem {
    int row = 0;
    qint64 count = 0;
    double percent = 0;  // share of the total
    QColor color;
    // Pies: angles in degrees, Qt's convention (0 at three o'clock, counter-clockwise positive);
    // slices run clockwise from twelve o'clock, so spans are negative.
    double startAngle = 0;
    double spanAngle = 0;
    // Bars: the front face and, in 3D, the top and side faces.
    QRectF bar;
    QPolygonF top;
    QPolygonF side;
    QString axisLabel;        // the label under a bar (empty when bars are too thin)
    QRectF axisLabelRect;
    bool axisLabelVertical = false;
    ChartMark mark;
};

struct ChartLegendEntry {
    int row = 0;
    QString text; // elided to the legend's room
    QColor color;
    QRectF swatch;
    QRectF textRect;
};

struct ChartTick {
    qint64 value = 0;
    QString text;
    QPointF front; // where the value sits on the front axis
};

struct ChartLayout {
    ChartOptions options;
    QRectF area;
    qint64 total = 0;
    double textScale = 1; // fonts grow a little on large pages

    QFont titleFont;
    QList<QRectF> titleRects; // one per title line
    QStringList titleTexts;   // elided

    QRectF plot;             // the room for pie or bars, marks included
    QList<ChartItem> items;

    // Pies: the bounding box of the top face; the rim hangs `depth` below it in 3D.
    QRectF pie;
    double depth = 0;
    // Bars: the offset of the back plane (dx right, dy up) in 3D, the front axis and its ticks.
    QPointF depthOffset;
    double baseline = 0;
    double axisX = 0;
    double plotRight = 0;
    QList<ChartTick> ticks;

    QFont legendFont;
    QRectF legendRect;
    QList<ChartLegendEntry> legend; // in the order shown
    QString legendMore;             // "and N more" when even wrapping cannot hold every entry
    QRectF legendMoreRect;

    QFont markFont;
    QFont axisFont;
};
