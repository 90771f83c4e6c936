#pragma once
// What the developer tools that take pictures of windows share: messages printed instead of
// shown, a pause that lets the window paint, and a picture of a widget saved into a folder.

#include "platform/ui/Messages.h"

#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <functional>

namespace PreviewTool {

// Where snapshot() saves its pictures.
inline QString pictureDir;

// Prints each message as a line ("message: ..." or "error: ...") instead of showing it, while it
// lives; `print` may put more on the line (a time).
class PrintedMessages : public MessageSink {
public:
    using Print = std::function<void(const QString &)>;
    explicit PrintedMessages(Print print = printLine) : m_print(std::move(print)), m_previous(Messages::sink())
    {
        Messages::setSink(this);
    }
    ~PrintedMessages() override { Messages::setSink(m_previous); }
    PrintedMessages(const PrintedMessages &) = delete;
    PrintedMessages &operator=(const PrintedMessages &) = delete;
    void information(QWidget *, const QString &text) override { m_print(QStringLiteral("message: ") + text); }
    void error(QWidget *, const QString &text) override { m_print(QStringLiteral("error: ") + text); }
    static void printLine(const QString &line) { std::printf("%s\n", qPrintable(line)); }

private:
    Print m_print;
    MessageSink *m_previous;
};

// Lets the event loop run for a while: a paint, a layout, a timer of the window.
inline void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Saves a picture of a widget once it has painted, as pictureDir/NAME.png, and says so.
inline void snapshot(QWidget *w, const QString &name)
{
    wait(150);
    w->grab().save(pictureDir + u'/' + name + ".png");
    std::printf("saved %s.png (%dx%d)\n", qPrintable(name), w->width(), w->height());
    std::fflush(stdout);
}

} // namespace PreviewTool
