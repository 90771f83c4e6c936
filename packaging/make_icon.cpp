// Draws the program's icon (the banner's blue tile with its white government building) at the
// hicolor sizes into packaging/icons, where the PNGs are committed. Run after changing the drawing:
//   cmake --build build --target velmora_make_icon && build/velmora_make_icon .

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

void drawIcon(QPainter &p, int size)
{
    const qreal s = size;
    // The tile: the banner's sky gradient on a rounded square, a hair inside the edge.
    const qreal m = s / 32.0;
    QLinearGradient sky(0, 0, s, s);
    sky.setColorAt(0, QColor(0x0f, 0x3d, 0x85));
    sky.setColorAt(0.6, QColor(0x2a, 0x6f, 0xc9));
    sky.setColorAt(1, QColor(0x7f, 0xb6, 0xec));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRoundedRect(QRectF(m, m, s - 2 * m, s - 2 * m), s * 0.18, s * 0.18);

    // The building, in a 100-unit box centred on the tile; fewer, wider columns when small so
    // they stay apart on the pixel grid.
    p.save();
    const qreal box = s * 0.76;
    p.translate((s - box) / 2, (s - box) / 2 + s * 0.01);
    p.scale(box / 100.0, box / 100.0);
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF{{50, 2}, {98, 30}, {2, 30}});
    p.drawRect(QRectF(6, 33, 88, 8));
    const int columns = size <= 24 ? 3 : (size <= 48 ? 4 : 5);
    const qreal span = 76, width = size <= 24 ? 14 : (size <= 48 ? 11 : 9);
    const qreal gap = (span - columns * width) / (columns - 1);
    for (int i = 0; i < columns; ++i)
        p.drawRect(QRectF(12 + i * (width + gap), 44, width, 36));
    p.drawRect(QRectF(4, 83, 92, 6));
    p.drawRect(QRectF(0, 91, 100, 8));
    if (size >= 32) {
        p.setBrush(QColor(0x2a, 0x6f, 0xc9));
        p.drawEllipse(QPointF(50, 19), 6.5, 6.5);
    }
    p.restore();

    // A letter arriving, in the colours of the intake command's envelope: complaints come in.
    if (size >= 32) {
        const QRectF env(s * 0.56, s * 0.60, s * 0.36, s * 0.26);
        QLinearGradient paper(0, env.top(), 0, env.bottom());
        paper.setColorAt(0, QColor(0xff, 0xf4, 0xc8));
        paper.setColorAt(1, QColor(0xf3, 0xd3, 0x7a));
        p.setPen(QPen(QColor(0x9a, 0x6b, 0x12), qMax(1.0, s / 64)));
        p.setBrush(paper);
        p.drawRect(env);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF{env.topLeft(), QPointF(env.center().x(), env.top() + env.height() * 0.55),
                                 env.topRight()});
    }
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const QDir dir(root + QStringLiteral("/packaging/icons"));
    QDir().mkpath(dir.path());
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            drawIcon(p, size);
        }
        const QString path = dir.filePath(QStringLiteral("velmoraapp-%1.png").arg(size));
        if (!img.save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
