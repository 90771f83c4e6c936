#pragma once
// Driving a real window from a test as a user does: find its controls by name, click buttons and
// grid cells, type, and choose in drop-downs with the keyboard.

#include "platform/db/ReadTask.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/ReadStatus.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <algorithm>

namespace WindowTest {

template <class T>
T *child(QWidget *window, const char *name)
{
    T *c = window->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

// Lists are read off the window's thread: waits until the window reads none, neither a list it
// shows the progress of nor a read of its own without one (a count).
inline bool reading(QWidget *window)
{
    const QList<ReadStatus *> shown = window->findChildren<ReadStatus *>();
    const QList<ReadTask *> tasks = window->findChildren<ReadTask *>(); // ended ones wait to be deleted
    return std::any_of(shown.begin(), shown.end(), [](ReadStatus *r) { return r->isActive(); })
        || std::any_of(tasks.begin(), tasks.end(), [](ReadTask *t) { return t->isRunning(); });
}

inline void settle(QWidget *window, int timeoutMs = 60000)
{
    QTRY_VERIFY_WITH_TIMEOUT(!reading(window), timeoutMs);
}

// Clicks a button and waits for the reads it started.
inline void click(QWidget *window, const char *button)
{
    QTest::mouseClick(child<QPushButton>(window, button), Qt::LeftButton);
    settle(window);
}

// Types text as key presses, Thai and other characters beyond Latin-1 included.
inline void type(QWidget *widget, const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text.at(i).isHighSurrogate() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text.mid(i, n), Qt::NoModifier);
        i += n - 1;
    }
}

// Gives a window's editor the focus and types into it, as the user does.
inline void typeInto(QWidget *window, const char *editor, const QString &text)
{
    QWidget *edit = child<QWidget>(window, editor);
    edit->setFocus();
    type(edit, text);
}

inline void clickCell(DataGrid *grid, int viewRow, int column = 0)
{
    const QRect r = grid->visualRect(grid->model()->index(viewRow, column));
    QVERIFY2(r.isValid(), "cell not visible");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
}

// The texts of one grid column, in the order the grid shows them.
inline QStringList column(DataGrid *grid, int col)
{
    QStringList texts;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        texts << grid->cellText(r, col);
    return texts;
}

// Chooses an entry of a drop-down with the keyboard.
inline void choose(QComboBox *combo, const QString &text)
{
    const int target = combo->findText(text);
    QVERIFY2(target >= 0, qPrintable(text));
    combo->setFocus();
    if (combo->currentIndex() < 0)
        QTest::keyClick(combo, Qt::Key_Home);
    while (combo->currentIndex() < target)
        QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > target)
        QTest::keyClick(combo, Qt::Key_Up);
    QCOMPARE(combo->currentText(), text);
}

// Picks an entry of a drop-down by its shown text through its pop-up list, with the mouse, as the
// officer does.
inline void pick(QWidget *window, const char *combo, const QString &text)
{
    QComboBox *c = child<QComboBox>(window, combo);
    const int i = c->findText(text);
    QVERIFY2(i >= 0, qPrintable(QStringLiteral("%1 has no %2").arg(QLatin1String(combo), text)));
    c->showPopup();
    QAbstractItemView *view = c->view();
    QTRY_VERIFY(view->isVisible());
    const QModelIndex idx = view->model()->index(i, 0);
    view->scrollTo(idx);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(idx).center());
    QTRY_VERIFY(!view->isVisible());
    QCOMPARE(c->currentText(), text);
}

inline QStringList items(QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

} // namespace WindowTest
