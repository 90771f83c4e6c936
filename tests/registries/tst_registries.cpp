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

// One registry window as the editing tests see it: its list, its name field, its detail group
// and the table rows it shows.
struct Window {
    std::unique_ptr<QDialog> dialog;
    Query *query = nullptr;
    DataGrid *grid = nullptr;
    QLineEdit *name = nullptr;
    QGroupBox *group = nullptr;
    QString dumpSql;   // key|name of the rows the list shows, by key
    QString nextKeySql; // the key the next insert gets
    int idColumn = -1; // grid column that shows the key
};
} // namespace

class TestRegistries : public QObject {
    Q_OBJECT

    TestDb::Params params;
    Connection conn;
    QString fixture;

    QString sql(const QString &s) { return TestDb::sql(params.database, s).trimmed(); }

    Window open(const QString &which)
    {
        Window w;
        if (which == "organize") {
            auto *f = new TOrganizeFrm(&conn);
            w.dialog.reset(f);
            w.query = &f->DataQr;
            w.grid = child<DataGrid>(f, "cxGrid1DBTableView1");
            w.name = child<QLineEdit>(f, "cxDBTextEdit1");
            w.group = child<QGroupBox>(f, "cxGroupBox1");
            w.dumpSql = "select concat(org_id, '|', ifnull(org_full_name, 'NULL')) from organize_list order by org_id";
            w.nextKeySql = "select max(org_id) + 1 from organize_list";
            w.idColumn = 0;
        } else if (which == "depart") {
            auto *f = new TDepartFrm(&conn);
            w.dialog.reset(f);
            w.query = &f->SubQr;
            w.grid = child<DataGrid>(f, "cxGrid2DBTableView1");
            w.name = child<QLineEdit>(f, "cxDBTextEdit4");
            w.group = child<QGroupBox>(f, "cxGroupBox3");
            w.dumpSql = "select concat(org_sub_id, '|', ifnull(org_sub_full_name, 'NULL')) from organize_sub_list"
                        " where org_id = 1 order by org_sub_id";
            w.nextKeySql = "select max(org_sub_id) + 1 from organize_sub_list";
            w.idColumn = 0;
        } else {
            auto *f = new TRegistFrm(&conn);
            w.dialog.reset(f);
            w.query = &f->UserQr;
            w.grid = child<DataGrid>(f, "cxGrid1DBTableView1");
            w.name = child<QLineEdit>(f, "cxDBTextEdit2");
            w.group = child<QGroupBox>(f, "cxGroupBox2");
            w.dumpSql = "select concat(user_id, '|', ifnull(user_fullname, 'NULL')) from user_regist order by user_id";
            w.nextKeySql = "select max(user_id) + 1 from user_regist";
        }
        w.dialog->show();
        if (!QTest::qWaitForWindowExposed(w.dialog.get()))
            qFatal("window not shown");
        if (which == "depart") // the buttons wait for an organisation to be clicked
            clickCell(child<DataGrid>(w.dialog.get(), "cxGrid1DBTableView1"), 0);
        return w;
    }

    QStringList dump(const Window &w) { return sql(w.dumpSql).split(u'\n', Qt::SkipEmptyParts); }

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
        const QString nextKey = sql(w.nextKeySql);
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
            if (w.idColumn >= 0) // the new key shows at once
                QCOMPARE(w.grid->cellText(rows - 1, w.idColumn), nextKey);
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

    void workGroupsOfAnOrganisationWithoutAny()
    {
        MessageRecorder messages;
        TDepartFrm f(&conn);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        auto *orgs = child<DataGrid>(&f, "cxGrid1DBTableView1");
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
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        auto *orgs = child<DataGrid>(&f, "cxGrid1DBTableView1");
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
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        auto *grid = child<DataGrid>(&f, "cxGrid1DBTableView1");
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
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        auto *grid = child<DataGrid>(&f, "cxGrid1DBTableView1");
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
        QCOMPARE(sql("select concat(org_id, '|', org_sub_id) from user_regist where user_id = 1"), QStringLiteral("2|1"));

        click(&f, "btnEdit");
        choose(sub, QStringLiteral("กองคลัง"));
        click(&f, "btnSave");
        QCOMPARE(sql("select concat(org_id, '|', org_sub_id) from user_regist where user_id = 1"), QStringLiteral("2|4"));
        QCOMPARE(messages.texts(), QStringList());
    }

    void newPasswordReplacesTheOld()
    {
        MessageRecorder messages;
        TRegistFrm f(&conn);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        auto *grid = child<DataGrid>(&f, "cxGrid1DBTableView1");
        auto *password = child<QLineEdit>(&f, "cxDBTextEdit7");
        // The stored value never shows; a hint tells that there is one.
        QCOMPARE(password->text(), QString());
        QCOMPARE(password->placeholderText(), QStringLiteral("••••••"));
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        clickCell(grid, 3);
        QCOMPARE(password->placeholderText(), QString());

        QVERIFY(PasswordHash::verify("old-secret", sql("select password from user_regist where user_id = 1")));
        clickCell(grid, 0);
        click(&f, "btnEdit");
        type(password, "new-secret");
        clickCell(grid, 1); // moving on writes the member, with the hash
        const QString stored = sql("select password from user_regist where user_id = 1");
        QVERIFY2(stored.startsWith("$argon2id$"), qPrintable(stored));
        QVERIFY(PasswordHash::verify("new-secret", stored));
        QVERIFY(!PasswordHash::verify("old-secret", stored));

        // Saving a member without touching the password keeps what is stored.
        clickCell(grid, 0);
        QCOMPARE(password->text(), QString());
        click(&f, "btnEdit");
        type(child<QLineEdit>(&f, "cxDBTextEdit5"), "1");
        click(&f, "btnSave");
        QCOMPARE(sql("select password from user_regist where user_id = 1"), stored);
        QCOMPARE(sql("select password from user_regist where user_id = 2"), QStringLiteral("pw2"));
        QCOMPARE(messages.texts(), QStringList());
    }

    void plainPasswordIsHashedWhenItsMemberIsSaved()
    {
        MessageRecorder messages;
        TRegistFrm f(&conn);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        auto *grid = child<DataGrid>(&f, "cxGrid1DBTableView1");
        QCOMPARE(sql("select password from user_regist where user_id = 2"), QStringLiteral("pw2"));
        clickCell(grid, 1);
        click(&f, "btnEdit");
        type(child<QLineEdit>(&f, "cxDBTextEdit5"), "9");
        click(&f, "btnSave");
        const QString stored = sql("select password from user_regist where user_id = 2");
        QVERIFY2(stored.startsWith("$argon2id$"), qPrintable(stored));
        QVERIFY(PasswordHash::verify("pw2", stored));
        QCOMPARE(messages.texts(), QStringList());
    }

    void refusedMemberKeepsTypedPassword()
    {
        MessageRecorder messages;
        TRegistFrm f(&conn);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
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
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        auto *grid = child<DataGrid>(&f, "cxGrid1DBTableView1");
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
        click(&f, "btnEdit");
        choose(child<QComboBox>(&f, "cxDBComboBox2"), "N");
        auto *role = child<QComboBox>(&f, "cxDBComboBox1");
        role->lineEdit()->selectAll();
        type(role->lineEdit(), "guest"); // a word of its own: no icon
        click(&f, "btnSave");
        QCOMPARE(sql("select concat(user_status, '|', user_chk) from user_regist where user_id = 1"), QStringLiteral("N|guest"));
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
            f.show();
            QVERIFY(QTest::qWaitForWindowExposed(&f));
            clickCell(child<DataGrid>(&f, "cxGrid1DBTableView1"), 1);
            click(&f, "btnEdit");
            child<PictureBox>(&f, "cxDBImage1")->loadFile(file.fileName()); // the menu's "load from file"
            click(&f, "btnSave");
        }
        QCOMPARE(sql("select hex(user_img) = '" + QString::fromLatin1(png.toHex().toUpper())
                     + "' from user_regist where user_id = 2"),
                 QStringLiteral("1"));
        TRegistFrm f(&conn);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        auto *picture = child<PictureBox>(&f, "cxDBImage1");
        QVERIFY(picture->isEmpty());
        clickCell(child<DataGrid>(&f, "cxGrid1DBTableView1"), 1);
        QCOMPARE(picture->data(), png);
        QCOMPARE(messages.texts(), QStringList());
    }
};

QTEST_MAIN(TestRegistries)
#include "tst_registries.moc"
