/*
 * Paints a pixmap centred in the widget, shrunk with its proportions kept when it is too large and
 * never enlarged.
 */
#include "ScaledPicture.h"

#include <QPainter>

ScaledPicture::ScaledPicture(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ScaledPicture::setPixmap(const QPixmap &pixmap)
{
    m_pixmap = pixmap;
    updateGeometry();
    update();
}

QRect ScaledPicture::pictureRect() const
{
    if (m_pixmap.isNull())
        return {};
    // Sizes are compared in logical pixels: a pixmap of 400 x 200 with a pixel ratio of 2 counts
    // as 200 x 100.
    QSize s = m_pixmap.deviceIndependentSize().toSize();
    if (s.width() > width() || s.height() > height())
        s.scale(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s);
}

void ScaledPicture::paintEvent(QPaintEvent *)
{
    if (m_pixmap.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(pictureRect(), m_pixmap);
}
