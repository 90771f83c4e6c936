// Developer tool, not a test: fills the three registry windows the way a user would (an
// organisation, two work groups, a member with a photo) and saves a picture of each window.
//   registries_preview OUTDIR [--hold SECONDS]
// Needs the private test server (scripts/db start build/testdb). With --hold each window stays
// on screen for a while, for a screenshot of the whole display.

#include "registries/DepartU.h"
#include "registries/OrganizeU.h"
#include "registries/RegistU.h"

#include "platform/db/Connection.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/LookupCombo.h"
#include "platform/widgets/PictureBox.h"
#include "tests/support/PreviewTool.h"
#include "tests/support/TestDb.h"
#include "tests/support/WindowTest.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

namespace {
// Set once in main, before the first snapshot() or drawPhoto(), which both build their file paths
// from it.
QString outDir;
// Stays 0 without --hold; toInt() also gives 0 for text that is not a number, so such a value
// means no pause.
int holdSeconds = 0;

using WindowTest::child;

void settle(int ms = 50) { PreviewTool::wait(ms); }

// Shows a window and waits for the lists its opening reads off the window's thread.
void showRead(QWidget *w)
{
    // The loop waits before it asks, so even a window that reports no read gets 50 ms after
    // show().
    w->show();
    do
        settle();
    while (WindowTest::reading(w));
}

// Takes the name without its extension. The picture comes from grab(), which renders the widget
// itself, so other windows on the display never appear in it.
void snapshot(QWidget *w, const QString &name)
{
    settle();
    w->grab().save(outDir + u'/' + name + ".png");
    if (holdSeconds > 0) {
        std::printf("showing %s\n", qPrintable(name));
        // Output to a pipe is buffered; without the flush, a script waiting for this line could
        // see it only after the hold is over.
        std::fflush(stdout);
        settle(holdSeconds * 1000);
    }
}

// Replaces the whole text. setText() emits textChanged but not textEdited, so the signal of a real
// keystroke is sent by hand.
void typeInto(QWidget *w, const char *name, const QString &text)
{
    auto *e = child<QLineEdit>(w, name);
    e->setText(text);
    emit e->textEdited(text);
}

// setCurrentIndex() does not emit activated, the signal of a user's choice, so it is sent here.
// The text must match an item exactly: otherwise the index is -1 and the selection is cleared.
void pick(QWidget *w, const char *name, const QString &text)
{
    auto *c = child<QComboBox>(w, name);
    const int i = c->findText(text);
    c->setCurrentIndex(i);
    emit c->activated(i);
}

QString drawPhoto()
{
    QImage img(240, 300, QImage::Format_ARGB32);
    img.fill(QColor(225, 235, 245));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(43, 58, 85));
    // Shoulders: the ellipse runs from y 190 to 390, but the image ends at 300, so only its upper
    // part shows.
    p.drawEllipse(QRect(30, 190, 180, 200));
    p.setBrush(QColor(241, 194, 125));
    p.drawEllipse(QRect(75, 60, 90, 110));
    p.setBrush(QColor(40, 30, 25));
    // Hair: angles count in sixteenths of a degree, so 180 * 16 is the upper half of the ellipse,
    // from y 52 to 87, over a face that starts at 60.
    p.drawChord(QRect(72, 52, 96, 70), 0, 180 * 16);
    p.end();
    const QString path = outDir + "/member_photo.png";
    img.save(path);
    return path;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Read once QApplication has taken out the options it knows, such as -platform, so OUTDIR is
    // at index 1.
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: registries_preview OUTDIR [--hold SECONDS]\n");
        return 2;
    }
    outDir = args.at(1);
    QDir().mkpath(outDir);
    // The option counts only directly after OUTDIR and with a value: "out --hold 5" makes four
    // arguments with the program name.
    if (args.size() > 3 && args.at(2) == "--hold")
        holdSeconds = args.at(3).toInt();

    const QString fixture = TestDb::sourceDir() + "/tests/registries/fixture.sql";
    Connection conn;
    TestDb::configure(conn, TestDb::create(QStringLiteral("registries_preview"), {fixture}));
    conn.open();

    {
        // Each window lives in its own block and is destroyed before the next opens, while conn
        // outlives them all.
        TOrganizeFrm f(&conn);
        showRead(&f);
        child<QPushButton>(&f, "btnAdd")->click();
        typeInto(&f, "cxDBTextEdit1", QStringLiteral("สำนักงานป้องกันและบรรเทาสาธารณภัยจังหวัด"));
        typeInto(&f, "cxDBTextEdit2", QStringLiteral("ปภ.จ."));
        snapshot(&f, "organize_adding");
        child<QPushButton>(&f, "btnSave")->click();
        snapshot(&f, "organize_saved");
    }
    {
        TDepartFrm f(&conn);
        showRead(&f);
        snapshot(&f, "depart_opened");
        auto *orgs = child<DataGrid>(&f, "cxGrid1DBTableView1");
        const int row = orgs->model()->rowCount() - 1;
        orgs->selectRow(row);
        // Selecting a row is not enough: the add button waits for a clicked organisation. The
        // signal carries the source row, so the view row is mapped first.
        emit orgs->cellClicked(orgs->sourceRow(row), 0);
        for (const auto &[sort, full] : {std::pair{QStringLiteral("ฝอ."), QStringLiteral("ฝ่ายอำนวยการ")},
                                         std::pair{QStringLiteral("ฝกภ."), QStringLiteral("ฝ่ายป้องกันและกู้ภัย")}}) {
            child<QPushButton>(&f, "btnAdd")->click();
            typeInto(&f, "cxDBTextEdit3", sort);
            typeInto(&f, "cxDBTextEdit4", full);
            child<QPushButton>(&f, "btnSave")->click();
        }
        snapshot(&f, "depart_saved");
    }
    {
        TRegistFrm f(&conn);
        showRead(&f);
        child<QPushButton>(&f, "btnAdd")->click();
        // The organisation comes first, because choosing it refills the work group list that the
        // next line searches.
        pick(&f, "cxDBLookupComboBox1", QStringLiteral("สำนักงานป้องกันและบรรเทาสาธารณภัยจังหวัด"));
        pick(&f, "cxDBLookupComboBox2", QStringLiteral("ฝ่ายป้องกันและกู้ภัย"));
        typeInto(&f, "cxDBTextEdit1", QStringLiteral("1909900123456"));
        typeInto(&f, "cxDBTextEdit2", QStringLiteral("ประเสริฐ ทองสุข"));
        typeInto(&f, "cxDBTextEdit3", QStringLiteral("นักวิชาการป้องกันภัย"));
        pick(&f, "cxDBLookupComboBox3", QStringLiteral("ข้าราชการ"));
        typeInto(&f, "cxDBTextEdit4", QStringLiteral("prasert@example.go.th"));
        typeInto(&f, "cxDBTextEdit5", QStringLiteral("0891234567"));
        // This box is editable and takes free text, so the word is set directly instead of being
        // looked up by pick().
        child<QComboBox>(&f, "cxDBComboBox1")->setCurrentText(QStringLiteral("staff"));
        child<PictureBox>(&f, "cxDBImage1")->loadFile(drawPhoto());
        typeInto(&f, "cxDBTextEdit6", QStringLiteral("prasert"));
        typeInto(&f, "cxDBTextEdit7", QStringLiteral("s3cret-pass"));
        pick(&f, "cxDBLookupComboBox4", QStringLiteral("เจ้าหน้าที่ผู้รับผิดชอบดำเนินการ"));
        pick(&f, "cxDBComboBox2", QStringLiteral("Y"));
        snapshot(&f, "regist_adding");
        child<QPushButton>(&f, "btnSave")->click();
        // Saving stores the password as a hash and empties its field, so only the earlier picture
        // shows it filled.
        snapshot(&f, "regist_saved");
        f.resize(1366, 740);
        snapshot(&f, "regist_large");
    }
    return 0;
}
