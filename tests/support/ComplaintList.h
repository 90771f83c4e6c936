#pragma once
// Driving the complaint list that the intake, processing and tracking windows share by name: the
// grid with the complaints it shows, the count above it, the search, and a click on one complaint.

#include "tests/support/WindowTest.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

namespace ComplaintList {

inline DataGrid *grid(QWidget *w) { return WindowTest::child<DataGrid>(w, "cxGrid1DBTableView1"); }
inline QTabWidget *tabs(QWidget *w) { return WindowTest::child<QTabWidget>(w, "cxPageControl1"); }
inline QString count(QWidget *w) { return WindowTest::child<QLabel>(w, "txtCount")->text(); }

// Complaint numbers in the order the list shows them; W is any window with a ListQr.
template <class W>
QList<int> listed(W *w)
{
    QList<int> ids;
    DataGrid *g = grid(w);
    const int id = w->ListQr.fieldIndex(QStringLiteral("id"));
    for (int r = 0; r < g->model()->rowCount(); ++r)
        ids << w->ListQr.value(g->sourceRow(r), id).toInt();
    return ids;
}

// The grid row of a complaint, -1 when it is not listed.
template <class W>
int rowOf(W *w, int id)
{
    return int(listed(w).indexOf(id));
}

// Types the search text, sets "all" and presses the search button; waits for the list.
inline void search(QWidget *w, const QString &text, bool all)
{
    WindowTest::child<QLineEdit>(w, "txtSearch")->setText(text);
    WindowTest::child<QCheckBox>(w, "cxCheckBox1")->setChecked(all);
    WindowTest::click(w, "cxButton1");
}

// Clicks the list row of a complaint, as the officer does.
template <class W>
void clickComplaint(W *w, int id)
{
    DataGrid *g = grid(w);
    const int row = rowOf(w, id);
    QVERIFY2(row >= 0, qPrintable(QStringLiteral("complaint %1 is not listed").arg(id)));
    g->scrollTo(g->model()->index(row, 1));
    WindowTest::clickCell(g, row, 1);
    QCOMPARE(w->ListQr.value(QStringLiteral("id")).toInt(), id);
}

} // namespace ComplaintList
