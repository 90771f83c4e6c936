#pragma once
// A date editor that can also hold "no date" (shown empty). Delete or Backspace with the whole
// text selected clears it; the calendar pop-up opens on today when empty.

#include <QDateEdit>
#include <QVariant>

class NullableDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit NullableDateEdit(QWidget *parent = nullptr);

    // A QDate, or a null QVariant for no date.
    QVariant value() const;
    void setValue(const QVariant &value);
    bool isNull() const { return date() == minimumDate(); }

signals:
    // Every change, by the user or by setValue().
    void valueChanged(const QVariant &value);
    // Only changes made by the user.
    void userChanged(const QVariant &value);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool m_programmatic = false;
};
