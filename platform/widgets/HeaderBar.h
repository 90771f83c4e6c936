#pragma once
// The coloured bar across the top of a window (and the bottom button bar): white bold text on
// the window's blue.

#include <QLabel>

class HeaderBar : public QLabel {
    Q_OBJECT
public:
    explicit HeaderBar(QWidget *parent = nullptr);
    explicit HeaderBar(const QString &text, QWidget *parent = nullptr);
};
