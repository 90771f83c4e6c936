/*
 * Puts m_field between a date editor and its input: keys, steps and date changes are passed to it,
 * and it reads and sets the date through the functions given in the constructor. Keys and steps
 * reach QDateEdit only when m_field does not take them.
 */
#include "NullableDateEdit.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>

NullableDateEdit::NullableDateEdit(QWidget *parent)
    : QDateEdit(parent),
      m_field(this, lineEdit(),
              {[this] { return QVariant(date()); }, [this](const QVariant &v) { setDate(v.toDate()); },
               [this] { return QVariant(minimumDate()); }, [] { return QVariant(QDate::currentDate()); },
               [this](const QVariant &v, bool user) {
                   emit valueChanged(v);
                   if (user)
                       emit userChanged(v);
               }})
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    setMinimumDate(QDate(1900, 1, 1));
    // Comes after the minimum date, which an empty editor holds, and before the connect below, so
    // a date change made here does not reach editorChanged.
    m_field.setValue(QVariant());
    connect(this, &QDateEdit::dateChanged, this, [this] { m_field.editorChanged(); });
}

void NullableDateEdit::keyPressEvent(QKeyEvent *event)
{
    if (!m_field.keyPress(event))
        QDateEdit::keyPressEvent(event);
}

void NullableDateEdit::mousePressEvent(QMouseEvent *event)
{
    // The calendar of an empty editor starts at today, not at the minimum date it holds.
    if (isNull() && calendarWidget())
        calendarWidget()->setSelectedDate(QDate::currentDate());
    QDateEdit::mousePressEvent(event);
}

void NullableDateEdit::stepBy(int steps)
{
    if (!m_field.beforeStep())
        QDateEdit::stepBy(steps);
}

QAbstractSpinBox::StepEnabled NullableDateEdit::stepEnabled() const
{
    return m_field.stepEnabled(QDateEdit::stepEnabled());
}
