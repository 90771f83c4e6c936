// Draws the program's pictures (ribbon commands, banner, sign-in and settings pictures) into the
// source tree, where they are committed and compiled in as resources. Run after changing a
// drawing:  cmake --build build --target velmora_make_pictures && build/velmora_make_pictures .

#include <QGuiApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>
#include <functional>

namespace {

// Folder placed in front of each picture's path; main sets it before the first save.
QString g_root;

// The drawing function works directly in pixels of a w by h picture with nothing scaled, so its
// coordinates must suit the size passed here.
void save(const QString &path, int w, int h, const std::function<void(QPainter &)> &draw)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared; what is not drawn on stays
    // transparent.
    img.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is written, so that all drawing is
        // finished by then.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        draw(p);
    }
    const QString full = g_root + QLatin1Char('/') + path;
    QDir().mkpath(QFileInfo(full).absolutePath());
    // The file format follows from the .png ending. A failed write is printed, and the run goes on
    // with the next picture.
    if (!img.save(full))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(full));
}

// The heights are picture coordinates, not fractions of the shape. With 18 and 30 the colours are
// mixed half and half at 24; above 18 and below 30 the end colours continue.
QLinearGradient vgrad(qreal y0, qreal y1, QColor a, QColor b)
{
    QLinearGradient g(0, y0, 0, y1);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    return g;
}

void document(QPainter &p, QRectF r, QColor lines = QColor(0x7a, 0x8c, 0xa8))
{
    QPainterPath page;
    // The cut corner is 30% of the width, both across and down. For the page at (15, 3) sized 15
    // by 20 that is 4.5, so the cut runs from (25.5, 3) to (30, 7.5).
    const qreal fold = r.width() * 0.3;
    page.moveTo(r.topLeft());
    page.lineTo(r.right() - fold, r.top());
    page.lineTo(r.right(), r.top() + fold);
    page.lineTo(r.bottomRight());
    page.lineTo(r.bottomLeft());
    page.closeSubpath();
    p.setPen(QPen(QColor(0x5d, 0x6b, 0x82), 1));
    p.setBrush(vgrad(r.top(), r.bottom(), Qt::white, QColor(0xe4, 0xea, 0xf3)));
    p.drawPath(page);
    p.setPen(QPen(lines, 1));
    // Text lines start 2 below the cut and stop 2 above the bottom edge. The same page gets four,
    // at 9.5, 12.5, 15.5 and 18.5.
    for (qreal y = r.top() + fold + 2; y < r.bottom() - 2; y += 3)
        p.drawLine(QPointF(r.left() + 2.5, y), QPointF(r.right() - 2.5, y));
}

// c is a point inside the head, not the middle of the figure, which reaches from 0.35 s above it
// to s below and 0.55 s to each side. With c (11, 12) and s 18 it spans 5.7 to 30 in height and
// 1.1 to 20.9 in width, which fits a 32-pixel picture. Pen and brush are left changed for the
// caller.
void person(QPainter &p, QPointF c, qreal s, QColor body, QColor head = QColor(0xf2, 0xc0, 0x9a))
{
    p.setPen(QPen(body.darker(140), 1));
    p.setBrush(vgrad(c.y(), c.y() + s, body.lighter(130), body));
    QPainterPath torso;
    torso.moveTo(c.x() - s * 0.55, c.y() + s);
    torso.cubicTo(c.x() - s * 0.55, c.y() + s * 0.35, c.x() - s * 0.3, c.y() + s * 0.25, c.x(), c.y() + s * 0.25);
    torso.cubicTo(c.x() + s * 0.3, c.y() + s * 0.25, c.x() + s * 0.55, c.y() + s * 0.35, c.x() + s * 0.55, c.y() + s);
    torso.closeSubpath();
    p.drawPath(torso);
    p.setPen(QPen(head.darker(150), 1));
    p.setBrush(head);
    // The bottom of the head lies at 0.25 s below c, just where the shoulders begin, so the two
    // meet without a gap.
    p.drawEllipse(QPointF(c.x(), c.y() - s * 0.05), s * 0.27, s * 0.3);
}

void cylinder(QPainter &p, QRectF r, QColor c)
{
    // Height of the ellipses that give the lid and the base their roundness; for a height of 21 it
    // is 4.62.
    const qreal e = r.height() * 0.22;
    QPainterPath body;
    body.moveTo(r.left(), r.top() + e / 2);
    body.lineTo(r.left(), r.bottom() - e / 2);
    // Starts at the left side (180 degrees) and turns 180 degrees through the bottom to the right
    // side, which makes the front edge of the base.
    body.arcTo(QRectF(r.left(), r.bottom() - e, r.width(), e), 180, 180);
    body.lineTo(r.right(), r.top() + e / 2);
    body.closeSubpath();
    QLinearGradient g(r.left(), 0, r.right(), 0);
    g.setColorAt(0, c.darker(120));
    // The brightest stop lies left of the middle, so the light seems to come from the left.
    g.setColorAt(0.4, c.lighter(140));
    g.setColorAt(1, c.darker(140));
    p.setPen(QPen(c.darker(170), 1));
    p.setBrush(g);
    p.drawPath(body);
    p.setBrush(c.lighter(160));
    // Drawn last, because the lid has to cover the straight upper edge of the body, which runs
    // through the lid's middle.
    p.drawEllipse(QRectF(r.left(), r.top(), r.width(), e));
}

void plug(QPainter &p, qreal s)
{
    // A green round badge with two linked rings: "connect".
    QRadialGradient g(s * 0.35, s * 0.3, s * 0.8);
    g.setColorAt(0, QColor(0x8e, 0xe0, 0x6a));
    g.setColorAt(1, QColor(0x2f, 0x8f, 0x1f));
    p.setPen(QPen(QColor(0x22, 0x6b, 0x16), 1));
    p.setBrush(g);
    // The half-pixel inset keeps the one-pixel outline inside the picture; at 0 half of it would
    // be cut off.
    p.drawEllipse(QRectF(0.5, 0.5, s - 1, s - 1));
    p.setPen(QPen(Qt::white, s / 9.0, Qt::SolidLine, Qt::RoundCap));
    // Without a fill the badge shows through the rings. They span 0.22 to 0.56 and 0.44 to 0.78 of
    // s, so they overlap by 0.12 s, about 2 pixels at size 16.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(s * 0.22, s * 0.34, s * 0.34, s * 0.32));
    p.drawEllipse(QRectF(s * 0.44, s * 0.34, s * 0.34, s * 0.32));
}

void drawIntake(QPainter &p)
{
    // A tray receiving a letter.
    p.setPen(QPen(QColor(0x1d, 0x4f, 0x91), 1));
    p.setBrush(vgrad(18, 30, QColor(0x7e, 0xb0, 0xee), QColor(0x2a, 0x62, 0xb4)));
    QPainterPath tray;
    // The upper edge dips from 19 to 23 between x 10 and 22, forming the opening of the tray.
    tray.moveTo(2, 19);
    tray.lineTo(10, 19);
    tray.lineTo(12, 23);
    tray.lineTo(20, 23);
    tray.lineTo(22, 19);
    tray.lineTo(30, 19);
    tray.lineTo(30, 30);
    tray.lineTo(2, 30);
    tray.closeSubpath();
    p.drawPath(tray);
    // envelope
    const QRectF env(7, 3, 18, 13);
    p.setPen(QPen(QColor(0x9a, 0x6b, 0x12), 1));
    p.setBrush(vgrad(3, 16, QColor(0xff, 0xf4, 0xc8), QColor(0xf3, 0xd3, 0x7a)));
    p.drawRect(env);
    // The two flap lines meet at (16, 10), below the middle of the envelope's top edge.
    p.drawLine(env.topLeft(), QPointF(env.center().x(), env.top() + 7));
    p.drawLine(env.topRight(), QPointF(env.center().x(), env.top() + 7));
    // arrow down into the tray
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xd9, 0x3a, 0x1e));
    // The tip at (16, 23) touches the floor of the tray's dip, and the shaft starts at 14, over
    // the envelope's lower edge at 16. It is drawn last so that it lies on top of both.
    QPolygonF arrow{{16, 23}, {11.5, 17.5}, {14, 17.5}, {14, 14}, {18, 14}, {18, 17.5}, {20.5, 17.5}};
    p.drawPolygon(arrow);
}

void drawProcessing(QPainter &p)
{
    // The page goes first, since the person's right shoulder overlaps it.
    document(p, QRectF(15, 3, 15, 20));
    person(p, QPointF(11, 12), 18, QColor(0x2f, 0x6f, 0xc6));
    // a check mark on the document
    p.setPen(QPen(QColor(0x21, 0x9a, 0x2a), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF{{20, 20}, {23, 24}, {30, 14}});
}

void drawTracking(QPainter &p)
{
    p.setPen(QPen(QColor(0x55, 0x66, 0x80), 1));
    p.setBrush(vgrad(2, 30, Qt::white, QColor(0xe6, 0xec, 0xf5)));
    p.drawRect(QRectF(1.5, 3.5, 26, 24));
    const QColor bars[] = {QColor(0x3b, 0x7d, 0xd8), QColor(0x43, 0xa0, 0x47), QColor(0xf0, 0x9a, 0x1a)};
    const qreal h[] = {9, 15, 12};
    for (int i = 0; i < 3; ++i) {
        p.setPen(QPen(bars[i].darker(140), 1));
        p.setBrush(vgrad(26 - h[i], 26, bars[i].lighter(130), bars[i]));
        p.drawRect(QRectF(5 + i * 7, 25.5 - h[i], 5, h[i]));
    }
    // magnifier
    p.setPen(QPen(QColor(0x3a, 0x3a, 0x3a), 3, Qt::SolidLine, Qt::RoundCap));
    // The handle starts just inside the lens edge and is drawn before it, so the lens covers the
    // joint.
    p.drawLine(QPointF(25, 25), QPointF(30.5, 30.5));
    p.setPen(QPen(QColor(0x44, 0x44, 0x44), 1.8));
    // The alpha of 170 lets the chart show through the glass.
    p.setBrush(QColor(200, 230, 255, 170));
    p.drawEllipse(QPointF(21.5, 21.5), 5.5, 5.5);
}

void drawOrganize(QPainter &p)
{
    // A government building: roof, columns, steps.
    const QColor stone(0xe9, 0xdc, 0xbf);
    p.setPen(QPen(QColor(0x7b, 0x5e, 0x2f), 1));
    p.setBrush(vgrad(2, 11, QColor(0xd8, 0x4a, 0x2a), QColor(0xa8, 0x2c, 0x16)));
    p.drawPolygon(QPolygonF{{16, 2}, {30.5, 10.5}, {1.5, 10.5}});
    p.setBrush(stone);
    // The beam spans 3.5 to 28.5; the five columns below stand at 5, 10, 15, 20 and 25 and end at
    // 27.5, so they stay under it. The outline pen set for the roof serves all parts.
    p.drawRect(QRectF(3.5, 10.5, 25, 2.5));
    for (int i = 0; i < 5; ++i)
        p.drawRect(QRectF(5 + i * 5, 13.5, 2.5, 11));
    p.setBrush(stone.darker(110));
    p.drawRect(QRectF(2.5, 25, 27, 2.5));
    p.drawRect(QRectF(0.5, 27.5, 31, 3));
}

void drawDepart(QPainter &p)
{
    person(p, QPointF(8.5, 11), 13, QColor(0x3f, 0x9b, 0x4a));
    person(p, QPointF(23.5, 11), 13, QColor(0xe0, 0x8a, 0x1c));
    // The middle figure is larger, lower and drawn last, so it stands in front of the other two.
    person(p, QPointF(16, 15), 16, QColor(0x2f, 0x6f, 0xc6));
}

void drawRegist(QPainter &p)
{
    // A member card with a plus badge.
    p.setPen(QPen(QColor(0x3d, 0x5d, 0x8c), 1));
    p.setBrush(vgrad(5, 27, QColor(0xf4, 0xf8, 0xff), QColor(0xc9, 0xda, 0xf2)));
    p.drawRoundedRect(QRectF(1.5, 5.5, 27, 20), 2.5, 2.5);
    p.setBrush(QColor(0x2f, 0x6f, 0xc6));
    p.setPen(Qt::NoPen);
    // Starts half a pixel inside the card's outline and has no pen of its own, so the outline
    // stays visible around it.
    p.drawRect(QRectF(2, 6, 26, 4));
    person(p, QPointF(9, 14), 10, QColor(0x2f, 0x6f, 0xc6));
    p.setPen(QPen(QColor(0x7a, 0x8c, 0xa8), 1.2));
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(16, 14.5 + i * 3), QPointF(26, 14.5 + i * 3));
    p.setPen(QPen(QColor(0x1f, 0x7a, 0x1f), 1));
    p.setBrush(QColor(0x3c, 0xb0, 0x3c));
    // Centre 25 plus radius 6 and half the pen gives 31.5, which just fits the 32-pixel picture.
    p.drawEllipse(QPointF(25, 25), 6, 6);
    // The flat cap keeps both strokes exactly 7 long; a round one would lengthen them towards the
    // badge's edge.
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(25, 21.5), QPointF(25, 28.5));
    p.drawLine(QPointF(21.5, 25), QPointF(28.5, 25));
}

void drawLogin(QPainter &p)
{
    // A monitor showing a sign-in box.
    p.setPen(QPen(QColor(0x33, 0x3b, 0x48), 2));
    p.setBrush(vgrad(8, 96, QColor(0x5a, 0x63, 0x72), QColor(0x25, 0x2b, 0x35)));
    p.drawRoundedRect(QRectF(6, 10, 116, 84), 6, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(vgrad(16, 88, QColor(0x7c, 0xb7, 0xf2), QColor(0x23, 0x5c, 0xb0)));
    p.drawRect(QRectF(13, 17, 102, 70));
    // stand
    p.setBrush(vgrad(94, 120, QColor(0x80, 0x88, 0x95), QColor(0x4a, 0x52, 0x5e)));
    p.drawPolygon(QPolygonF{{54, 94}, {74, 94}, {80, 112}, {48, 112}});
    p.drawRoundedRect(QRectF(34, 111, 60, 8), 3, 3);
    // the sign-in box
    p.setPen(QPen(QColor(0x9d, 0xb3, 0xd0), 1));
    p.setBrush(QColor(0xf7, 0xfa, 0xff));
    p.drawRoundedRect(QRectF(30, 27, 68, 51), 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2f, 0x6f, 0xc6));
    p.drawRoundedRect(QRectF(30, 27, 68, 9), 4, 4);
    // Covers the rounded lower corners of the title strip, from 31 to 36, so that only its upper
    // corners stay round.
    p.drawRect(QRectF(30, 31, 68, 5));
    person(p, QPointF(41, 46), 13, QColor(0x2f, 0x6f, 0xc6));
    p.setPen(QPen(QColor(0x9d, 0xb3, 0xd0), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(52.5, 42.5, 40, 7));
    p.drawRect(QRectF(52.5, 54.5, 40, 7));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x44, 0x44, 0x44));
    // Five dots at x 57 to 77, on the middle line of the lower field, which runs from 54.5 to
    // 61.5.
    for (int i = 0; i < 5; ++i)
        p.drawEllipse(QPointF(57 + i * 5, 58), 1.4, 1.4);
    p.setBrush(QColor(0x3c, 0xa0, 0x3c));
    p.drawRoundedRect(QRectF(68, 66, 24, 7), 2, 2);
    // a key in front
    p.setPen(QPen(QColor(0x8a, 0x62, 0x05), 1.5));
    p.setBrush(vgrad(70, 100, QColor(0xff, 0xd9, 0x4a), QColor(0xd9, 0x9a, 0x0c)));
    p.drawEllipse(QPointF(100, 92), 10, 10);
    // Shaft and teeth are joined into one outline by simplified(); drawn as separate rectangles
    // they would show lines where they touch. The shaft starts at 108, inside the ring, whose edge
    // is at 110.
    QPainterPath key;
    key.addRect(QRectF(108, 89, 18, 6));
    key.addRect(QRectF(118, 95, 4, 6));
    key.addRect(QRectF(112, 95, 3, 5));
    p.drawPath(key.simplified());
    p.setBrush(QColor(0x5a, 0x42, 0x0a));
    p.drawEllipse(QPointF(97, 92), 3, 3);
}

void drawBanner(QPainter &p)
{
    const QRectF r(0, 0, 1000, 300);
    QLinearGradient sky(0, 0, 1000, 300);
    sky.setColorAt(0, QColor(0x0f, 0x3d, 0x85));
    sky.setColorAt(0.6, QColor(0x2a, 0x6f, 0xc9));
    sky.setColorAt(1, QColor(0x7f, 0xb6, 0xec));
    QPainterPath frame;
    frame.addRoundedRect(r.adjusted(1, 1, -1, -1), 18, 18);
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawPath(frame);
    // Keeps the waves, which run to the picture's edges, within the rounded corners. The clip
    // stays on for everything drawn after it.
    p.setClipPath(frame);
    // soft waves
    for (int i = 0; i < 3; ++i) {
        QPainterPath wave;
        // The waves start at 220, 242 and 264. Each later one lies lower and is less transparent,
        // with an alpha of 28, 46 and 64, and the overlaps grow brighter towards the bottom.
        const qreal y = 220 + i * 22;
        wave.moveTo(0, y);
        wave.cubicTo(250, y - 60 + i * 10, 600, y + 50, 1000, y - 40);
        wave.lineTo(1000, 300);
        wave.lineTo(0, 300);
        wave.closeSubpath();
        p.setBrush(QColor(255, 255, 255, 28 + i * 18));
        p.drawPath(wave);
    }
    // building on the right
    p.save();
    // Lets the building be drawn from its own origin: the roof's top at (100, 0) lands at (860,
    // 58), and the lowest step reaches from 750 to 970.
    p.translate(760, 58);
    p.setBrush(QColor(255, 255, 255, 225));
    p.drawPolygon(QPolygonF{{100, 0}, {200, 55}, {0, 55}});
    p.drawRect(QRectF(10, 60, 180, 12));
    for (int i = 0; i < 6; ++i)
        p.drawRect(QRectF(20 + i * 30, 78, 14, 70));
    p.drawRect(QRectF(0, 152, 200, 10));
    p.drawRect(QRectF(-10, 166, 220, 12));
    p.setBrush(QColor(0x2a, 0x6f, 0xc9));
    p.drawEllipse(QPointF(100, 35), 11, 11);
    // Brings back the picture's coordinates; without it the shapes and titles below would be
    // shifted by (760, 58).
    p.restore();
    // documents flowing to the building
    p.setBrush(QColor(255, 255, 255, 70));
    // Each sheet is 38 further right and 18 higher than the one before, from (590, 190) to (704,
    // 136).
    for (int i = 0; i < 4; ++i)
        p.drawRoundedRect(QRectF(590 + i * 38, 190 - i * 18, 26, 34), 3, 3);
    // titles
    QFont title(QStringLiteral("Garuda"));
    // A size in pixels keeps the titles the same on screens of different resolution. If the named
    // font is not installed, Qt takes another one and the text may run wider or narrower.
    title.setPixelSize(50);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(0, 0, 0, 90));
    // A half-transparent dark copy, 2 pixels right and down, serves as the shadow, so it must come
    // before the white text. The points give the left end of the base line, not a top corner.
    p.drawText(QPointF(52, 122), QStringLiteral("ศูนย์รับเรื่องร้องเรียน-ร้องทุกข์"));
    p.setPen(Qt::white);
    p.drawText(QPointF(50, 120), QStringLiteral("ศูนย์รับเรื่องร้องเรียน-ร้องทุกข์"));
    QFont sub(QStringLiteral("Garuda"));
    sub.setPixelSize(26);
    p.setFont(sub);
    p.setPen(QColor(0xe3, 0xef, 0xff));
    p.drawText(QPointF(52, 172), QStringLiteral("รับเรื่อง  ดำเนินการ  ติดตาม  และรายงานผล"));
    QFont small(QStringLiteral("Garuda"));
    small.setPixelSize(18);
    p.setFont(small);
    p.setPen(QColor(255, 255, 255, 210));
    p.drawText(QPointF(52, 262), QStringLiteral("VelmoraApp"));
}

} // namespace

int main(int argc, char *argv[])
{
    // Must exist before the first picture is drawn, because drawing text with a QFont needs it.
    QGuiApplication app(argc, argv);
    // The first argument is the source tree's folder; without one the current folder is used.
    g_root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    save(QStringLiteral("app/pictures/intake.png"), 32, 32, drawIntake);
    save(QStringLiteral("app/pictures/processing.png"), 32, 32, drawProcessing);
    save(QStringLiteral("app/pictures/tracking.png"), 32, 32, drawTracking);
    save(QStringLiteral("app/pictures/organize.png"), 32, 32, drawOrganize);
    save(QStringLiteral("app/pictures/depart.png"), 32, 32, drawDepart);
    save(QStringLiteral("app/pictures/regist.png"), 32, 32, drawRegist);
    save(QStringLiteral("app/pictures/banner.png"), 1000, 300, drawBanner);
    save(QStringLiteral("signin/pictures/login.png"), 128, 128, drawLogin);
    // plug draws to the size it is given, so the 16 in the call has to match the picture's width
    // and height. The same badge is written to two folders.
    save(QStringLiteral("signin/pictures/connection.png"), 16, 16, [](QPainter &p) { plug(p, 16); });
    save(QStringLiteral("data/pictures/connect.png"), 16, 16, [](QPainter &p) { plug(p, 16); });
    // The half-pixel position puts the straight sides' one-pixel outline on whole pixels, which
    // keeps them sharp.
    save(QStringLiteral("data/pictures/database.png"), 24, 24,
         [](QPainter &p) { cylinder(p, QRectF(3.5, 1.5, 17, 21), QColor(0x3b, 0x7d, 0xd8)); });
    return 0;
}
