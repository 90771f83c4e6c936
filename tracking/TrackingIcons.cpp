/*
 * Paints the list's small pictures with QPainter and hands them out as icons. icon() answers from
 * its cache when it can; a known name met for the first time is painted by draw() at 16 and at 32
 * pixels. Since pixmaps are involved, calls belong on the GUI thread with the application object
 * alive.
 */
#include "TrackingIcons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
const QColor kGreen(0x2e, 0x9d, 0x3a);
const QColor kBlue(0x1f, 0x5f, 0xbf);
const QColor kOrange(0xf0, 0x8a, 0x10);

QPixmap draw(const QString &name, int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Shapes are given on a 16 by 16 grid whatever the size: at 32 pixels the factor is 2, so a
    // pen of 2.4 becomes 4.8 pixels wide.
    p.scale(size / 16.0, size / 16.0);
    // Runs from 1.5 to 14.5 and so leaves the same margin on each side.
    const QRectF disc(1.5, 1.5, 13, 13);
    auto pen = [&](const QColor &c, double w) {
        QPen pen(c, w);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
    };
    if (name == QLatin1String("tick")) {
        pen(kGreen, 2.4);
        p.drawPolyline(QPolygonF({{2.5, 8.5}, {6.2, 12.2}, {13.5, 3.8}}));
    } else if (name == QLatin1String("cross")) {
        pen(kBlue, 1.6);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(disc);
        p.drawLine(QPointF(5.3, 5.3), QPointF(10.7, 10.7));
        p.drawLine(QPointF(10.7, 5.3), QPointF(5.3, 10.7));
    } else if (name == QLatin1String("done") || name == QLatin1String("forwarded")) {
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawEllipse(disc);
        pen(Qt::white, 2.0);
        if (name == QLatin1String("done")) {
            p.drawPolyline(QPolygonF({{4.6, 8.3}, {7.0, 10.7}, {11.5, 5.5}}));
        } else {
            p.drawLine(QPointF(8, 4.5), QPointF(8, 11.5));
            p.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
        }
    } else if (name == QLatin1String("in_hand")) {
        pen(kOrange, 2.6);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(2.8, 2.8, 10.4, 10.4));
    } else if (name == QLatin1String("no_entry")) {
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawEllipse(disc);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(4, 6.8, 8, 2.4), 0.6, 0.6);
    }
    return pm;
}
} // namespace

namespace TrackingIcons {
QIcon icon(const QString &name)
{
    static QHash<QString, QIcon> cache;
    auto it = cache.find(name);
    if (it != cache.end())
        return *it;
    // A new picture needs its name here as well as a branch in draw(); a name missing here gets a
    // null icon.
    static const QStringList known = {QStringLiteral("tick"), QStringLiteral("cross"), QStringLiteral("done"),
                                      QStringLiteral("in_hand"), QStringLiteral("forwarded"),
                                      QStringLiteral("no_entry")};
    QIcon icon;
    if (known.contains(name)) {
        icon.addPixmap(draw(name, 16));
        icon.addPixmap(draw(name, 32));
    }
    // Null icons are stored too, so an unknown name is checked only once.
    cache.insert(name, icon);
    return icon;
}
} // namespace TrackingIcons
