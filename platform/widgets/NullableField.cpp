/*
 * Keeps a NULL flag beside a Qt spin-box style editor and reports changes through the changed
 * hook. setValue() assigns to the editor with m_programmatic raised, so the signal the editor
 * sends back into editorChanged() is ignored there; a change that arrives with that flag down
 * counts as the user's. keyPress() and beforeStep() run ahead of the editor's own handling, and
 * their result says whether that should still happen.
 */
#include "NullableField.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QDate>
#include <QScopedValueRollback>
#include <QTime>

namespace {
// Qt shows the special-value text when the value equals the minimum; a blank one is an empty field.
const QString kBlank = QStringLiteral(" ");
} // namespace

NullableField::NullableField(QAbstractSpinBox *editor, QLineEdit *line, Hooks hooks)
    : m_editor(editor), m_line(line), m_hooks(std::move(hooks))
{
    QObject::connect(m_line, &QLineEdit::textEdited, m_editor, [this](const QString &text) {
        // The clear button, or the last character erased.
        if (text.isEmpty() && !m_null)
            setValue(QVariant(), true);
    });
}

void NullableField::setNullState(bool null)
{
    m_null = null;
    m_editor->setSpecialValueText(null ? kBlank : QString());
    m_line->setClearButtonEnabled(!null && !m_editor->isReadOnly());
}

void NullableField::setValue(const QVariant &value, bool user)
{
    const QVariant before = this->value();
    {
        const QScopedValueRollback quiet(m_programmatic, true);
        const int type = value.metaType().id();
        const bool null = value.isNull() || (type == QMetaType::QDate && !value.toDate().isValid())
                          || (type == QMetaType::QTime && !value.toTime().isValid());
        if (null) {
            setNullState(true);
            m_hooks.assign(m_hooks.minimum());
        } else {
            // The blank special text goes off before the assignment, so a value equal to the
            // minimum shows as itself.
            setNullState(false);
            m_hooks.assign(value);
        }
    }
    const QVariant after = this->value();
    // Setting the same value again, or NULL over NULL, reports nothing.
    if (after != before || after.isNull() != before.isNull())
        m_hooks.changed(after, user);
}

void NullableField::editorChanged()
{
    if (m_programmatic)
        return;
    if (m_null)
        setNullState(false); // the user chose a value (calendar, typing)
    m_hooks.changed(value(), true);
}

bool NullableField::keyPress(QKeyEvent *event)
{
    if (m_editor->isReadOnly())
        return false;
    const int key = event->key();
    if ((key == Qt::Key_Delete || key == Qt::Key_Backspace)
        && (m_null || m_line->selectedText() == m_line->text())) {
        setValue(QVariant(), true);
        return true;
    }
    // Typing 5 into a NULL number field first puts the start value 0 there, selected; the key is
    // then left to the editor, where 5 replaces it.
    if (m_null && !event->text().isEmpty() && event->text().at(0).isDigit()) {
        setValue(m_hooks.start(), true);
        m_line->selectAll(); // the typed digit replaces the start value
    }
    return false;
}

bool NullableField::beforeStep()
{
    if (!m_null || m_editor->isReadOnly())
        return false;
    setValue(m_hooks.start(), true);
    return true;
}

QAbstractSpinBox::StepEnabled NullableField::stepEnabled(QAbstractSpinBox::StepEnabled own) const
{
    // NULL rests on the minimum, where the editor would normally offer no step down.
    if (m_null && !m_editor->isReadOnly())
        return QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    return own;
}
