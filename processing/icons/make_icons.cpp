// Draws the status pictures of the processing list (16 px and @2x):
//   tick.png      green tick            intake status 2, end statuses 2 and 3
//   cross.png     red cross             intake status 1
//   excluded.png  blue no-entry circle  intake status 4
//   open.png      blue cross in a ring  end status 1 (still in hand)
// Build the target velmora_make_processing_icons and run it with the folder to write into.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <functional>

namespace {
using Draw = std::function<void(QPainter &)>; // on a 32 x 32 canvas

void save(const QString &folder, const QString &name, const Draw &draw)
{
    for (int scale : {1, 2}) {
        QImage img(16 * scale, 16 * scale, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale / 2.0, scale / 2.0);
        draw(p);
        p.end();
        img.save(folder + u'/' + name + (scale == 2 ? QStringLiteral("@2x.png") : QStringLiteral(".png")));
    }
}

void disc(QPainter &p, const QColor &fill, const QColor &ring)
{
    p.setPen(QPen(ring, 2.4));
    p.setBrush(fill);
    p.drawEllipse(QRectF(3, 3, 26, 26));
}
} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);

    save(folder, QStringLiteral("tick"), [](QPainter &p) {
        QPainterPath path;
        path.moveTo(5, 17);
        path.lineTo(12.5, 24.5);
        path.lineTo(27, 8);
        p.setPen(QPen(QColor(0x1d, 0x6b, 0x1d), 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
        p.setPen(QPen(QColor(0x3c, 0xb8, 0x3c), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
    });
    save(folder, QStringLiteral("cross"), [](QPainter &p) {
        for (const auto &[colour, width] : {std::pair{QColor(0x8a, 0x10, 0x10), 7.0}, std::pair{QColor(0xe0, 0x30, 0x30), 4.0}}) {
            p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(8, 8), QPointF(24, 24));
            p.drawLine(QPointF(24, 8), QPointF(8, 24));
        }
    });
    save(folder, QStringLiteral("excluded"), [](QPainter &p) {
        p.setPen(QPen(QColor(0x1f, 0x4e, 0xa8), 4));
        p.setBrush(QColor(0xdc, 0xe8, 0xfa));
        p.drawEllipse(QRectF(4, 4, 24, 24));
        p.drawLine(QPointF(8.5, 23.5), QPointF(23.5, 8.5));
    });
    save(folder, QStringLiteral("open"), [](QPainter &p) {
        disc(p, QColor(0x3a, 0x7b, 0xd5), QColor(0x1b, 0x2f, 0x55));
        p.setPen(QPen(Qt::white, 3.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(11, 11), QPointF(21, 21));
        p.drawLine(QPointF(21, 11), QPointF(11, 21));
    });
    return 0;
}
