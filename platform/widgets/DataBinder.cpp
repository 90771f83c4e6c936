/*
 * Keeps a list of links, each joining an editor and a field name to a function that shows a value.
 * Signals from the query run every link's function with the current row's value, while an editor's
 * change signal goes through write() into the query. Both directions share m_refreshing, which
 * stops a value being shown from being written back, and a value being written from being shown
 * again.
 */
#include "DataBinder.h"

#include "LookupCombo.h"
#include "NullableDateEdit.h"
#include "NullableSpinBox.h"
#include "NullableTimeEdit.h"
#include "PictureBox.h"
#include "platform/models/DataSetModel.h"

#include "platform/db/Query.h"
#include "platform/ui/ErrorGuard.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>

DataBinder::DataBinder(Query *query, QObject *parent) : QObject(parent), m_query(query)
{
    connect(query, &Query::currentRowChanged, this, &DataBinder::refresh);
    // Changes to other rows are ignored, since the editors show only the current one.
    connect(query, &Query::rowChanged, this, [this](int row) {
        if (m_query && row == m_query->currentRow())
            refresh();
    });
    connect(query, &Query::stateChanged, this, &DataBinder::refresh);
}

void DataBinder::add(QWidget *editor, const QString &field, std::function<void(const QVariant &)> show)
{
    m_links.append({editor, field, std::move(show)});
    // An editor whose change signal is already connected would otherwise write this first value
    // straight back.
    m_refreshing = true;
    const QVariant v = m_query && m_query->isActive() && m_query->fieldIndex(field) >= 0 ? m_query->value(field) : QVariant();
    m_links.last().show(v);
    m_refreshing = false;
}

void DataBinder::bindCustom(QWidget *editor, const QString &field, std::function<void(const QVariant &)> show)
{
    add(editor, field, std::move(show));
}

void DataBinder::refresh()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    for (const Link &l : std::as_const(m_links)) {
        // The pointer turns null when the editor is destroyed, and the show function, which holds
        // a raw pointer to it, must not run then.
        if (!l.editor)
            continue;
        // With no open query, no current row or no such field, the editor is given an invalid
        // QVariant and so doesn't keep the previous row's value.
        const bool has = m_query && m_query->isActive() && m_query->currentRow() >= 0
                         && m_query->fieldIndex(l.field) >= 0;
        l.show(has ? m_query->value(l.field) : QVariant());
    }
    m_refreshing = false;
}

void DataBinder::write(QWidget *editor, const QVariant &value)
{
    if (m_refreshing || !m_query)
        return;
    // Only the first link of an editor is written, so an editor bound to two fields shows both but
    // stores into the first.
    for (const Link &l : std::as_const(m_links)) {
        if (l.editor != editor)
            continue;
        guarded(editor, [&] {
            if (m_query->currentRow() < 0)
                return;
            // A refresh set off by setValue() returns at once, leaving the text and cursor alone;
            // the flag is restored even if setValue() throws.
            const QScopedValueRollback quiet(m_refreshing, true); // the editor already shows it
            m_query->setValue(l.field, value);
        });
        return;
    }
}

void DataBinder::bind(QLineEdit *edit, const QString &field)
{
    add(edit, field, [edit](const QVariant &v) { edit->setText(DataSetModel::displayText(v)); });
    // textEdited, unlike textChanged, isn't emitted by setText().
    connect(edit, &QLineEdit::textEdited, this, [this, edit](const QString &t) { write(edit, t); });
}

void DataBinder::bind(QPlainTextEdit *edit, const QString &field)
{
    add(edit, field, [edit](const QVariant &v) {
        const QString t = v.toString();
        // Setting the same text again would move the cursor to the start and drop the undo
        // history.
        if (edit->toPlainText() != t)
            edit->setPlainText(t);
    });
    // This signal also fires for setPlainText(), so only m_refreshing tells a shown value from a
    // typed one.
    connect(edit, &QPlainTextEdit::textChanged, this, [this, edit] { write(edit, edit->toPlainText()); });
}

void DataBinder::bind(NullableSpinBox *spin, const QString &field)
{
    add(spin, field, [spin](const QVariant &v) { spin->setNullableValue(v.isNull() ? QVariant() : QVariant(v.toInt())); });
    connect(spin, &NullableSpinBox::userChanged, this, [this, spin](const QVariant &v) { write(spin, v); });
}

void DataBinder::bind(NullableTimeEdit *edit, const QString &field)
{
    add(edit, field, [edit](const QVariant &v) { edit->setValue(v.isNull() ? QVariant() : QVariant(v.toTime())); });
    connect(edit, &NullableTimeEdit::userChanged, this, [this, edit](const QVariant &v) { write(edit, v); });
}

void DataBinder::bind(NullableDateEdit *edit, const QString &field)
{
    add(edit, field, [edit](const QVariant &v) { edit->setValue(v.isNull() ? QVariant() : QVariant(v.toDate())); });
    connect(edit, &NullableDateEdit::userChanged, this, [this, edit](const QVariant &v) { write(edit, v); });
}

void DataBinder::bind(LookupCombo *combo, const QString &field)
{
    add(combo, field, [combo](const QVariant &v) { combo->setValue(v); });
    connect(combo, &LookupCombo::userChanged, this, [this, combo](const QVariant &v) { write(combo, v); });
}

void DataBinder::bind(QComboBox *combo, const QString &field)
{
    add(combo, field, [combo](const QVariant &v) {
        const QString t = v.toString();
        const int i = combo->findText(t);
        // A fixed list shows no selection for a text it lacks, as findText() gives -1. NULL is
        // tested separately because its text is empty and would match a blank entry, say at index
        // 0.
        if (combo->isEditable())
            combo->setEditText(t);
        else
            combo->setCurrentIndex(v.isNull() ? -1 : i);
    });
    // Also fires when code changes the selection, so a change made outside refresh() is written to
    // the row.
    connect(combo, &QComboBox::currentTextChanged, this, [this, combo](const QString &t) { write(combo, t); });
}

void DataBinder::bind(QLabel *label, const QString &field)
{
    add(label, field, [label](const QVariant &v) { label->setText(DataSetModel::displayText(v)); });
}

void DataBinder::bind(PictureBox *box, const QString &field)
{
    add(box, field, [box](const QVariant &v) { box->setData(v.toByteArray()); });
    connect(box, &PictureBox::userChanged, this,
            [this, box](const QByteArray &png) { write(box, png.isEmpty() ? QVariant() : QVariant(png)); });
}
