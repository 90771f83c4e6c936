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

// The list windows (intake, processing, tracking): a resizable window that opens maximized, with
// its bottom bar drawn as one band across the window.
inline void setUpListWindow(QWidget *window, QWidget *bottomBar)
{
    window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                           | Qt::WindowCloseButtonHint);
    window->setWindowState(Qt::WindowMaximized);
    bottomBar->setStyleSheet(QStringLiteral(
        "QFrame#bottomBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e4ecf7, stop:1 #c9d9ee);"
        " border-top: 1px solid #8eaad6; }"));
}
