#pragma once
// The keyboard-state panel of a status bar: "CAPS NUM SCRL" light up while their lock is on,
// "INS" / "OVR" tell the insert mode, which the Insert key toggles. Lock states come from the
// system where it tells them (Windows; Linux keyboard LEDs in /sys or the lock bits that X11 sends
// with each key), so this is a best effort elsewhere.

#include <QLabel>

class KeyboardState : public QLabel {
    Q_OBJECT
public:
    explicit KeyboardState(QWidget *parent = nullptr);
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

    bool m_caps = false;
    bool m_num = false;
    bool m_scroll = false;
    bool m_overwrite = false;
};
