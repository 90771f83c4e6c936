// Developer tool, not a test: runs the program as an officer does on a demo database (the
// connection from the settings file), signs in through the sign-in window, opens "เจ้าหน้าที่ TVN."
// from the ribbon, takes the first listed complaint through the four steps, prints its form,
// and saves a picture of each stage into OUTDIR. Messages are printed instead of shown.
//   processing_preview OUTDIR USERNAME PASSWORD
// Run it under Xvfb with XDG_CONFIG_HOME pointing at the demo's settings (see scripts/demo).

#include "app/MainU.h"
#include "data/MyMDU.h"
#include "processing/StaffU.h"
#include "platform/report/ReportPreviewDialog.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/LookupCombo.h"
#include "platform/widgets/NullableDateEdit.h"
#include "signin/LoginU.h"
#include "tests/support/PreviewTool.h"
#include "tests/support/WindowTest.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

namespace {
using PreviewTool::snapshot;
using WindowTest::child;

void click(QWidget *w, const char *button)
{
    QTest::mouseClick(child<QPushButton>(w, button), Qt::LeftButton);
    PreviewTool::wait(50);
}

// The officer's work in the processing window, run inside its modal loop.
void work(TStaffFrm *w)
{
    // Without a window manager nothing maximizes the window; do what one would.
    if (w->isMaximized() && w->screen() && w->size() != w->screen()->availableGeometry().size())
        w->setGeometry(w->screen()->availableGeometry());
    snapshot(w, QStringLiteral("1-list"));
    auto *tabs = child<QTabWidget>(w, "cxPageControl1");
    if (!tabs->isVisible()) { // denied
        click(w, "cxButton4");
        return;
    }
    DataGrid *grid = child<DataGrid>(w, "cxGrid1DBTableView1");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
    snapshot(w, QStringLiteral("2-tab1"));
    click(w, "cxButton2");
    snapshot(w, QStringLiteral("3-tab2"));
    click(w, "cxButton3");
    auto *steps = child<QTabWidget>(w, "cxPageControl2");
    const char *dates[] = {"txtA_Date", "txtB_Date", "txtC_Date", "txtD_Date"};
    const char *memos[] = {"txtA_Memo", "txtB_Memo", "txtC_Memo", "txtD_Memo"};
    const char *saves[] = {"cxButton5", "cxButton6", "cxButton7", "cxButton8"};
    const QString notes[] = {QStringLiteral("รับเรื่องและส่งต่อหน่วยงานที่รับผิดชอบ"),
                             QStringLiteral("เสนอผู้บังคับบัญชาพิจารณาสั่งการ"),
                             QStringLiteral("ประสานหน่วยงานในพื้นที่ออกตรวจสอบข้อเท็จจริง"),
                             QStringLiteral("แจ้งผลการพิจารณาให้ผู้ร้องทราบทางโทรศัพท์")};
    for (int s = 0; s < 4; ++s) {
        steps->setCurrentIndex(s);
        child<NullableDateEdit>(w, dates[s])->setDate(QDate::currentDate());
        WindowTest::typeInto(w, memos[s], notes[s]);
        if (s == 3) {
            auto *end = child<LookupCombo>(w, "txtEnd_Status");
            end->setFocus();
            QTest::keyClick(end, Qt::Key_End); // the last end status: finished, closed
        }
        snapshot(w, QStringLiteral("%1-step%2").arg(4 + s).arg(s + 1));
        click(w, saves[s]);
    }
    // The form of the complaint clicked: the preview is grabbed and closed.
    QTimer timer;
    timer.setInterval(100);
    QObject::connect(&timer, &QTimer::timeout, &timer, [&] {
        if (auto *d = qobject_cast<ReportPreviewDialog *>(QApplication::activeModalWidget())) {
            timer.stop();
            snapshot(d, QStringLiteral("8-preview"));
            d->reject();
        }
    });
    timer.start();
    click(w, "cxButton9");
    snapshot(w, QStringLiteral("9-after"));
    click(w, "cxButton4");
}
} // namespace

int main(int argc, char *argv[])
{
    GuardedApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s OUTDIR USERNAME PASSWORD\n", argv[0]);
        return 2;
    }
    PreviewTool::pictureDir = QString::fromLocal8Bit(argv[1]);
    const QString username = QString::fromLocal8Bit(argv[2]), password = QString::fromLocal8Bit(argv[3]);
    PreviewTool::PrintedMessages messages;

    TDataModule1 dataModule;
    guarded(nullptr, [&] { dataModule.openAtStart(); });
    TMainFrm mainFrm;
    // Types into the sign-in window as the member does and presses Enter in the password box.
    QTimer signIn;
    signIn.setInterval(100);
    QObject::connect(&signIn, &QTimer::timeout, &signIn, [&] {
        auto *login = qobject_cast<TLoginFrm *>(QApplication::activeModalWidget());
        if (!login)
            return;
        signIn.stop();
        QTest::keyClicks(child<QLineEdit>(login, "txtUsername"), username);
        QTest::keyClicks(child<QLineEdit>(login, "txtPassword"), password);
        snapshot(login, QStringLiteral("0-signin"));
        QTest::keyClick(child<QLineEdit>(login, "txtPassword"), Qt::Key_Return);
    });
    signIn.start();
    if (!mainFrm.FormCreate())
        return 1;
    QTimer::singleShot(300, &mainFrm, [&] {
        QTimer::singleShot(500, &mainFrm, [] {
            if (StaffFrm)
                work(StaffFrm);
        });
        child<QToolButton>(&mainFrm, "dxBarLargeButton31")->click();
        app.quit();
    });
    return app.exec();
}
