#include "NullableDateEdit.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>

namespace {
// The lowest date stands for "no date" and is shown as an empty text.
const QDate kNull(1900, 1, 1);
} // namespace

NullableDateEdit::NullableDateEdit(QWidget *parent) : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    setMinimumDate(kNull);
    setSpecialValueText(QStringLiteral(" "));
    setDate(kNull);
    connect(this, &QDateEdit::dateChanged, this, [this] {
        emit valueChanged(value());
        if (!m_programmatic)
            emit userChanged(value());
    });
}

QVariant NullableDateEdit::value() const { return isNull() ? QVariant() : QVariant(date()); }

void NullableDateEdit::setValue(const QVariant &value)
{
    m_programmatic = true;
    const QDate d = value.toDate();
    setDate(value.isNull() || !d.isValid() || d < kNull ? kNull : d);
    m_programmatic = false;
}

void NullableDateEdit::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)
        && (isNull() || lineEdit()->selectedText() == lineEdit()->text())) {
        setDate(kNull);
        return;
    }
    if (isNull() && event->key() >= Qt::Key_0 && event->key() <= Qt::Key_9)
        setDate(QDate::currentDate());
    QDateEdit::keyPressEvent(event);
}

void NullableDateEdit::mousePressEvent(QMouseEvent *event)
{
    // The calendar of an empty editor starts at today, not at the "no date" marker.
    if (isNull() && calendarWidget())
        calendarWidget()->setSelectedDate(QDate::currentDate());
    QDateEdit::mousePressEvent(event);
}
