#pragma once
// The keyboard-state panel of a status bar: "CAPS NUM SCRL" light up while their lock is on,
// "INS" / "OVR" tell the insert mode, which the Insert key toggles. Lock states come from a
// source that asks the system (systemLocks: Windows' key state, nothing elsewhere); a lock the
// source cannot tell follows the lock key's presses (and the lock bits X11 sends with each key).

#include <QLabel>

#include <functional>
#include <optional>

// What the system says of the three locks; nothing for a lock it cannot tell.
struct LockStates {
    std::optional<bool> caps, num, scroll;
};
using LockSource = std::function<LockStates()>;
// This system's source: GetKeyState on Windows, the keyboard LEDs on Linux, nothing elsewhere.
LockStates systemLocks();

class KeyboardState : public QLabel {
    Q_OBJECT
public:
    explicit KeyboardState(QWidget *parent = nullptr, LockSource source = systemLocks);
    ~KeyboardState() override;

    bool capsLock() const { return m_caps; }
    bool numLock() const { return m_num; }
    bool scrollLock() const { return m_scroll; }
    bool overwrite() const { return m_overwrite; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void poll();
    void refresh();

    LockSource m_source;
    LockStates m_told; // what the source told at the last poll

    bool m_caps = false;
    bool m_num = false;
    bool m_scroll = false;
    bool m_overwrite = false;
};
