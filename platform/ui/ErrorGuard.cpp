/*
 * Shows exceptions as error messages and wraps the application's event delivery so that they stop
 * there.
 */
#include "ErrorGuard.h"

#include "Messages.h"

#include <QWidget>

namespace ErrorGuard {
void report(QWidget *parent, const std::exception &e)
{
    Messages::error(parent, QString::fromUtf8(e.what()));
}

void reportUnknown(QWidget *parent) { Messages::error(parent, QStringLiteral("Unknown error")); }
} // namespace ErrorGuard

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    // Stays false when a handler throws, so the event counts as unhandled.
    bool handled = false;
    guarded(qobject_cast<QWidget *>(receiver), [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
