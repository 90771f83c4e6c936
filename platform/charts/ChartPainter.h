#pragma once
// Pie and bar charts of rows of (label, count), painted on any paint device: the screen widget,
// a PNG image and a PDF page share this one path. Sizes are in pixels of 96 dpi; text is
// measured on the device that is painted on.

#include "ChartLayout.h"

#include <QSize>

class QPaintDevice;
class QPainter;
class QImage;

namespace ChartPainter {

// Where every part of the chart lands in `area`; `device` measures text (nullptr: the screen).
ChartLayout layout(const ChartOptions &options, const QList<ChartRow> &rows, const QRectF &area,
                   QPaintDevice *device = nullptr);

void paint(QPainter &painter, const ChartLayout &layout);

// The item (index into layout.items) under a point, or -1.
int itemAt(const ChartLayout &layout, const QPointF &point);

// "12.5%": the share as the marks show it.
QString percentText(double percent);

// A colour of its own for every row index; the first ones are a hand-picked palette.
QColor colorFor(int index);

// The chart on a white background; an image of 96 dpi.
QImage renderImage(const ChartOptions &options, const QList<ChartRow> &rows, const QSize &size);

// The chart as a one-page PDF of the given size in pixels of 96 dpi. Returns false when the
// file cannot be written.
bool writePdf(const ChartOptions &options, const QList<ChartRow> &rows, const QSize &size, const QString &path);

} // namespace ChartPainter
