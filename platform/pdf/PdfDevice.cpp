/*
 * Turns what a QPainter draws into a PDF through cairo, with text shaped by Pango so that the file
 * keeps the characters behind the glyphs. The device opens the output and hands the paint engine a
 * cairo context. The engine keeps a copy of the painter's pen, brush, opacity, transform and clip,
 * and each draw call sets its own matrix from that copy. Cairo sends its bytes back through a
 * write callback into a QSaveFile, so the target is replaced only when finish() commits. Painting
 * has to end before finish(), which destroys the context that the engine draws on.
 */
#include "PdfDevice.h"

#include <QFontInfo>
#include <QImage>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPixmap>
#include <QSaveFile>

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <climits>
#include <vector>

namespace {

constexpr double kMmPerInch = 25.4;
// Pictures are kept at no more than this resolution on paper; larger ones only make the file big.
constexpr double kPictureDpi = 300;

// Replaces cairo's current path. Cairo converts points with the matrix in force as they are added,
// so the caller sets the matrix first.
void addPath(cairo_t *cr, const QPainterPath &path)
{
    cairo_new_path(cr);
    QPointF start;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            cairo_move_to(cr, e.x, e.y);
            // Kept for the closing test below. A rectangle arrives as one move and four lines, and
            // the fourth line, which ends here, becomes cairo_close_path.
            start = e;
            break;
        case QPainterPath::LineToElement:
            // QPainterPath closes a figure with a line back to its start; a closed figure gets
            // a proper join there when it is stroked.
            if (QPointF(e) == start && i > 0 && (i + 1 == path.elementCount() || path.elementAt(i + 1).isMoveTo()))
                cairo_close_path(cr);
            else
                cairo_line_to(cr, e.x, e.y);
            break;
        case QPainterPath::CurveToElement: {
            // A cubic curve takes three elements: this one holds the first control point, the next
            // two hold the second control point and the end. Skipping two here, besides the loop's
            // own step, keeps them from being read again.
            const QPainterPath::Element c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
            cairo_curve_to(cr, e.x, e.y, c2.x, c2.y, end.x, end.y);
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
}

// Both libraries compute x' = m11·x + m21·y + dx, and cairo takes the factors in the order xx, yx,
// xy, yy, so the Qt members pass straight through without transposing.
cairo_matrix_t toCairo(const QTransform &t)
{
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy());
    return m;
}

// Pango reads a list of families separated by commas.
QByteArray pangoFamilies(const QFont &font)
{
    // The family Qt really resolved comes first, so that Pango picks the font Qt measured with;
    // the requested families follow as fallbacks, without repeating the first in another case.
    QStringList families{QFontInfo(font).family()};
    for (const QString &f : font.families())
        if (!families.contains(f, Qt::CaseInsensitive))
            families.append(f);
    return families.join(QLatin1Char(',')).toUtf8();
}



// The glyphs of one Pango run, each cluster (a base letter with its marks, or what the font
// made of them) written with the text it stands for. The cluster's text goes with its letters
// (the glyphs that advance the pen) and its marks carry none: a reader then places the whole
// text over the letters, whichever way the font shifted the marks (TLWG fonts move a tone mark
// left of a tall letter, which readers otherwise take for a gap or for overprinting).
void showRun(cairo_t *cr, const char *text, PangoGlyphItem *run, double &x)
{
    // x is where the run starts on the baseline, and on return it is where the next run starts.
    PangoItem *item = run->item;
    PangoGlyphString *string = run->glyphs;
    // Odd bidi levels run right to left. The cluster walk below takes byte offsets to rise from
    // glyph to glyph, which does not hold for such runs.
    if (item->analysis.level % 2) { // right to left: Pango's own way
        cairo_move_to(cr, x, 0);
        pango_cairo_show_glyph_item(cr, text, run);
        x += double(pango_glyph_string_get_width(string)) / PANGO_SCALE;
        return;
    }
    // Pango counts log_clusters from the start of the item, not of the whole text, so all offsets
    // below are relative to this pointer.
    const char *runText = text + item->offset;
    struct Group {
        int from, to; // bytes of runText
        std::vector<cairo_glyph_t> letters, marks;
    };
    std::vector<Group> groups;
    int pen = 0; // pango units from the run's start
    for (int i = 0; i < string->num_glyphs;) {
        // Glyphs with the same byte offset form one cluster, which ends where the next begins or,
        // for the last, at the item's length. Offsets 0, 3, 3, 6 in an item of 9 bytes give the
        // clusters 0–3, 3–6 and 6–9, the middle one with two glyphs.
        const int from = string->log_clusters[i];
        int next = i;
        while (next < string->num_glyphs && string->log_clusters[next] == from)
            ++next;
        Group cluster{from, next < string->num_glyphs ? string->log_clusters[next] : item->length, {}, {}};
        for (int g = i; g < next; ++g) {
            const PangoGlyphInfo &info = string->glyphs[g];
            // Empty and unknown glyphs are not drawn, but their width still moves the pen and
            // their bytes stay in the cluster, so later glyphs and the text keep their places.
            if (info.glyph != PANGO_GLYPH_EMPTY && !(info.glyph & PANGO_GLYPH_UNKNOWN_FLAG))
                (info.geometry.width > 0 ? cluster.letters : cluster.marks)
                    .push_back({info.glyph, x + double(pen + info.geometry.x_offset) / PANGO_SCALE,
                                double(info.geometry.y_offset) / PANGO_SCALE});
            pen += info.geometry.width;
        }
        // Marks that Pango shaped as clusters of their own join the letter they sit on.
        if (cluster.letters.empty() && !groups.empty()) {
            // The previous group takes over the bytes too, so that the groups still cover the run
            // without a gap.
            groups.back().to = cluster.to;
            groups.back().marks.insert(groups.back().marks.end(), cluster.marks.begin(), cluster.marks.end());
        } else {
            groups.push_back(std::move(cluster));
        }
        i = next;
    }
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
    // Cairo demands that the clusters add up to exactly the bytes and glyphs passed, in the same
    // order. A letter and a mark of 3 bytes each make one group, written as {6 bytes, 1 glyph} and
    // then {0 bytes, 1 glyph}. A cluster with neither bytes nor glyphs is an error, hence the test
    // for empty marks.
    for (Group &g : groups) {
        if (g.letters.empty())
            g.letters.swap(g.marks); // marks alone keep their text
        clusters.push_back({g.to - g.from, int(g.letters.size())});
        if (!g.marks.empty())
            clusters.push_back({0, int(g.marks.size())});
        glyphs.insert(glyphs.end(), g.letters.begin(), g.letters.end());
        glyphs.insert(glyphs.end(), g.marks.begin(), g.marks.end());
    }
    // Glyph numbers mean something only in the font that shaped them, and fallback can change the
    // font from run to run, so it is set for each run.
    cairo_set_scaled_font(cr, pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(item->analysis.font)));
    cairo_show_text_glyphs(cr, runText, item->length, glyphs.data(), int(glyphs.size()), clusters.data(),
                           int(clusters.size()), cairo_text_cluster_flags_t(0));
    x += double(pen) / PANGO_SCALE;
}

} // namespace

// Implements the QPaintEngine calls on a cairo context that it borrows: the context has to outlive
// any painting. Shapes all end up in drawPath(), pixmaps in drawImage(). Draw calls wrap their
// changes in cairo_save and cairo_restore, so that only the clip set by applyClip() lasts from one
// call to the next.
class PdfPaintEngine : public QPaintEngine {
public:
    // m_base scales device pixels to points: at 300 dpi the factor is 72 / 300 = 0.24, so 300
    // pixels become 72 points, one inch.
    PdfPaintEngine(cairo_t *cr, int dpi)
        : QPaintEngine(AllFeatures & ~(PerspectiveTransform | ConicalGradientFill | ObjectBoundingModeGradients
                                       | BlendModes | PorterDuff | RasterOpModes)),
          m_cr(cr), m_dpi(dpi), m_base(QTransform::fromScale(72.0 / dpi, 72.0 / dpi))
    {
        // The default font map belongs to Pango and is not released; the context made from it is
        // ours, and the destructor drops it.
        m_context = pango_font_map_create_context(pango_cairo_font_map_get_default());
        // Outline metrics, unrounded: glyphs land where Qt measured them, at any size.
        cairo_font_options_t *options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(m_context, options);
        cairo_font_options_destroy(options);
        pango_context_set_round_glyph_positions(m_context, FALSE);
    }
    ~PdfPaintEngine() override { g_object_unref(m_context); }

    // A cairo context keeps its first error and ignores later drawing, so the same test in end()
    // also reports a failure from any call in between.
    bool begin(QPaintDevice *) override { return cairo_status(m_cr) == CAIRO_STATUS_SUCCESS; }
    bool end() override { return cairo_status(m_cr) == CAIRO_STATUS_SUCCESS; }
    Type type() const override { return User; }

    // Only the parts flagged as dirty are copied; the others keep their last value. The transform
    // has to be taken before the clip, because clipWith() maps the clip through m_transform.
    void updateState(const QPaintEngineState &s) override
    {
        const DirtyFlags f = s.state();
        if (f & DirtyTransform)
            m_transform = s.transform();
        if (f & DirtyPen)
            m_pen = s.pen();
        if (f & DirtyBrush)
            m_brush = s.brush();
        if (f & DirtyOpacity)
            m_opacity = s.opacity();
        // A clip comes in the coordinates of the transform set with it; kept on the page.
        if (f & DirtyClipPath) {
            clipWith(s.clipPath(), s.clipOperation());
        } else if (f & DirtyClipRegion) {
            QPainterPath path;
            path.addRegion(s.clipRegion());
            clipWith(path, s.clipOperation());
        } else if (f & DirtyClipEnabled) {
            // Switching the clip off leaves m_clips in place, so switching it on again brings the
            // same clip back.
            m_clipEnabled = s.isClipEnabled();
            applyClip();
        }
    }

    void drawPath(const QPainterPath &path) override
    {
        // The save covers the matrix, colour, fill rule and line settings, but not the path: cairo
        // keeps that outside the saved state. stroke() therefore uses up or clears the path in
        // every case.
        cairo_save(m_cr);
        setMatrix(m_transform);
        addPath(m_cr, path);
        if (m_brush.style() != Qt::NoBrush) {
            setColor(m_brush.color());
            cairo_set_fill_rule(m_cr, path.fillRule() == Qt::WindingFill ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
            // The path is preserved because the outline is stroked from it next, on top of the
            // fill.
            cairo_fill_preserve(m_cr);
        }
        stroke();
        cairo_restore(m_cr);
    }

    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        QPainterPath path;
        if (count <= 0)
            return;
        path.moveTo(points[0]);
        for (int i = 1; i < count; ++i)
            path.lineTo(points[i]);
        if (mode == PolylineMode) {
            // drawPath() fills whenever there is a brush, and a polyline must stay open and
            // unfilled. The brush is put back afterwards because updateState() sends it only when
            // it changes.
            const QBrush brush = m_brush;
            m_brush = Qt::NoBrush;
            drawPath(path);
            m_brush = brush;
            return;
        }
        path.closeSubpath();
        path.setFillRule(mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
        drawPath(path);
    }

    void drawRects(const QRectF *rects, int count) override
    {
        QPainterPath path;
        for (int i = 0; i < count; ++i)
            path.addRect(rects[i]);
        drawPath(path);
    }

    void drawLines(const QLineF *lines, int count) override
    {
        // Each line is a figure of its own within one path. The brush is set aside for the call,
        // as for a polyline, so that nothing is filled between the lines.
        QPainterPath path;
        for (int i = 0; i < count; ++i) {
            path.moveTo(lines[i].p1());
            path.lineTo(lines[i].p2());
        }
        const QBrush brush = m_brush;
        m_brush = Qt::NoBrush;
        drawPath(path);
        m_brush = brush;
    }

    void drawEllipse(const QRectF &r) override
    {
        QPainterPath path;
        path.addEllipse(r);
        drawPath(path);
    }

    void drawPixmap(const QRectF &r, const QPixmap &pm, const QRectF &sr) override { drawImage(r, pm.toImage(), sr, Qt::AutoColor); }

    void drawImage(const QRectF &r, const QImage &image, const QRectF &sr, Qt::ImageConversionFlags) override
    {
        // A source rectangle that is not empty covers at least one whole pixel once aligned, which
        // keeps the divisions by the picture's size below from dividing by zero.
        if (image.isNull() || r.isEmpty() || sr.isEmpty())
            return;
        QImage picture = image.copy(sr.toAlignedRect());
        // No more pixels than the paper shows at kPictureDpi.
        const QRectF onPage = m_transform.mapRect(r);
        // The size on the page in inches times kPictureDpi: 600 device pixels at 600 dpi are one
        // inch, so 300 picture pixels. Only a picture more than half as large again, here above
        // 450, is resampled. The aspect ratio can be ignored because the result is stretched over
        // r anyway.
        const QSize most(qCeil(onPage.width() * kPictureDpi / m_dpi), qCeil(onPage.height() * kPictureDpi / m_dpi));
        if (picture.width() > most.width() * 3 / 2 || picture.height() > most.height() * 3 / 2)
            picture = picture.scaled(most.expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const bool alpha = picture.hasAlphaChannel();
        // These two formats match cairo's ARGB32 and RGB24 in memory: 32 bits a pixel in native
        // byte order, with colours premultiplied where there is alpha.
        picture = picture.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        cairo_surface_t *surface =
            cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, picture.width(), picture.height());
        const int stride = cairo_image_surface_get_stride(surface);
        unsigned char *data = cairo_image_surface_get_data(surface);
        // Cairo asks for a flush before its pixels are touched directly and for mark_dirty
        // afterwards. Rows are copied one at a time because its stride may differ from QImage's.
        cairo_surface_flush(surface);
        for (int y = 0; y < picture.height(); ++y)
            memcpy(data + y * stride, picture.constScanLine(y), size_t(picture.width()) * 4);
        cairo_surface_mark_dirty(surface);

        cairo_save(m_cr);
        setMatrix(m_transform);
        // After the move and the scale one unit is one picture pixel, and the picture's rectangle
        // falls exactly on r.
        cairo_translate(m_cr, r.x(), r.y());
        cairo_scale(m_cr, r.width() / picture.width(), r.height() / picture.height());
        cairo_set_source_surface(m_cr, surface, 0, 0);
        // Padding repeats the edge pixels, so that smoothing does not blend the border with
        // transparency. A padded source has no end, so the clip below is what confines the
        // painting to the picture.
        cairo_pattern_set_extend(cairo_get_source(m_cr), CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(cairo_get_source(m_cr), CAIRO_FILTER_GOOD);
        cairo_rectangle(m_cr, 0, 0, picture.width(), picture.height());
        cairo_clip(m_cr);
        cairo_paint_with_alpha(m_cr, m_opacity);
        cairo_restore(m_cr);
        cairo_surface_destroy(surface);
    }

    // Qt has shaped and placed the run; Pango shapes the same text with the same font again and
    // cairo writes its glyphs together with the text they stand for.
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        QString text = item.text();
        // Only the first layout line is drawn further down, so characters that would break the
        // line are taken out. Text that is blank after that leaves nothing to draw.
        text.remove(QChar::LineSeparator).remove(QChar::ParagraphSeparator).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
        if (text.trimmed().isEmpty())
            return;
        const QFont font = item.font();
        // pixelSize() is -1 for a font set in points; then the points are converted, 12 pt at 600
        // dpi giving 12 × 600 / 72 = 100 pixels.
        const double pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * m_dpi / 72.0;

        cairo_save(m_cr);
        setMatrix(m_transform);
        // Has to follow setMatrix(), since Pango takes the context's current matrix over for its
        // shaping.
        pango_cairo_update_context(m_cr, m_context);
        PangoFontDescription *description = pango_font_description_new();
        pango_font_description_set_family(description, pangoFamilies(font).constData());
        // An absolute size is in device units, so Pango applies no resolution of its own to the
        // pixels worked out above.
        pango_font_description_set_absolute_size(description, pixels * PANGO_SCALE);
        // The cast relies on QFont and Pango using the same weight scale, with 400 for normal and
        // 700 for bold.
        pango_font_description_set_weight(description, PangoWeight(font.weight()));
        pango_font_description_set_style(description, font.style() == QFont::StyleNormal ? PANGO_STYLE_NORMAL
                                                      : font.style() == QFont::StyleItalic ? PANGO_STYLE_ITALIC
                                                                                           : PANGO_STYLE_OBLIQUE);
        PangoLayout *layout = pango_layout_new(m_context);
        pango_layout_set_font_description(layout, description);
        pango_layout_set_single_paragraph_mode(layout, TRUE);
        const QByteArray utf8 = text.toUtf8();
        pango_layout_set_text(layout, utf8.constData(), int(utf8.size()));
        // The line belongs to the layout and is valid only while the layout lives, so the layout
        // is released after the runs are shown.
        PangoLayoutLine *line = pango_layout_get_line_readonly(layout, 0);
        PangoRectangle logical;
        pango_layout_line_get_extents(line, nullptr, &logical);

        cairo_translate(m_cr, p.x(), p.y());
        // The run takes exactly the width Qt gave it, so alignment and cutting stay Qt's.
        const double width = double(logical.width) / PANGO_SCALE;
        // Only differences below a tenth are evened out, and only across. For 100 from Qt and 95
        // from Pango the text is stretched by 1.053; against 80 the ratio is 1.25, and the glyphs
        // keep their natural width.
        if (width > 0 && item.width() > 0 && qAbs(item.width() / width - 1) < 0.1)
            cairo_scale(m_cr, item.width() / width, 1);
        setColor(m_pen.color());
        double x = 0;
        for (GSList *run = line->runs; run; run = run->next)
            showRun(m_cr, pango_layout_get_text(layout), static_cast<PangoGlyphItem *>(run->data), x);

        g_object_unref(layout);
        pango_font_description_free(description);
        cairo_restore(m_cr);
    }

private:
    // Replaces the whole matrix rather than adding to it: first t, then the step from device
    // pixels to points. Any cairo_translate or cairo_scale has to come after it.
    void setMatrix(const QTransform &t)
    {
        const cairo_matrix_t m = toCairo(t * m_base);
        cairo_set_matrix(m_cr, &m);
    }

    void setColor(const QColor &c) { cairo_set_source_rgba(m_cr, c.redF(), c.greenF(), c.blueF(), c.alphaF() * m_opacity); }

    // Strokes the current path with the pen; a cosmetic pen is as wide on the page at any transform.
    void stroke()
    {
        if (m_pen.style() == Qt::NoPen) {
            cairo_new_path(m_cr);
            return;
        }
        double width = m_pen.widthF();
        const bool cosmetic = m_pen.isCosmetic() || width == 0;
        // Cairo stored the path's points already converted, so changing the matrix now affects
        // only the pen. Width 0 becomes one device pixel.
        if (cosmetic) {
            width = qMax(width, 1.0);
            setMatrix(QTransform()); // the path stays where it was built
        }
        cairo_set_line_width(m_cr, width);
        cairo_set_line_cap(m_cr, m_pen.capStyle() == Qt::RoundCap    ? CAIRO_LINE_CAP_ROUND
                                 : m_pen.capStyle() == Qt::SquareCap ? CAIRO_LINE_CAP_SQUARE
                                                                     : CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(m_cr, m_pen.joinStyle() == Qt::RoundJoin   ? CAIRO_LINE_JOIN_ROUND
                                  : m_pen.joinStyle() == Qt::BevelJoin ? CAIRO_LINE_JOIN_BEVEL
                                                                       : CAIRO_LINE_JOIN_MITER);
        cairo_set_miter_limit(m_cr, m_pen.miterLimit());
        if (m_pen.style() != Qt::SolidLine) {
            // Qt gives dashes and their offset in pen widths, cairo wants lengths: the pattern 4,
            // 2 with a pen of width 2 becomes 8, 4.
            std::vector<double> dashes;
            for (qreal d : m_pen.dashPattern())
                dashes.push_back(d * width);
            cairo_set_dash(m_cr, dashes.data(), int(dashes.size()), m_pen.dashOffset() * width);
        }
        setColor(m_pen.color());
        cairo_stroke(m_cr);
    }

    // Keeps the list of shapes whose intersection is the clip. Replacing, or clipping while the
    // clip is off, starts a new list; otherwise the shape is added and narrows the clip. Shapes
    // are mapped to device pixels at once, so a later change of the transform does not move them.
    void clipWith(const QPainterPath &path, Qt::ClipOperation op)
    {
        if (op == Qt::NoClip) {
            m_clips.clear();
            m_clipEnabled = false;
        } else {
            if (op == Qt::ReplaceClip || !m_clipEnabled)
                m_clips.clear();
            m_clips.append(m_transform.map(path));
            m_clipEnabled = true;
        }
        applyClip();
    }

    void applyClip()
    {
        // Cairo can only narrow a clip, so each change resets it and intersects all the shapes
        // again. The matrix left behind here does no harm, as the draw calls set their own.
        cairo_reset_clip(m_cr);
        if (!m_clipEnabled)
            return;
        setMatrix(QTransform());
        for (const QPainterPath &clip : std::as_const(m_clips)) {
            addPath(m_cr, clip);
            cairo_set_fill_rule(m_cr, clip.fillRule() == Qt::WindingFill ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
            cairo_clip(m_cr);
        }
    }

    cairo_t *m_cr;
    int m_dpi;
    QTransform m_base; // device pixels to PDF points
    PangoContext *m_context;
    QTransform m_transform;
    QPen m_pen;
    QBrush m_brush;
    qreal m_opacity = 1;
    bool m_clipEnabled = false;
    QList<QPainterPath> m_clips; // on the page, in device pixels
};

// The output and the cairo objects that write to it. Cairo holds this object's address for its
// callback, so it must stay at one place in memory while the surface exists.
struct PdfDevice::File {
    QSaveFile out;
    bool writeFailed = false;
    cairo_surface_t *surface = nullptr;
    cairo_t *cr = nullptr;

    explicit File(const QString &path) : out(path) {}
    ~File() { close(); }

    // Destroying the surface can still write through out, which is alive here because members are
    // destroyed after the destructor's body. The null pointers let close() run again after
    // finish() without effect.
    void close()
    {
        if (cr)
            cairo_destroy(cr);
        if (surface)
            cairo_surface_destroy(surface);
        cr = nullptr;
        surface = nullptr;
    }

    static cairo_status_t write(void *closure, const unsigned char *data, unsigned int length)
    {
        auto *self = static_cast<File *>(closure);
        // A short write counts as a failure. The flag tells finish() to report the file's own
        // error text instead of cairo's general one.
        if (self->out.write(reinterpret_cast<const char *>(data), length) != qint64(length)) {
            self->writeFailed = true;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        return CAIRO_STATUS_SUCCESS;
    }
};

// If the file cannot be opened, the surface, context and engine stay null; the other methods test
// for that.
PdfDevice::PdfDevice(const QString &path, const QSizeF &pageSizeMm, int dpi)
    : m_file(std::make_unique<File>(path)), m_pageMm(pageSizeMm), m_dpi(dpi)
{
    if (!m_file->out.open(QIODevice::WriteOnly)) {
        m_error = m_file->out.errorString();
        return;
    }
    // Whole points, as Qt's writer gives A4 (595 x 842): readers draw no sliver at the edge.
    const double points = 72.0 / kMmPerInch;
    m_file->surface = cairo_pdf_surface_create_for_stream(&File::write, m_file.get(), qRound(pageSizeMm.width() * points),
                                                          qRound(pageSizeMm.height() * points));
    // Cairo never returns null on failure but an object in an error state, so the status is what
    // tells. The engine is created even then, and its begin() refuses to paint.
    m_file->cr = cairo_create(m_file->surface);
    if (cairo_status(m_file->cr) != CAIRO_STATUS_SUCCESS)
        m_error = QString::fromUtf8(cairo_status_to_string(cairo_status(m_file->cr)));
    m_engine = std::make_unique<PdfPaintEngine>(m_file->cr, dpi);
}

PdfDevice::~PdfDevice()
{
    m_engine.reset();
    m_file.reset(); // not committed: the file is left as it was
}

// Ignored when the file did not open and after finish(), as the surface is null in both cases.
void PdfDevice::setTitle(const QString &title)
{
    if (m_file->surface)
        cairo_pdf_surface_set_metadata(m_file->surface, CAIRO_PDF_METADATA_TITLE, title.toUtf8().constData());
}

void PdfDevice::setCreator(const QString &creator)
{
    if (m_file->surface)
        cairo_pdf_surface_set_metadata(m_file->surface, CAIRO_PDF_METADATA_CREATOR, creator.toUtf8().constData());
}

// Ends the current page and starts an empty one. The surface begins with a page open, so this goes
// between pages, not before the first.
bool PdfDevice::newPage()
{
    if (!m_file->cr)
        return false;
    cairo_show_page(m_file->cr);
    return cairo_status(m_file->cr) == CAIRO_STATUS_SUCCESS;
}

// Finishing the surface pushes the rest of the PDF through File::write, so only then is it known
// whether all bytes arrived. The status has to be read before close() releases the surface, and
// the commit comes last. A second call returns false.
bool PdfDevice::finish()
{
    if (!m_file->surface)
        return false;
    cairo_surface_finish(m_file->surface);
    const cairo_status_t status = cairo_surface_status(m_file->surface);
    m_file->close();
    if (m_file->writeFailed || status != CAIRO_STATUS_SUCCESS) {
        m_error = m_file->writeFailed ? m_file->out.errorString() : QString::fromUtf8(cairo_status_to_string(status));
        m_file->out.cancelWriting();
        return false;
    }
    if (!m_file->out.commit()) {
        m_error = m_file->out.errorString();
        return false;
    }
    return true;
}

// Null when the file could not be opened.
QPaintEngine *PdfDevice::paintEngine() const { return m_engine.get(); }

int PdfDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        // A4 at 300 dpi gives 210 / 25.4 × 300 = 2480 by 3508 pixels, the space a painter draws
        // in; the engine's m_base brings it back to points.
        return qRound(m_pageMm.width() / kMmPerInch * m_dpi);
    case PdmHeight:
        return qRound(m_pageMm.height() / kMmPerInch * m_dpi);
    case PdmWidthMM:
        return qRound(m_pageMm.width());
    case PdmHeightMM:
        return qRound(m_pageMm.height());
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return m_dpi;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
    default:
        return QPaintDevice::metric(metric);
    }
}
