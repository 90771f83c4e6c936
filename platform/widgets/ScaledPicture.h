#pragma once
// A picture drawn centred in its widget, shrunk proportionally when the widget is smaller than
// the picture and never enlarged; the background shows through around it.

#include <QPixmap>
#include <QWidget>

class ScaledPicture : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QPixmap pixmap READ pixmap WRITE setPixmap)
public:
    explicit ScaledPicture(QWidget *parent = nullptr);
    QPixmap pixmap() const { return m_pixmap; }
    void setPixmap(const QPixmap &pixmap);
    // Where the picture is drawn, in widget coordinates.
    QRect pictureRect() const;
    QSize sizeHint() const override { return m_pixmap.deviceIndependentSize().toSize(); }
    QSize minimumSizeHint() const override { return {1, 1}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_pixmap;
};
