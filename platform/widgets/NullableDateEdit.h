#pragma once
// A date editor that can also hold "no date" (NULL), shown empty. The user clears it with the
// clear button or Delete/Backspace over the whole text; typing or stepping starts from today,
// and the calendar pop-up opens on today. The minimum date is an ordinary date.

#include <QDateEdit>
#include <QVariant>

#include "NullableField.h"

class NullableDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit NullableDateEdit(QWidget *parent = nullptr);

    // A QDate, or a null QVariant for no date.
    QVariant value() const { return m_field.value(); }
    void setValue(const QVariant &value) { m_field.setValue(value); }
    bool isNull() const { return m_field.isNull(); }
    // Clears to NULL as the user does (userChanged is emitted).
    void clearByUser() { m_field.setValue(QVariant(), true); }

signals:
    // Every change, by the user or by setValue().
    void valueChanged(const QVariant &value);
    // Only changes made by the user.
    void userChanged(const QVariant &value);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void stepBy(int steps) override;
    StepEnabled stepEnabled() const override;

private:
    NullableField m_field;
};
