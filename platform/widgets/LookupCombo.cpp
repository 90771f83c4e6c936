/*
 * Fills a combo box from a query and keeps the chosen key in m_value, apart from the items.
 * Opening or closing the query rebuilds the items, and showValue then looks the held key up again,
 * so the selection follows the value, except when the user picks an item and the value follows the
 * selection.
 */
#include "LookupCombo.h"

#include "platform/db/Query.h"

LookupCombo::LookupCombo(QWidget *parent) : QComboBox(parent)
{
    setEditable(false);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
    connect(this, &QComboBox::activated, this, [this](int index) {
        const QVariant key = itemData(index);
        if (sameKey(key, m_value) && !m_value.isNull())
            return;
        m_value = key;
        emit valueChanged(m_value);
        emit userChanged(m_value);
    });
}

// Keys compare as text, so the number 5 matches the text "5"; NULL matches only NULL.
bool LookupCombo::sameKey(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a.toString() == b.toString();
}

void LookupCombo::setListSource(Query *list, const QString &keyField, const QString &displayField)
{
    if (m_list)
        disconnect(m_list, nullptr, this, nullptr);
    m_list = list;
    m_keyField = keyField;
    m_displayField = displayField;
    connect(list, &Query::opened, this, &LookupCombo::rebuild);
    connect(list, &Query::closed, this, &LookupCombo::rebuild);
    rebuild();
}

void LookupCombo::rebuild()
{
    m_rebuilding = true;
    clear();
    if (m_list && m_list->isActive()) {
        const int k = m_list->fieldIndex(m_keyField);
        const int d = m_list->fieldIndex(m_displayField);
        if (k >= 0 && d >= 0)
            for (int r = 0; r < m_list->recordCount(); ++r)
                addItem(m_list->value(r, d).toString(), m_list->value(r, k));
    }
    m_rebuilding = false;
    showValue();
}

void LookupCombo::showValue()
{
    int found = -1;
    if (!m_value.isNull())
        for (int i = 0; i < count(); ++i)
            if (sameKey(itemData(i), m_value)) {
                found = i;
                break;
            }
    // An index of -1 shows nothing. Setting the index in code does not emit activated, so no
    // userChanged follows.
    setCurrentIndex(found);
}

void LookupCombo::setValue(const QVariant &value)
{
    const bool changed = !sameKey(value, m_value);
    m_value = value;
    // Shown before the signal goes out, so a receiver that asks for displayText gets the new name.
    showValue();
    if (changed)
        emit valueChanged(m_value);
}

QString LookupCombo::displayText() const { return currentIndex() >= 0 ? currentText() : QString(); }
