/*
 * Binds a NullableField to QTimeEdit, whose own handling of keys and steps runs only when the
 * field has not taken them.
 */
#include "NullableTimeEdit.h"

#include <QKeyEvent>
#include <QLineEdit>

NullableTimeEdit::NullableTimeEdit(QWidget *parent)
    : QTimeEdit(parent),
      m_field(this, lineEdit(),
              {[this] { return QVariant(time()); }, [this](const QVariant &v) { setTime(v.toTime()); },
               [this] { return QVariant(minimumTime()); },
               [] {
                   // Milliseconds are dropped, so 14:05:09.730 starts as 14:05:09 and no unseen
                   // fraction enters the value.
                   const QTime now = QTime::currentTime();
                   return QVariant(QTime(now.hour(), now.minute(), now.second()));
               },
               [this](const QVariant &v, bool user) {
                   emit valueChanged(v);
                   if (user)
                       emit userChanged(v);
               }})
{
    m_field.setValue(QVariant());
    connect(this, &QTimeEdit::timeChanged, this, [this] { m_field.editorChanged(); });
}

void NullableTimeEdit::keyPressEvent(QKeyEvent *event)
{
    if (!m_field.keyPress(event))
        QTimeEdit::keyPressEvent(event);
}

void NullableTimeEdit::stepBy(int steps)
{
    // From NULL the first step only brings in the current time; the step count is not applied to
    // it.
    if (!m_field.beforeStep())
        QTimeEdit::stepBy(steps);
}

QAbstractSpinBox::StepEnabled NullableTimeEdit::stepEnabled() const
{
    return m_field.stepEnabled(QTimeEdit::stepEnabled());
}
