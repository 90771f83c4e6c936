// Developer tool: pictures of the processing window with a repeat complainant and its history,
// and of the officer's list with overdue complaints.
//
//   history_preview HOST PORT USER PASSWORD DATABASE OFFICER_CID COMPLAINT_ID OUTDIR
//
// Run under Xvfb (xvfb-run) against a database loaded with the schema and some complaints.

#include "complaint/ComplaintHistoryView.h"
#include "complaint/EarlierComplaints.h"
#include "processing/StaffU.h"
#include "platform/db/Connection.h"
#include "platform/widgets/DataGrid.h"
#include "tests/support/TestDb.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 9) {
        std::fprintf(stderr, "usage: history_preview HOST PORT USER PASSWORD DATABASE OFFICER_CID COMPLAINT_ID OUTDIR\n");
        return 2;
    }
    const QStringList a = app.arguments();
    Connection conn;
    TestDb::configure(conn, TestDb::fromArguments(a));
    conn.open();
    const QDir out(a.at(8));

    TStaffFrm w(&conn);
    w.setSignedInUser(a.at(6), QStringLiteral("เจ้าหน้าที่ผู้รับผิดชอบ"));
    w.setWindowState(Qt::WindowNoState);
    w.resize(1366, 720);
    w.show();
    QTest::qWait(300);
    auto *grid = w.findChild<DataGrid *>(QStringLiteral("cxGrid1DBTableView1"));
    const int idColumn = w.ListQr.fieldIndex(QStringLiteral("id"));
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (w.ListQr.value(grid->sourceRow(r), idColumn).toString() == a.at(7))
            grid->selectRow(r);
    QTest::qWait(200);
    w.grab().save(out.filePath(QStringLiteral("processing_list_overdue.png")));

    auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("cxPageControl1"));
    tabs->setCurrentWidget(w.history());
    QTest::qWait(200);
    w.grab().save(out.filePath(QStringLiteral("processing_history.png")));

    // The earlier complaints' list, opened by its button.
    tabs->setCurrentIndex(0);
    QTimer::singleShot(400, [&] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            d->grab().save(out.filePath(QStringLiteral("earlier_complaints.png")));
            d->reject();
        }
    });
    w.earlier()->openList();
    std::printf("pictures in %s\n", qPrintable(out.absolutePath()));
    return 0;
}
