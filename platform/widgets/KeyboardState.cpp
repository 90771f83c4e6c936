#include "KeyboardState.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {
#if defined(Q_OS_LINUX)
// -1 when no LED of that kind is exposed.
int ledState(const char *suffix)
{
    const QDir leds(QStringLiteral("/sys/class/leds"));
    if (!leds.exists())
        return -1;
    const QStringList names = leds.entryList({QStringLiteral("*::") + QLatin1String(suffix)}, QDir::Dirs | QDir::System);
    if (names.isEmpty())
        return -1;
    QFile f(leds.filePath(names.first() + QStringLiteral("/brightness")));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return f.readAll().trimmed().toInt() > 0 ? 1 : 0;
}
#endif

QString item(const QString &text, bool on)
{
    return on ? QStringLiteral("<b>%1</b>").arg(text) : QStringLiteral("<span style='color:#9aa8bb'>%1</span>").arg(text);
}
} // namespace

KeyboardState::KeyboardState(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::RichText);
    setAccessibleName(QStringLiteral("Keyboard"));
    qApp->installEventFilter(this);
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &KeyboardState::poll);
    timer->start(500);
    poll();
    refresh();
}

KeyboardState::~KeyboardState() { qApp->removeEventFilter(this); }

void KeyboardState::poll()
{
    const bool before[3] = {m_caps, m_num, m_scroll};
#if defined(Q_OS_WIN)
    m_caps = GetKeyState(VK_CAPITAL) & 1;
    m_num = GetKeyState(VK_NUMLOCK) & 1;
    m_scroll = GetKeyState(VK_SCROLL) & 1;
#elif defined(Q_OS_LINUX)
    if (const int s = ledState("capslock"); s >= 0)
        m_caps = s;
    if (const int s = ledState("numlock"); s >= 0)
        m_num = s;
    if (const int s = ledState("scrolllock"); s >= 0)
        m_scroll = s;
#endif
    if (before[0] != m_caps || before[1] != m_num || before[2] != m_scroll)
        refresh();
}

bool KeyboardState::eventFilter(QObject *watched, QEvent *event)
{
    // Each key event reaches the filter once per widget it is delivered to; only the first
    // delivery (to the focus widget's window) counts for the Insert toggle.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow()) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Insert && !k->isAutoRepeat()) {
            m_overwrite = !m_overwrite;
            refresh();
        }
        // X11 sends the lock bits with every key: Lock is Caps Lock, Mod2 is Num Lock.
        if (QGuiApplication::platformName() == QLatin1String("xcb") && k->nativeModifiers() != 0) {
            m_caps = k->nativeModifiers() & 0x02;
            m_num = k->nativeModifiers() & 0x10;
            refresh();
        }
    }
    return QLabel::eventFilter(watched, event);
}

void KeyboardState::refresh()
{
    setText(QStringList{item(QStringLiteral("CAPS"), m_caps), item(QStringLiteral("NUM"), m_num),
                        item(QStringLiteral("SCRL"), m_scroll),
                        item(m_overwrite ? QStringLiteral("OVR") : QStringLiteral("INS"), true)}
                .join(QLatin1Char(' ')));
}
