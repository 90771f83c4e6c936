/*
 * Paints a one-line title over a vertical gradient, with a size hint that follows the text and a
 * height fixed to that hint.
 */
#include "HeaderBar.h"

#include <QLinearGradient>
#include <QPainter>

namespace {
QFont headerFont(const QFont &base)
{
    QFont f(base);
    f.setFamilies({QStringLiteral("Arial"), base.family()});
    f.setPixelSize(16);
    f.setBold(true);
    return f;
}
} // namespace

HeaderBar::HeaderBar(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(headerFont(font()));
}

HeaderBar::HeaderBar(const QString &text, QWidget *parent) : HeaderBar(parent) { setText(text); }

void HeaderBar::setText(const QString &text)
{
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize HeaderBar::sizeHint() const
{
    const QFontMetrics fm(font());
    // The 20 is the 10 pixels that paintEvent leaves free on each side: a text 120 wide asks for
    // 140.
    return {fm.horizontalAdvance(m_text) + 20, fm.height() + 10};
}

// The width may shrink to 20, so a long title does not hold the window wide; the height may not
// shrink.
QSize HeaderBar::minimumSizeHint() const { return {20, sizeHint().height()}; }

void HeaderBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0x5b, 0x8f, 0xd6));
    g.setColorAt(1, QColor(0x1f, 0x4e, 0x99));
    p.fillRect(rect(), g);
    p.setPen(QColor(0x16, 0x3a, 0x75));
    p.drawLine(0, height() - 1, width(), height() - 1);
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(rect().adjusted(10, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}
