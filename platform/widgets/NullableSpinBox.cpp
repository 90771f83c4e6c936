/*
 * Binds a NullableField to QSpinBox through small lambdas, so the overrides ask the field first
 * and fall back to QSpinBox when it has not taken the key or step.
 */
#include "NullableSpinBox.h"

#include <QKeyEvent>
#include <QLineEdit>

// The start value is 0 held within the range: with a range of 5 to 99 it is 5.
NullableSpinBox::NullableSpinBox(QWidget *parent)
    : QSpinBox(parent),
      m_field(this, lineEdit(),
              {[this] { return QVariant(value()); }, [this](const QVariant &v) { setValue(v.toInt()); },
               [this] { return QVariant(minimum()); },
               [this] { return QVariant(qBound(minimum(), 0, maximum())); },
               [this](const QVariant &v, bool user) {
                   emit nullableValueChanged(v);
                   if (user)
                       emit userChanged(v);
               }})
{
    // The editor begins as NULL; nobody can be connected yet to hear this change.
    m_field.setValue(QVariant());
    connect(this, &QSpinBox::valueChanged, this, [this] { m_field.editorChanged(); });
}

void NullableSpinBox::keyPressEvent(QKeyEvent *event)
{
    if (!m_field.keyPress(event))
        QSpinBox::keyPressEvent(event);
}

void NullableSpinBox::stepBy(int steps)
{
    if (!m_field.beforeStep())
        QSpinBox::stepBy(steps);
}

QAbstractSpinBox::StepEnabled NullableSpinBox::stepEnabled() const
{
    return m_field.stepEnabled(QSpinBox::stepEnabled());
}

QString NullableSpinBox::textFromValue(int value) const
{
    return isNull() ? QString() : QSpinBox::textFromValue(value);
}
