#pragma once
// Ties editors to fields of a query's current row: they show the row's values whenever the row,
// the query or a value changes, and what the user types goes into the row (which starts editing
// it). Errors of that write go to the standard error report.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>

#include "platform/db/Query.h"
class QWidget;
class QLineEdit;
class QPlainTextEdit;
class QComboBox;
class QLabel;
class LookupCombo;
class NullableDateEdit;
class NullableSpinBox;
class NullableTimeEdit;
class PictureBox;

class DataBinder : public QObject {
    Q_OBJECT
public:
    explicit DataBinder(Query *query, QObject *parent = nullptr);

    void bind(QLineEdit *edit, const QString &field);
    void bind(QPlainTextEdit *edit, const QString &field);
    // NULL shows as an empty editor, and an editor the user clears writes NULL.
    void bind(NullableSpinBox *spin, const QString &field);
    void bind(NullableTimeEdit *edit, const QString &field);
    void bind(NullableDateEdit *edit, const QString &field);
    void bind(LookupCombo *combo, const QString &field);
    // A plain combo: stores the shown text (free text when editable).
    void bind(QComboBox *combo, const QString &field);
    // A label showing the value as text (read-only).
    void bind(QLabel *label, const QString &field);
    // A picture column (PNG bytes); a removed picture is NULL.
    void bind(PictureBox *box, const QString &field);

    // Any other editor: `show` puts a value into it; the editor calls write() when the user
    // changes it.
    void bindCustom(QWidget *editor, const QString &field, std::function<void(const QVariant &)> show);
    // Writes a value typed into `editor` into its field.
    void write(QWidget *editor, const QVariant &value);

    // Reloads every editor from the current row.
    void refresh();
    bool isRefreshing() const { return m_refreshing; }

private:
    struct Link {
        QPointer<QWidget> editor;
        QString field;
        std::function<void(const QVariant &)> show;
    };
    void add(QWidget *editor, const QString &field, std::function<void(const QVariant &)> show);

    QPointer<Query> m_query;
    QList<Link> m_links;
    bool m_refreshing = false;
};
