#include "HeaderBar.h"

HeaderBar::HeaderBar(QWidget *parent) : HeaderBar(QString(), parent) {}

HeaderBar::HeaderBar(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setStyleSheet(QStringLiteral("QLabel { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4f81bd,"
                                 " stop:1 #2c5d9b); color: white; font-weight: bold; font-size: 16px;"
                                 " padding: 6px 10px; }"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}
