/*
 * Sends each message to the installed sink or, when there is none, to a modal box that holds the
 * caller until it is closed. MessageRecorder installs itself as the sink on construction and puts
 * its predecessor back on destruction.
 */
#include "Messages.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

namespace {
// Not owned: whoever sets a sink must unset it before the sink dies.
MessageSink *g_sink = nullptr;

void showBox(QWidget *parent, QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box(icon, QCoreApplication::applicationName(), text, QMessageBox::Ok, parent);
    // QMessageBox wraps anything wider than half the screen (at most 500 px), which can break a
    // short message inside a telephone number; a one-line message that fits keeps its line.
    const QScreen *screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    // On a screen 1920 px wide, lines narrower than 1440 px qualify. Rich text brings the
    // white-space rule, so the text must be escaped, or a "<" in it would be read as markup.
    if (!text.contains(u'\n') && screen
        && box.fontMetrics().horizontalAdvance(text) < screen->availableGeometry().width() * 3 / 4) {
        box.setTextFormat(Qt::RichText);
        box.setText(QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>"));
    }
    box.exec();
}
} // namespace

namespace Messages {
void information(QWidget *parent, const QString &text)
{
    if (g_sink)
        g_sink->information(parent, text);
    else
        showBox(parent, QMessageBox::Information, text);
}

void error(QWidget *parent, const QString &text)
{
    if (g_sink)
        g_sink->error(parent, text);
    else
        showBox(parent, QMessageBox::Critical, text);
}

void setSink(MessageSink *sink) { g_sink = sink; }
MessageSink *sink() { return g_sink; }
} // namespace Messages

// The previous sink is read before this one replaces it. Nested recorders must end in reverse
// order of creation, or a dead one is reinstated.
MessageRecorder::MessageRecorder() : m_previous(Messages::sink()) { Messages::setSink(this); }
MessageRecorder::~MessageRecorder() { Messages::setSink(m_previous); }

void MessageRecorder::information(QWidget *, const QString &text) { entries.append({false, text}); }
void MessageRecorder::error(QWidget *, const QString &text) { entries.append({true, text}); }

QStringList MessageRecorder::texts() const
{
    QStringList out;
    for (const Entry &e : entries)
        out << e.text;
    return out;
}

QString MessageRecorder::last() const { return entries.isEmpty() ? QString() : entries.last().text; }
