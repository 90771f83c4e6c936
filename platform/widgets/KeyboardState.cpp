#include "KeyboardState.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {
QString item(const QString &text, bool on)
{
    return on ? QStringLiteral("<b>%1</b>").arg(text) : QStringLiteral("<span style='color:#9aa8bb'>%1</span>").arg(text);
}
} // namespace

LockStates systemLocks()
{
#if defined(Q_OS_WIN)
    return {(GetKeyState(VK_CAPITAL) & 1) != 0, (GetKeyState(VK_NUMLOCK) & 1) != 0, (GetKeyState(VK_SCROLL) & 1) != 0};
#else
    return {}; // elsewhere the locks follow their keys
#endif
}

KeyboardState::KeyboardState(QWidget *parent, LockSource source) : QLabel(parent), m_source(std::move(source))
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
    m_told = m_source ? m_source() : LockStates();
    m_caps = m_told.caps.value_or(m_caps);
    m_num = m_told.num.value_or(m_num);
    m_scroll = m_told.scroll.value_or(m_scroll);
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
        // A lock the system does not tell: its key toggles it.
        const auto toggle = [&](Qt::Key key, const std::optional<bool> &told, bool &state) {
            if (k->key() == key && !k->isAutoRepeat() && !told) {
                state = !state;
                refresh();
            }
        };
        toggle(Qt::Key_CapsLock, m_told.caps, m_caps);
        toggle(Qt::Key_NumLock, m_told.num, m_num);
        toggle(Qt::Key_ScrollLock, m_told.scroll, m_scroll);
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
