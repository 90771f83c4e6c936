#pragma once
// What the three registry windows share: their global pointer while they exist, the lists read
// at each opening, and add / edit / save of one list's rows in an edit group that is open only
// while editing. Closing the window drops a row that has not been written.

#include <QList>
#include <QObject>
#include <functional>

class QDialog;
class QWidget;
class Query;
class ReadStatus;

// The list of a registry window is read off the window's thread: its progress and "ยกเลิก" stand
// below the window's body; the given buttons wait while it reads, and the edit group closes, as
// the rows read afresh are not being edited. Closing the window stops the read.
ReadStatus *addReadStatus(QDialog *window, Query *list, QWidget *editGroup, const QList<QWidget *> &idleOnly);

// Points a window's global pointer at it for as long as it exists.
template <class W>
class InstancePointer {
public:
    InstancePointer(W *&global, W *self) : m_global(global), m_self(self) { m_global = self; }
    ~InstancePointer()
    {
        if (m_global == m_self)
            m_global = nullptr;
    }
    InstancePointer(const InstancePointer &) = delete;
    InstancePointer &operator=(const InstancePointer &) = delete;

private:
    W *&m_global;
    W *m_self;
};

class RegistryEditing : public QObject {
public:
    struct Parts {
        QDialog *window;
        Query *rows;              // the list whose rows are added and edited
        QWidget *group;           // the edit group
        QWidget *focusOnAdd;
        QWidget *focusOnEdit;
        std::function<void()> onShow; // reads the lists (under the standard error report)
    };
    explicit RegistryEditing(Parts parts);

    void add();
    void edit();
    // A refused write leaves the row in editing with what was typed, and the group open.
    void save();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Parts m_parts;
};
