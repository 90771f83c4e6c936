// The three registry windows against the real private MariaDB: adding, editing and saving rows
// as a user does it with the buttons, the grids and the keyboard, and what ends up in the tables.

#include "registries/DepartU.h"
#include "registries/OrganizeU.h"
#include "registries/RegistU.h"

#include "data/PasswordHash.h"
#include "platform/db/Connection.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/LookupCombo.h"
#include "platform/widgets/PictureBox.h"
#include "platform/widgets/ReadStatus.h"
#include "tests/support/TableLock.h"
#include "tests/support/TestDb.h"
#include "tests/support/WindowTest.h"

#include <QAccessible>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {
using namespace WindowTest;

QByteArray pngBytes()
{
    QImage image(120, 80, QImage::Format_ARGB32);
    image.fill(QColor(30, 120, 200));
    for (int x = 0; x < 120; ++x)
        image.setPixelColor(x, x * 80 / 120, Qt::yellow);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Shows a window as the program does and waits for the lists its opening reads.
bool shown(QWidget *window)
{
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    settle(window);
    return !QTest::currentTestFailed();
}

DataGrid *firstGrid(QWidget *window) { return child<DataGrid>(window, "cxGrid1DBTableView1"); }

// แก้ไข, the change, บันทึก: the current row edited and saved with the buttons.
template <class Change>
void editAndSave(QWidget *window, Change change)
{
    click(window, "btnEdit");
    change();
    click(window, "btnSave");
}

// A button as its window sets it, whether or not the bar that holds it is enabled.
bool ownEnabled(QWidget *window, const char *button)
{
    auto *b = child<QPushButton>(window, button);
    return b->isEnabledTo(b->parentWidget());
}

// How the tests find their way in each registry window: the table its opening reads, the grid,
// name field and detail group of the list it edits, the key|name of that list's rows by key, the
// key the next insert gets and the grid column that shows the key.
struct Shape {
    const char *which, *listTable, *grid, *name, *group, *dumpSql, *nextKeySql;
    int idColumn; // -1: the key is not shown
};
const Shape kShapes[] = {
    {"organize", "organize_list", "cxGrid1DBTableView1", "cxDBTextEdit1", "cxGroupBox1",
     "select concat(org_id, '|', ifnull(org_full_name, 'NULL')) from organize_list order by org_id",
     "select max(org_id) + 1 from organize_list", 0},
    {"depart", "organize_list", "cxGrid2DBTableView1", "cxDBTextEdit4", "cxGroupBox3",
     "select concat(org_sub_id, '|', ifnull(org_sub_full_name, 'NULL')) from organize_sub_list"
     " where org_id = 1 order by org_sub_id",
     "select max(org_sub_id) + 1 from organize_sub_list", 0},
    {"regist", "user_regist", "cxGrid1DBTableView1", "cxDBTextEdit2", "cxGroupBox2",
     "select concat(user_id, '|', ifnull(user_fullname, 'NULL')) from user_regist order by user_id",
     "select max(user_id) + 1 from user_regist", -1},
};

// One registry window as the tests see it: the list read at its opening, the list it edits (the
// same but for the work groups) and its shape.
struct Window {
    std::unique_ptr<QDialog> dialog;
    Query *list = nullptr;
    Query *query = nullptr;
    DataGrid *grid = nullptr;
    QLineEdit *name = nullptr;
    QGroupBox *group = nullptr;
    Shape shape{};
};
} // namespace

class TestRegistries : public QObject {
    Q_OBJECT

    TestDb::Params params;
    Connection conn;
    QString fixture;

    QString sql(const QString &s) { return TestDb::sql(params.database, s).trimmed(); }

    // A registry window; shown and its list read unless `show` is false.
    Window open(const QString &which, bool show = true)
    {
        Window w;
        if (which == "organize") {
            auto *f = new TOrganizeFrm(&conn);
            w.dialog.reset(f);
            w.list = w.query = &f->DataQr;
        } else if (which == "depart") {
            auto *f = new TDepartFrm(&conn);
            w.dialog.reset(f);
            w.list = &f->OrgQr;
            w.query = &f->SubQr;
        } else {
            auto *f = new TRegistFrm(&conn);
            w.dialog.reset(f);
            w.list = w.query = &f->UserQr;
        }
        w.shape = *std::find_if(std::begin(kShapes), std::end(kShapes), [&](const Shape &s) { return which == s.which; });
        w.grid = child<DataGrid>(w.dialog.get(), w.shape.grid);
        w.name = child<QLineEdit>(w.dialog.get(), w.shape.name);
        w.group = child<QGroupBox>(w.dialog.get(), w.shape.group);
        if (!show)
            return w;
        if (!shown(w.dialog.get()))
            qFatal("window not shown");
        if (which == "depart") // the buttons wait for an organisation to be clicked
            clickCell(firstGrid(w.dialog.get()), 0);
        return w;
    }

    QStringList dump(const Window &w) { return sql(w.shape.dumpSql).split(u'\n', Qt::SkipEmptyParts); }

    // Stored columns of a member, joined by "|".
    QString member(int userId, const QString &columns)
    {
        return sql(QStringLiteral("select concat_ws('|', %1) from user_regist where user_id = %2").arg(columns).arg(userId));
    }

private slots:
    void initTestCase()
    {
        const QString fixtureFile = TestDb::sourceDir() + "/tests/registries/fixture.sql";
        params = TestDb::create(QStringLiteral("t_registries"), {fixtureFile});
        QFile f(fixtureFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        fixture = QString::fromUtf8(f.readAll());
        TestDb::configure(conn, params);
        conn.open();
    }

    void init() { sql(fixture); }

    // Adding, editing and leaving rows the same way in each window.
    void editing_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("outcome"); // unchanged | inserted | renamed <view row>
        QTest::addColumn<bool>("groupEnabled");
        const QString typed = QStringLiteral("ทดสอบ");
        for (const QString w : {"organize", "depart", "regist"}) {
            const QByteArray p = w.toLatin1() + ": ";
            // Only the organisation list ends editing with a click on its own rows.
            const bool clickCloses = w == "organize";
            QTest::newRow(p + "add, save without typing") << w << QStringList{"add", "save"} << "inserted" << false;
            QTest::newRow(p + "edit, save without typing") << w << QStringList{"click 1", "edit", "save"} << "unchanged" << false;
            QTest::newRow(p + "add, click another row") << w << QStringList{"add", "click 0"} << "unchanged" << !clickCloses;
            QTest::newRow(p + "edit, type, move down") << w << QStringList{"click 0", "edit", "type", "down"} << "renamed 0" << true;
            QTest::newRow(p + "add, type, close") << w << QStringList{"add", "type", "close"} << "unchanged" << true;
            QTest::newRow(p + "add, type, save") << w << QStringList{"add", "type", "save"} << "inserted " + typed << false;
        }
    }
    void editing()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, actions);
        QFETCH(QString, outcome);
        QFETCH(bool, groupEnabled);
        const QString typed = QStringLiteral("ทดสอบ");
        MessageRecorder messages;
        Window w = open(window);
        const QStringList before = dump(w);
        const QString nextKey = sql(w.shape.nextKeySql);
        const int rowsBefore = w.grid->model()->rowCount();
        QString renamedFrom;
        for (const QString &a : actions) {
            if (a == "add")
                click(w.dialog.get(), "btnAdd");
            else if (a == "edit")
                click(w.dialog.get(), "btnEdit");
            else if (a == "save")
                click(w.dialog.get(), "btnSave");
            else if (a == "type") {
                renamedFrom = w.name->text();
                type(w.name, typed);
            } else if (a.startsWith("click "))
                clickCell(w.grid, a.mid(6).toInt());
            else if (a == "down")
                QTest::keyClick(w.grid, Qt::Key_Down);
            else if (a == "close")
                w.dialog->close();
        }
        QCOMPARE(messages.texts(), QStringList());
        QStringList expected = before;
        int rows = rowsBefore;
        if (outcome.startsWith("inserted")) {
            const QString name = outcome.section(u' ', 1);
            expected << nextKey + u'|' + (name.isEmpty() ? QStringLiteral("NULL") : name);
            ++rows;
            if (w.shape.idColumn >= 0) // the new key shows at once
                QCOMPARE(w.grid->cellText(rows - 1, w.shape.idColumn), nextKey);
        } else if (outcome.startsWith("renamed")) {
            const int row = outcome.section(u' ', 1).toInt();
            expected[row] = expected[row].section(u'|', 0, 0) + u'|' + renamedFrom + typed;
        }
        QCOMPARE(dump(w), expected);
        if (!actions.contains("close")) {
            QCOMPARE(w.grid->model()->rowCount(), rows);
            QCOMPARE(w.group->isEnabled(), groupEnabled);
        }
    }

    // A write the database or the character set refuses: the error shows, the row stays in
    // editing with what was typed, and once corrected it saves.
    void refusedSave_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("organisation name with an emoji") << "organize" << "cxDBTextEdit1" << "ร้าน😀" << "U+1F600";
        QTest::newRow("work group name with an emoji") << "depart" << "cxDBTextEdit4" << "กลุ่ม😀" << "U+1F600";
        QTest::newRow("member name with an emoji") << "regist" << "cxDBTextEdit2" << "สมปอง😀" << "U+1F600";
        QTest::newRow("member with a citizen number in use") << "regist" << "cxDBTextEdit1" << "1100100000011" << "Duplicate";
    }
    void refusedSave()
    {
        QFETCH(QString, window);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, error);
        MessageRecorder messages;
        Window w = open(window);
        const QStringList before = dump(w);
        auto *edit = child<QLineEdit>(w.dialog.get(), field.toLatin1());
        click(w.dialog.get(), "btnAdd");
        type(edit, text);
        click(w.dialog.get(), "btnSave");
        QCOMPARE(messages.entries.size(), 1);
        QVERIFY2(messages.last().contains(error), qPrintable(messages.last()));
        QVERIFY(w.group->isEnabled());
        QCOMPARE(w.query->state(), Query::Insert);
        QCOMPARE(edit->text(), text);
        QCOMPARE(dump(w), before);

        edit->selectAll();
        type(edit, "999");
        click(w.dialog.get(), "btnSave");
        QCOMPARE(messages.entries.size(), 1);
        QVERIFY(!w.group->isEnabled());
        QCOMPARE(dump(w).size(), before.size() + 1);
    }

    // While the list is read the window answers: what would write a row or read again waits, the
    // edit group stays closed, Esc stops the read and leaves the window open. Read again, the
    // first row is current as before.
    void readingTheList_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("waiting"); // buttons disabled while the list is read
        const QStringList bar{"btnAdd", "btnEdit", "btnSave"};
        QTest::newRow("organisations") << "organize" << bar;
        QTest::newRow("work groups") << "depart" << bar;
        QTest::newRow("members") << "regist" << bar + QStringList{"cxButton1"};
    }
    void readingTheList()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, waiting);
        MessageRecorder messages;
        Window w = open(window, false);
        QDialog *f = w.dialog.get();
        TableLock lock(params.database, QLatin1String(w.shape.listTable)); // the read waits on it
        QVERIFY(lock.isLocked());

        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        auto *status = child<ReadStatus>(f, "readStatus");
        QVERIFY(status->isVisible());
        QVERIFY(w.list->isReading());
        for (const QString &b : waiting)
            QVERIFY2(!ownEnabled(f, b.toLatin1()), qPrintable(b));
        QVERIFY(!w.group->isEnabled());
        QTest::keyClick(firstGrid(f), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!status->isActive(), 5000);
        QVERIFY(f->isVisible()); // Esc stopped the read, it did not close the window
        QVERIFY(!w.list->isReading());
        QCOMPARE(firstGrid(f)->model()->rowCount(), 0); // nothing was read before
        for (const QString &b : waiting)
            QVERIFY2(ownEnabled(f, b.toLatin1()), qPrintable(b));
        QVERIFY(lock.release());

        f->hide();
        QVERIFY(shown(f));
        QCOMPARE(w.list->currentRow(), 0);
        QCOMPARE(w.name->text(), dump(w).first().section(u'|', 1));
        QVERIFY(!w.group->isEnabled());
        QCOMPARE(messages.texts(), QStringList());
    }

    void workGroupsOfAnOrganisationWithoutAny()
    {
        MessageRecorder messages;
        TDepartFrm f(&conn);
        QVERIFY(shown(&f));
        auto *orgs = firstGrid(&f);
        auto *groups = child<DataGrid>(&f, "cxGrid2DBTableView1");
        // Screen readers tell the inner box from the outer one by its own caption.
        for (const auto &[box, name] : {std::pair("cxGroupBox2", "รายละเอียด"), std::pair("cxGroupBox3", "ข้อมูล")})
            QCOMPARE(QAccessible::queryAccessibleInterface(child<QGroupBox>(&f, box))->text(QAccessible::Name),
                     QString::fromUtf8(name));
        clickCell(orgs, 2);
        QCOMPARE(child<QLabel>(&f, "txtText2")->text(), QStringLiteral("เทศบาลเมืองตัวอย่าง"));
        QCOMPARE(groups->model()->rowCount(), 0);
        click(&f, "btnAdd");
        type(child<QLineEdit>(&f, "cxDBTextEdit3"), "สป.");
        type(child<QLineEdit>(&f, "cxDBTextEdit4"), "สำนักปลัด");
        click(&f, "btnSave");
        QCOMPARE(messages.texts(), QStringList());
        QCOMPARE(sql("select concat(org_sub_id, '|', org_id, '|', org_sub_sort_name, '|', org_sub_full_name)"
                     " from organize_sub_list where org_id = 3"),
                 QStringLiteral("5|3|สป.|สำนักปลัด"));
        QCOMPARE(column(groups, 0), QStringList{"5"});
    }

    void keyboardMovesListsButKeepsLabels()
    {
        MessageRecorder messages;
        TDepartFrm f(&conn);
        QVERIFY(shown(&f));
        auto *orgs = firstGrid(&f);
        auto *groups = child<DataGrid>(&f, "cxGrid2DBTableView1");
        auto *label1 = child<QLabel>(&f, "txtText1");
        auto *label2 = child<QLabel>(&f, "txtText2");
        // Nothing can be added before an organisation is clicked.
        QCOMPARE(label1->text(), QStringLiteral("กรุณาเลือก"));
        QCOMPARE(label2->text(), QStringLiteral("องค์กรก่อน !!!"));
        click(&f, "btnAdd");
        QCOMPARE(groups->model()->rowCount(), 2);
        QVERIFY(!child<QGroupBox>(&f, "cxGroupBox3")->isEnabled());

        clickCell(orgs, 0);
        QCOMPARE(label1->text(), QStringLiteral("สนจ."));
        QTest::keyClick(orgs, Qt::Key_Down);
        QCOMPARE(column(groups, 2), (QStringList{"กองช่าง", "กองคลัง"}));
        QCOMPARE(label1->text(), QStringLiteral("สนจ."));
        QCOMPARE(label2->text(), QStringLiteral("สำนักงานจังหวัดตัวอย่าง"));

        // The new work group belongs to the organisation current at " เพิ่ม".
        click(&f, "btnAdd");
        type(child<QLineEdit>(&f, "cxDBTextEdit4"), "กองสาธารณสุข");
        QTest::keyClick(orgs, Qt::Key_Down); // moving on writes it
        QCOMPARE(messages.texts(), QStringList());
        QCOMPARE(sql("select org_id from organize_sub_list where org_sub_full_name = 'กองสาธารณสุข'"), QStringLiteral("2"));
        QCOMPARE(groups->model()->rowCount(), 0);
    }

    void memberSearch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("part of a name") << "สม" << QStringList{"สมชาย ใจดี", "สมหญิง รักงาน"};
        QTest::newRow("citizen number") << "3100200000022" << QStringList{"สมหญิง รักงาน"};
        QTest::newRow("part of a citizen number") << "00033" << QStringList{"ดาวใจ โอ'ไบรอัน"};
        QTest::newRow("e-mail") << "somchai@example" << QStringList{"สมชาย ใจดี"};
        QTest::newRow("quote") << "โอ'ไบ" << QStringList{"ดาวใจ โอ'ไบรอัน"};
        QTest::newRow("lone quote") << "'" << QStringList{"ดาวใจ โอ'ไบรอัน"};
        QTest::newRow("empty: every member with a name, number or e-mail")
            << "" << QStringList{"สมชาย ใจดี", "สมหญิง รักงาน", "ดาวใจ โอ'ไบรอัน"};
        QTest::newRow("no match") << "zz" << QStringList{};
    }
    void memberSearch()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        MessageRecorder messages;
        TRegistFrm f(&conn);
        QVERIFY(shown(&f));
        auto *grid = firstGrid(&f);
        QCOMPARE(grid->model()->rowCount(), 4);
        type(child<QLineEdit>(&f, "txtSearch"), text);
        click(&f, "cxButton1");
        QCOMPARE(messages.texts(), QStringList());
        QCOMPARE(column(grid, 0), names);
        if (!names.isEmpty()) // the first found member is current
            QCOMPARE(child<QLineEdit>(&f, "cxDBTextEdit2")->text(), names.first());
    }

    void organisationNarrowsWorkGroups()
    {
        MessageRecorder messages;
        TRegistFrm f(&conn);
        QVERIFY(shown(&f));
        auto *grid = firstGrid(&f);
        auto *org = child<LookupCombo>(&f, "cxDBLookupComboBox1");
        auto *sub = child<LookupCombo>(&f, "cxDBLookupComboBox2");
        // Only the rights levels in use are offered; the role word takes free text too.
        QCOMPARE(items(child<LookupCombo>(&f, "cxDBLookupComboBox4")),
                 (QStringList{"ลงรับเรื่องและดำเนินการ", "ลงรับเรื่องร้องเรียน", "เจ้าหน้าที่ผู้รับผิดชอบดำเนินการ"}));
        QCOMPARE(items(child<QComboBox>(&f, "cxDBComboBox1")), (QStringList{"admin", "staff", "user"}));
        QVERIFY(child<QComboBox>(&f, "cxDBComboBox1")->isEditable());
        QCOMPARE(org->currentText(), QStringLiteral("สำนักงานจังหวัดตัวอย่าง"));
        QCOMPARE(items(sub), (QStringList{"กลุ่มงานอำนวยการ", "กลุ่มงานยุทธศาสตร์"}));
        QCOMPARE(sub->currentText(), QStringLiteral("กลุ่มงานอำนวยการ"));
        clickCell(grid, 2); // a member of the second organisation: its work groups are offered
        QCOMPARE(items(sub), (QStringList{"กองช่าง", "กองคลัง"}));
        QCOMPARE(sub->currentText(), QStringLiteral("กองช่าง"));
        clickCell(grid, 3); // no organisation: no work groups
        QCOMPARE(items(sub), QStringList());

        clickCell(grid, 0);
        click(&f, "btnEdit");
        choose(org, QStringLiteral("องค์การบริหารส่วนจังหวัดตัวอย่าง"));
        QCOMPARE(items(sub), (QStringList{"กองช่าง", "กองคลัง"}));
        QCOMPARE(sub->currentIndex(), -1); // the stored work group is not one of them
        click(&f, "btnSave");
        QCOMPARE(member(1, "org_id, org_sub_id"), QStringLiteral("2|1"));

        editAndSave(&f, [&] { choose(sub, QStringLiteral("กองคลัง")); });
        QCOMPARE(member(1, "org_id, org_sub_id"), QStringLiteral("2|4"));
        QCOMPARE(messages.texts(), QStringList());
    }

    void newPasswordReplacesTheOld()
    {
        MessageRecorder messages;
        TRegistFrm f(&conn);
        QVERIFY(shown(&f));
        auto *grid = firstGrid(&f);
        auto *password = child<QLineEdit>(&f, "cxDBTextEdit7");
        // The stored value never shows; a hint tells that there is one.
        QCOMPARE(password->text(), QString());
        QCOMPARE(password->placeholderText(), QStringLiteral("••••••"));
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        clickCell(grid, 3);
        QCOMPARE(password->placeholderText(), QString());

        QVERIFY(PasswordHash::verify("old-secret", member(1, "password")));
        clickCell(grid, 0);
        click(&f, "btnEdit");
        type(password, "new-secret");
        clickCell(grid, 1); // moving on writes the member, with the hash
        const QString stored = member(1, "password");
        QVERIFY2(stored.startsWith("$argon2id$"), qPrintable(stored));
        QVERIFY(PasswordHash::verify("new-secret", stored));
        QVERIFY(!PasswordHash::verify("old-secret", stored));

        // Saving a member without touching the password keeps what is stored.
        clickCell(grid, 0);
        QCOMPARE(password->text(), QString());
        editAndSave(&f, [&] { type(child<QLineEdit>(&f, "cxDBTextEdit5"), "1"); });
        QCOMPARE(member(1, "password"), stored);
        QCOMPARE(member(2, "password"), QStringLiteral("pw2"));
        QCOMPARE(messages.texts(), QStringList());
    }

    void plainPasswordIsHashedWhenItsMemberIsSaved()
    {
        MessageRecorder messages;
        TRegistFrm f(&conn);
        QVERIFY(shown(&f));
        QCOMPARE(member(2, "password"), QStringLiteral("pw2"));
        clickCell(firstGrid(&f), 1);
        editAndSave(&f, [&] { type(child<QLineEdit>(&f, "cxDBTextEdit5"), "9"); });
        const QString stored = member(2, "password");
        QVERIFY2(stored.startsWith("$argon2id$"), qPrintable(stored));
        QVERIFY(PasswordHash::verify("pw2", stored));
        QCOMPARE(messages.texts(), QStringList());
    }

    void refusedMemberKeepsTypedPassword()
    {
        MessageRecorder messages;
        TRegistFrm f(&conn);
        QVERIFY(shown(&f));
        auto *password = child<QLineEdit>(&f, "cxDBTextEdit7");
        auto *cid = child<QLineEdit>(&f, "cxDBTextEdit1");
        click(&f, "btnAdd");
        type(cid, "1100100000011");
        type(password, "first-pass");
        click(&f, "btnSave");
        QCOMPARE(messages.entries.size(), 1);
        QCOMPARE(password->text(), QStringLiteral("first-pass"));
        cid->selectAll();
        type(cid, "1100100000099");
        click(&f, "btnSave");
        QCOMPARE(messages.entries.size(), 1);
        const QString stored = sql("select password from user_regist where user_cid = '1100100000099'");
        QVERIFY(PasswordHash::verify("first-pass", stored));
        QCOMPARE(password->text(), QString());
    }

    void statusNShowsTheRedIcon()
    {
        MessageRecorder messages;
        TRegistFrm f(&conn);
        QVERIFY(shown(&f));
        auto *grid = firstGrid(&f);
        // Both sides go through the same QPixmap round trip, so the premultiplied-alpha rounding
        // of this processor is the same on each; never compare with a converted file's pixels.
        auto iconImage = [&](int row, int col) {
            const QIcon icon = grid->model()->index(row, col).data(Qt::DecorationRole).value<QIcon>();
            return icon.pixmap(QSize(16, 16)).toImage();
        };
        auto fileImage = [](const char *name) {
            return QPixmap(QStringLiteral(":/registries/icons/%1_16.png").arg(QLatin1String(name))).toImage();
        };
        const QImage red = fileImage("status_no");
        const QImage green = fileImage("status_yes");
        QVERIFY(!red.isNull() && !green.isNull() && red != green);
        QCOMPARE(iconImage(0, 2), green);
        QCOMPARE(iconImage(2, 2), red);
        QVERIFY(iconImage(3, 2).isNull()); // no status, no icon
        QCOMPARE(iconImage(0, 1), fileImage("member_suit"));
        QCOMPARE(iconImage(2, 1), fileImage("member_casual"));

        clickCell(grid, 0);
        editAndSave(&f, [&] {
            choose(child<QComboBox>(&f, "cxDBComboBox2"), "N");
            auto *role = child<QComboBox>(&f, "cxDBComboBox1");
            role->lineEdit()->selectAll();
            type(role->lineEdit(), "guest"); // a word of its own: no icon
        });
        QCOMPARE(member(1, "user_status, user_chk"), QStringLiteral("N|guest"));
        QCOMPARE(iconImage(0, 2), red);
        QVERIFY(iconImage(0, 1).isNull());
        QCOMPARE(messages.texts(), QStringList());
    }

    void photoSurvivesSaveAndReload()
    {
        MessageRecorder messages;
        QTemporaryDir dir;
        const QByteArray png = pngBytes();
        QFile file(dir.filePath("photo.png"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(png);
        file.close();
        {
            TRegistFrm f(&conn);
            QVERIFY(shown(&f));
            clickCell(firstGrid(&f), 1);
            // The menu's "load from file".
            editAndSave(&f, [&] { child<PictureBox>(&f, "cxDBImage1")->loadFile(file.fileName()); });
        }
        QCOMPARE(member(2, "hex(user_img) = '" + QString::fromLatin1(png.toHex().toUpper()) + "'"), QStringLiteral("1"));
        TRegistFrm f(&conn);
        QVERIFY(shown(&f));
        auto *picture = child<PictureBox>(&f, "cxDBImage1");
        QVERIFY(picture->isEmpty());
        clickCell(firstGrid(&f), 1);
        QCOMPARE(picture->data(), png);
        QCOMPARE(messages.texts(), QStringList());
    }
};

QTEST_MAIN(TestRegistries)
#include "tst_registries.moc"
