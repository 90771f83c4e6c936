/*
 * Wires a list's background read and its row editing to one dialog. While a read runs, the given
 * buttons are off and the edit group is shut; add() and edit() open the group, and save() shuts it
 * once the row is posted. The dialog's finished() signal cancels both a running read and an
 * unposted row.
 */
#include "RegistryWindow.h"

#include "platform/db/Query.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/ErrorGuard.h"
#include "platform/widgets/ReadStatus.h"

#include <QBoxLayout>
#include <QDialog>
#include <QEvent>

ReadStatus *addReadStatus(QDialog *window, Query *list, QWidget *editGroup, const QList<QWidget *> &idleOnly)
{
    auto *status = new ReadStatus(window);
    if (auto *layout = qobject_cast<QBoxLayout *>(window->layout()))
        layout->insertWidget(layout->count() - 1, status); // above the bottom bar, which may be disabled
    status->follow(list);
    status->followSaves(list);
    QObject::connect(status, &ReadStatus::activeChanged, window, [editGroup, idleOnly](bool reading) {
        for (QWidget *w : idleOnly)
            w->setEnabled(!reading);
        // Only the start of a read touches the group: when the read ends it stays shut until add()
        // or edit() opens it.
        if (reading)
            editGroup->setEnabled(false);
    });
    QObject::connect(window, &QDialog::finished, list, &Query::cancelRead);
    return status;
}

// The base class is initialised first, so parts.window is read before parts is moved from.
RegistryEditing::RegistryEditing(Parts parts) : QObject(parts.window), m_parts(std::move(parts))
{
    m_parts.window->installEventFilter(this);
    // Every way of closing ends in finished().
    connect(m_parts.window, &QDialog::finished, this, [this] { m_parts.rows->cancel(); });
}

bool RegistryEditing::eventFilter(QObject *watched, QEvent *event)
{
    // Shown by the program, not re-exposed by the window system.
    if (watched == m_parts.window && event->type() == QEvent::Show && !event->spontaneous() && m_parts.onShow)
        guarded(m_parts.window, m_parts.onShow);
    // The event is only observed, so the window still handles its own show.
    return false;
}

void RegistryEditing::add()
{
    guarded(m_parts.window, [this] {
        // Enabled before the focus call, since a disabled widget cannot take the focus.
        m_parts.group->setEnabled(true);
        m_parts.rows->append();
        m_parts.focusOnAdd->setFocus();
    });
}

void RegistryEditing::edit()
{
    m_parts.group->setEnabled(true);
    m_parts.focusOnEdit->setFocus();
}

void RegistryEditing::save()
{
    guarded(m_parts.window, [this] {
        // With no current row there is nothing to write and the group simply closes.
        if (m_parts.rows->currentRow() >= 0) {
            if (!m_parts.rows->isEditing())
                m_parts.rows->edit();
            BusyCursor busy; // a member's typed password is hashed meanwhile
            m_parts.rows->post();
        }
        // Stays after post(): an error thrown there skips this line.
        m_parts.group->setEnabled(false);
    });
}
