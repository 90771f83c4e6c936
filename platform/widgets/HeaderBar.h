#pragma once
// The bar across the top of a window with its title: white bold 16-pixel Arial on a blue
// gradient.

#include <QWidget>

class HeaderBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    explicit HeaderBar(QWidget *parent = nullptr);
    explicit HeaderBar(const QString &text, QWidget *parent = nullptr);
    QString text() const { return m_text; }
    void setText(const QString &text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};
