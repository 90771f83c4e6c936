#pragma once
// The NULL state shared by the nullable editors (date, time, number). NULL is a flag of its own,
// never a value of the editor's range: while it is set the editor shows an empty field, and a
// real value equal to the minimum shows as that value. The user clears a value with the line's
// clear button, with Delete or Backspace over the whole text, or by erasing every character.

#include <QAbstractSpinBox>
#include <QVariant>
#include <functional>

class QKeyEvent;
class QLineEdit;

class NullableField {
public:
    struct Hooks {
        std::function<QVariant()> current;             // the editor's own value
        std::function<void(const QVariant &)> assign;  // sets the editor's own value
        std::function<QVariant()> minimum;             // shown (as blank) while NULL
        std::function<QVariant()> start;               // where typing or stepping begins from NULL
        std::function<void(const QVariant &, bool user)> changed; // the editor emits its signals
    };

    NullableField(QAbstractSpinBox *editor, QLineEdit *line, Hooks hooks);

    bool isNull() const { return m_null; }
    QVariant value() const { return m_null ? QVariant() : m_hooks.current(); }
    // A null or invalid value sets NULL.
    void setValue(const QVariant &value, bool user = false);

    // Called by the editor for its own value-changed signal.
    void editorChanged();
    // Returns true when the key was taken (it cleared the field).
    bool keyPress(QKeyEvent *event);
    // Leaves NULL at the start value before a step; returns true when the step is taken by that.
    bool beforeStep();
    QAbstractSpinBox::StepEnabled stepEnabled(QAbstractSpinBox::StepEnabled own) const;

private:
    void setNullState(bool null);

    QAbstractSpinBox *m_editor;
    QLineEdit *m_line;
    Hooks m_hooks;
    bool m_null = false;
    bool m_programmatic = false;
};
