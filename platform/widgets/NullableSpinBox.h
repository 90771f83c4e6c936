#pragma once
// A whole-number editor that can also hold "no number" (NULL), shown empty; the minimum is an
// ordinary number. Cleared like NullableDateEdit (erasing every digit clears it too); typing or
// stepping starts from 0 (or the nearest number of the range).

#include <QSpinBox>
#include <QVariant>

#include "NullableField.h"

class NullableSpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit NullableSpinBox(QWidget *parent = nullptr);

    // An int, or a null QVariant for no number. (QSpinBox::value() is the number shown.)
    QVariant nullableValue() const { return m_field.value(); }
    void setNullableValue(const QVariant &value) { m_field.setValue(value); }
    bool isNull() const { return m_field.isNull(); }
    void clearByUser() { m_field.setValue(QVariant(), true); }

signals:
    void nullableValueChanged(const QVariant &value);
    void userChanged(const QVariant &value);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void stepBy(int steps) override;
    StepEnabled stepEnabled() const override;
    // Empty while NULL, whatever the range (a minimum lowered later would otherwise show).
    QString textFromValue(int value) const override;

private:
    NullableField m_field;
};
