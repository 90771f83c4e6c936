#pragma once
// The standard error report: every handler body runs inside guarded(), which turns any
// exception into a message box with its text. The action ends there; the window stays open.
// No exception may cross the Qt event loop.

#include <QApplication>
#include <QString>
#include <exception>
#include <utility>

class QWidget;

namespace ErrorGuard {
// Shows the standard error report for an exception (text of what(), UTF-8).
void report(QWidget *parent, const std::exception &e);
void reportUnknown(QWidget *parent);
} // namespace ErrorGuard

// Runs f; reports an exception and returns false instead of letting it escape.
template <typename F>
bool guarded(QWidget *parent, F &&f)
{
    try {
        std::forward<F>(f)();
        return true;
    } catch (const std::exception &e) {
        ErrorGuard::report(parent, e);
    } catch (...) {
        ErrorGuard::reportUnknown(parent);
    }
    return false;
}

// Last line of defence: an exception that a handler forgot to guard is reported here
// rather than ending the program.
class GuardedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override;
};
