#pragma once
// A drop-down that shows one column of a list query and holds the value of its key column.
// The held value survives a re-read of the list; while the list has no row with that key the
// combo shows nothing but still holds the value.

#include <QComboBox>
#include <QPointer>
#include <QVariant>

#include "platform/db/Query.h"

class LookupCombo : public QComboBox {
    Q_OBJECT
public:
    explicit LookupCombo(QWidget *parent = nullptr);

    void setListSource(Query *list, const QString &keyField, const QString &displayField);
    Query *listSource() const { return m_list; }

    QVariant value() const { return m_value; }
    // Sets the held value (from a record); emits valueChanged when it differs.
    void setValue(const QVariant &value);
    // The name shown for the held value (empty when the list has no such row).
    QString displayText() const;

signals:
    // Every change of the held value: chosen by the user or brought by a record.
    void valueChanged(const QVariant &value);
    // Only a choice made by the user.
    void userChanged(const QVariant &value);

private:
    void rebuild();
    void showValue();
    static bool sameKey(const QVariant &a, const QVariant &b);

    QPointer<Query> m_list;
    QString m_keyField;
    QString m_displayField;
    QVariant m_value;
    bool m_rebuilding = false;
};
