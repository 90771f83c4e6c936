#pragma once
// A time editor that can also hold "no time" (NULL), shown empty; midnight is an ordinary time.
// Cleared like NullableDateEdit; typing or stepping starts from the current time.

#include <QTimeEdit>
#include <QVariant>

#include "NullableField.h"

class NullableTimeEdit : public QTimeEdit {
    Q_OBJECT
public:
    explicit NullableTimeEdit(QWidget *parent = nullptr);

    // A QTime, or a null QVariant for no time.
    QVariant value() const { return m_field.value(); }
    void setValue(const QVariant &value) { m_field.setValue(value); }
    bool isNull() const { return m_field.isNull(); }
    void clearByUser() { m_field.setValue(QVariant(), true); }

signals:
    void valueChanged(const QVariant &value);
    void userChanged(const QVariant &value);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void stepBy(int steps) override;
    StepEnabled stepEnabled() const override;

private:
    NullableField m_field;
};
