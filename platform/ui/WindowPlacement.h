#pragma once
// Places a window in the middle of the screen it is on (the "centred on the desktop" of our
// windows), instead of over its owner.

#include <QScreen>
#include <QWidget>

inline void centreOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    const QSize size = window->size().expandedTo(window->minimumSizeHint());
    window->move(screen->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
}
