// The tracking window against the real private MariaDB: the range and the search, every column
// of a processed and of a waiting complaint, icons, row numbers, the export read back with xlrd,
// and the mended faults (an empty date, an export that cannot be written).

#include "tracking/SearchU.h"
#include "tracking/TrackingIcons.h"
#include "tracking/TrackingStatements.h"
#include "platform/db/Connection.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/DataGrid.h"
#include "platform/models/GridModel.h"
#include "platform/widgets/NullableDateEdit.h"
#include "platform/widgets/ReadStatus.h"
#include "platform/charts/ChartView.h"
#include "tests/support/HostProcess.h"
#include "tests/support/ComplaintList.h"
#include "tests/support/TableLock.h"
#include "tests/support/TestDb.h"
#include "tests/support/WindowTest.h"

#include <algorithm>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace {
using ComplaintList::grid;
using ComplaintList::listed;
using WindowTest::child;
using Tracking::columnIndex;

// The workbook name that the export button, cxButton3, writes into the current folder. Tests also
// compare the whole folder listing with this single name, so a stray temporary file beside the
// workbook makes them fail.
const QString kBook = QStringLiteral("สรุปข้อมูล TVN.xls");

#ifndef Q_OS_WIN
// While it lives, files are reached with the rights of an ordinary user: root writes into any
// folder whatever its mode.
class Unprivileged {
public:
    // The group is changed before the user: once the effective user is no longer root, the process
    // may not switch to another group. For a process that is not root the first condition fails
    // and nothing is changed.
    Unprivileged()
    {
        if (geteuid() == 0 && setegid(65534) == 0 && seteuid(65534) == 0)
            m_dropped = true;
    }
    // Undone in the reverse order: root has to be regained first, because only root may set the
    // group back.
    ~Unprivileged()
    {
        if (m_dropped && seteuid(0) == 0)
            (void)setegid(0);
    }

private:
    // True only when both ids were switched, so the destructor leaves an ordinary user's process
    // alone.
    bool m_dropped = false;
};
#endif

// Has a Python script read the workbook and print it as JSON, then returns the "sheets" array. A
// failed run only prints a warning here; output that does not parse becomes an empty array, and
// the caller's size checks then report the failure.
QJsonArray readXls(const QString &path)
{
    const HostProcess::Result r = HostProcess::run(
        QStringLiteral("/usr/bin/python3"),
        {TestDb::sourceDir() + QStringLiteral("/tests/platform_xls/read_xls.py"), HostProcess::hostPath(path)}, {}, 120000);
    if (r.exitCode != 0)
        qWarning("%s", r.err.constData());
    return QJsonDocument::fromJson(r.out).object().value(QStringLiteral("sheets")).toArray();
}

// A filled cell comes back as a pair of type tag and value, and an empty one as JSON null.
// Comparing with text("3"), which is ["s","3"], therefore checks that the cell holds text as well
// as what it reads.
QJsonValue text(const QString &s) { return QJsonArray{QStringLiteral("s"), s}; }
QJsonValue when(const QString &s) { return QJsonArray{QStringLiteral("d"), s}; }
} // namespace

// Each test opens its own window with open(), presses its buttons through process(), search() or a
// direct click, and compares the grid, the recorded messages or the exported workbook with rows
// known from the fixture. The database and the connection are shared by all tests, while the
// window and the working folder are new for each data row. Reads end later than the click that
// starts them, so settle() has to come between a press and a look at its rows.
class TestTracking : public QObject {
    Q_OBJECT

    TestDb::Params params;
    // Opened once and lent by pointer to each window. It must outlive them, which holds because
    // the windows are locals of the test functions.
    Connection conn;
    // Holds one folder per test and data row, and is deleted with its contents when the test
    // object goes.
    QTemporaryDir workDir;
    // The current folder belongs to the whole process and init() changes it, so the first one is
    // kept to return to.
    QString startDir;

    struct Opened {
        std::unique_ptr<TSearchFrm> window;
        QList<QUrl> openedUrls;
    };

    // Returns a shown window that the caller owns. The opener is replaced, so an exported workbook
    // is noted instead of being handed to the desktop. The list is held by pointer and must
    // outlive the window: tests declare it first. Without a list the URLs are dropped.
    std::unique_ptr<TSearchFrm> open(QList<QUrl> *opened = nullptr)
    {
        auto w = std::make_unique<TSearchFrm>(&conn);
        w->setOpener([opened](const QUrl &url) {
            if (opened)
                opened->append(url);
        });
        w->resize(1200, 700);
        w->show();
        // Only a warning: the test goes on, and this line explains later failures of clicks or
        // visibility checks.
        if (!QTest::qWaitForWindowExposed(w.get()))
            qWarning("the window was not exposed");
        return w;
    }

    // An invalid QDate is turned into a null value, which empties the field. emptyDate() relies on
    // this when it passes QDate().
    static void setRange(QWidget *w, const QDate &from, const QDate &to)
    {
        child<NullableDateEdit>(w, "txtDate1")->setValue(from.isValid() ? QVariant(from) : QVariant());
        child<NullableDateEdit>(w, "txtDate2")->setValue(to.isValid() ? QVariant(to) : QVariant());
    }

    // When this returns the read has ended, so rows and messages can be checked at once. It cannot
    // be used where the read is meant to hang, since settle() would wait for the full minute.
    static void process(QWidget *w, const QDate &from, const QDate &to)
    {
        setRange(w, from, to);
        WindowTest::click(w, "cxButton1");
        settle(w);
    }

    // The press reads off the window's thread: wait until it has ended.
    static void settle(QWidget *w)
    {
        // The widget must be a TSearchFrm, as the cast is not checked. A timeout marks the test as
        // failed but returns from this helper only, so the caller's next lines still run.
        QTRY_VERIFY_WITH_TIMEOUT(!static_cast<TSearchFrm *>(w)->isBusy(), 60000);
    }

    // The same path as process(), with the search text set and the other button pressed. An empty
    // text is a case of its own, not a way to skip the text condition: see range_data().
    static void search(QWidget *w, const QDate &from, const QDate &to, const QString &text)
    {
        setRange(w, from, to);
        child<QLineEdit>(w, "txtSearch")->setText(text);
        WindowTest::click(w, "cxButton2");
        settle(w);
    }

    // Clicks a column's header, as the user sorts.
    static void clickHeader(DataGrid *g, int column)
    {
        // The column may lie outside the visible part of the header, where a click would miss it.
        // Scrolling comes first because the position below is measured in the viewport as it then
        // stands. The index is taken from row 0, so the list must have a row.
        g->scrollTo(g->model()->index(0, column));
        QHeaderView *h = g->horizontalHeader();
        const int x = h->sectionViewportPosition(column) + 8; // clear of the filter button
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->viewport()->height() / 2));
    }

    // Resolved at each call against the current folder, which init() has set for the running test.
    QString book() const { return QDir::current().absoluteFilePath(kBook); }

    // Leaves the rows whose column shows one of texts, as the column's filter list does.
    static void filter(DataGrid *g, int column, const QStringList &texts)
    {
        // The grid filters by key, not by the text shown, so the texts are first looked up among
        // the column's values. The count check catches a text that is missing: two texts asked for
        // and one found gives 1 against 2, and the filter is not set.
        QSet<QString> keys;
        for (const GridModel::FilterValue &v : g->gridModel()->distinctValues(column))
            if (texts.contains(v.text))
                keys << v.key;
        QCOMPARE(keys.size(), texts.size());
        g->setColumnFilter(column, keys);
    }

    // Each row shown, groups open, carries the number of its place in the query's order.
    static void checkNumbers(TSearchFrm *w, int firstId)
    {
        // Works from the query's own rows, so sorting, grouping and filtering do not affect what
        // is expected. It needs ids that run without gaps in the query's order, beginning at
        // firstId.
        DataGrid *g = grid(w);
        const int id = w->ListQr.fieldIndex(QStringLiteral("id"));
        for (int source : g->visibleSourceRows()) {
            const QModelIndex index = g->gridModel()->indexOfSourceRow(source, 0);
            QVERIFY(index.isValid());
            // For example, id 2000 with firstId 1001 gives 2000 - 1001 + 1 = 1000, shown as
            // "1,000" in the locale set by initTestCase().
            QCOMPARE(index.data().toString(), QLocale().toString(w->ListQr.value(source, id).toInt() - firstId + 1));
        }
    }

private slots:
    void initTestCase()
    {
        // Row numbers are expected with a comma, as in "1,000". Fixing the default locale before a
        // window exists keeps that independent of the machine's settings.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The fixture is loaded once for all tests. The ids, dates and codes expected below are
        // those of its rows, so a change there has to be matched here.
        params = TestDb::create(QStringLiteral("t_tracking"), {TestDb::sourceDir() + QStringLiteral("/tests/tracking/fixture.sql")});
        TestDb::configure(conn, params);
        conn.open();
        QVERIFY(workDir.isValid());
        startDir = QDir::currentPath();
    }

    // Every test exports into a folder of its own, the program's working folder.
    void init()
    {
        // Runs before each data row, not just each function: the row "one day" of range() gets
        // "range_one_day". A function without data has an empty tag and gets only the trailing
        // underscore. Separate folders let a test compare the complete file listing.
        const QString dir = workDir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('_')
                                             + QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'_'));
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(QDir::setCurrent(dir));
    }

    // Leaves the temporary folder before workDir deletes it, as some systems refuse to remove a
    // folder that is current.
    void cleanupTestCase() { QDir::setCurrent(startDir); }

    // Nothing is read until a button is pressed: the query is inactive, the grid has no rows and
    // both dates are null rather than preset.
    void opensEmpty()
    {
        auto w = open();
        QVERIFY(!w->ListQr.isActive());
        QCOMPARE(grid(w.get())->model()->rowCount(), 0);
        QVERIFY(child<NullableDateEdit>(w.get(), "txtDate1")->value().isNull());
        QVERIFY(child<NullableDateEdit>(w.get(), "txtDate2")->value().isNull());
        QCOMPARE(child<QLineEdit>(w.get(), "txtSearch")->placeholderText(), QStringLiteral("...รหัส หรือ ชื่อเรื่อง..."));
        QTabWidget *pages = child<QTabWidget>(w.get(), "cxPageControl1");
        QStringList titles;
        for (int i = 0; i < pages->count(); ++i)
            titles << pages->tabText(i);
        QCOMPARE(titles, (QStringList{QStringLiteral("ข้อมูลร้องเรียน"), QStringLiteral("รายงาน 1"), QStringLiteral("รายงาน 2"),
                                      QStringLiteral("รายงาน 3"), QStringLiteral("รายงาน 4"), QStringLiteral("รายงาน 5")}));
        QCOMPARE(pages->currentIndex(), 0);
        QStringList captions;
        for (int c = 0; c < grid(w.get())->model()->columnCount(); ++c)
            captions << grid(w.get())->model()->headerData(c, Qt::Horizontal).toString();
        // The 34 columns of the tracking list, then the age of open complaints.
        QCOMPARE(captions.size(), 35);
        QCOMPARE(captions.first(), QStringLiteral("##"));
        // This column shows only an icon and has no heading text. The export must then leave its
        // heading cell empty, which exportBeforeProcessIsHeaderOnly() checks.
        QCOMPARE(captions.at(21), QString());
        QCOMPARE(captions.at(33), QStringLiteral("ระยะเวลาทั้งสิ้น"));
        QCOMPARE(captions.last(), QStringLiteral("อายุเรื่อง (วัน)"));
    }

    void range_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<bool>("isSearch");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("ids");
        const QDate jan31(2024, 1, 31), feb1(2024, 2, 1), mar1(2024, 3, 1), y0(2024, 1, 1), y1(2024, 12, 31);
        // Complaint 3 has intake status 4 and is never listed.
        QTest::newRow("one day") << feb1 << feb1 << false << QString() << QList<int>{2};
        // A reversed range is not an error: it lists nothing, and range() still expects the
        // success message.
        QTest::newRow("start after end") << mar1 << y0 << false << QString() << QList<int>{};
        // Complaint 1 is dated 31 January and complaint 2 is dated 1 February, so both ends count
        // as inside the range. A comparison that left out either end would lose one of them.
        QTest::newRow("over a month boundary") << jan31 << feb1 << false << QString() << QList<int>{1, 2};
        // Complaint 5 is the one without code or title. It is listed here and missing from the
        // next row, which is the whole difference between processing and an empty search.
        QTest::newRow("whole year, without code or title") << y0 << y1 << false << QString()
                                                            << QList<int>{1, 2, 4, 5, 6, 7, 8, 9};
        QTest::newRow("search: empty text needs code or title") << y0 << y1 << true << QString()
                                                                << QList<int>{1, 2, 4, 6, 7, 8, 9};
        // The quote has to reach the server as part of the text. Pasted unescaped into the
        // statement it would end the string literal and break the SQL.
        QTest::newRow("search: a quote is literal") << y0 << y1 << true << QStringLiteral("O'Neil") << QList<int>{2};
        // A typed % keeps its LIKE meaning of any run of characters: "ถนน%บ้าน" finds the title
        // "ถนนชำรุดหน้าบ้าน". Escaping wildcards would empty this row and the next.
        QTest::newRow("search: % is a wildcard") << y0 << y1 << true << QStringLiteral("ถนน%บ้าน") << QList<int>{1};
        // Each _ stands for exactly one character, here the two hyphens of TVN-2567-0001.
        QTest::newRow("search: _ is a wildcard") << y0 << y1 << true << QStringLiteral("TVN_2567_0001") << QList<int>{1};
        // The text may stand anywhere in the code: this one is the end of TVN-2567-0006.
        QTest::newRow("search: a code") << y0 << y1 << true << QStringLiteral("-0006") << QList<int>{6};
        // "TVN" also occurs in the codes of complaints 1 and 6, which are outside the one day
        // asked for.
        QTest::newRow("search: the range still holds") << feb1 << feb1 << true << QStringLiteral("TVN") << QList<int>{2};
        QTest::newRow("search: refused stays out") << y0 << y1 << true << QStringLiteral("ร้องซ้ำ") << QList<int>{};
    }
    void range()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(bool, isSearch);
        QFETCH(QString, text);
        QFETCH(QList<int>, ids);
        auto w = open();
        MessageRecorder messages;
        if (isSearch)
            search(w.get(), from, to, text);
        else
            process(w.get(), from, to);
        // The ids are compared in row order, so this also fails when the right complaints come in
        // the wrong order.
        QCOMPARE(listed(w.get()), ids);
        // Processing reports success, an empty list included; a search says nothing.
        QCOMPARE(messages.texts(), isSearch ? QStringList() : QStringList{QStringLiteral("ประมวลผลข้อมูลสำเร็จ")});
    }

    void columns_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("icon");
        // The values stand in the order of Tracking::columns(), 34 in each list. Inserting or
        // moving a column there means doing the same in both lists, or every later value is
        // checked against the wrong field.
        const QStringList processed = {
            "1", "2567", "TVN-2567-0001", "2024-01-31", "ถนนชำรุดหน้าบ้าน",
            "ถนนหน้าบ้านเป็นหลุมลึก\nรถจักรยานยนต์ล้มบ่อย", "ชาย", "แจ้งเบาะแส", "การให้บริการของหน่วยงานรัฐ",
            "เกษตรกร", "icon:tick", "นายสอง ลงรับ", "01/02/2024", "10:15:30", "1",
            "รับเรื่องและส่งต่อหน่วยงานที่เกี่ยวข้อง", "99", "01", "02", "3", "นายสาม ผู้รับผิดชอบ",
            "icon:tick", "03/02/2024", "2", "icon:tick", "05/02/2024", "icon:tick", "10/02/2024", "icon:tick",
            "20/02/2024", "17", "icon:done", "ดำเนินการแล้วเสร็จ ยุติเรื่อง", "20"};
        // Waiting: no handling record, so every intake and processing field is empty.
        const QStringList waiting = {
            "2", "2567", "TVN-2567-0002", "2024-02-01", "ไฟฟ้าดับหน้าร้าน O'Neil", "ไฟฟ้าดับทุกคืน", "หญิง",
            "ขอความช่วยเหลือ", "ถนน ไฟฟ้า ประปา สาธารณูปโภค", "ค้าขาย/ธุรกิจส่วนตัว", "icon:cross", "", "", "",
            "", "", "", "", "", "", "", "icon:cross", "", "", "icon:cross", "", "icon:cross", "", "icon:cross", "",
            "", "icon:no_entry", "", ""};
        const QList<Tracking::Column> &cols = Tracking::columns();
        for (const auto &[id, values] : {std::pair{1, processed}, std::pair{2, waiting}}) {
            // The age column depends on today's date; tests/history checks it.
            for (int c = 0; c < values.size(); ++c) {
                const QString v = values.at(c);
                // The prefix marks a cell that shows a picture and no text: "icon:tick" becomes an
                // empty text and the icon name "tick", the part after the five characters of the
                // prefix.
                const bool isIcon = v.startsWith(QLatin1String("icon:"));
                // The row number has no field in the query, so its test is named after its
                // heading; columns() maps the empty field back to column 0.
                const QString name = cols.at(c).field.isEmpty() ? QStringLiteral("##") : cols.at(c).field;
                QTest::addRow("%d %s", id, qPrintable(name))
                    << id << cols.at(c).field << (isIcon ? QString() : v) << (isIcon ? v.mid(5) : QString());
            }
        }
    }
    void columns()
    {
        QFETCH(int, id);
        QFETCH(QString, field);
        QFETCH(QString, shown);
        QFETCH(QString, icon);
        auto w = open();
        MessageRecorder messages;
        process(w.get(), QDate(2024, 1, 1), QDate(2024, 12, 31));
        // The row is looked up by id, and a complaint that is not listed gives -1, which must not
        // go on into the model index below.
        const int row = listed(w.get()).indexOf(id);
        QVERIFY(row >= 0);
        const int col = field.isEmpty() ? 0 : columnIndex(field);
        const QModelIndex index = grid(w.get())->model()->index(row, col);
        QCOMPARE(index.data(Qt::DisplayRole).toString(), shown);
        // A cell without a picture yields a null icon. Otherwise the cache keys are compared,
        // which match only while the grid shows a copy of the very icon that TrackingIcons
        // returns, not a second one loaded from the same picture.
        const QIcon picture = index.data(Qt::DecorationRole).value<QIcon>();
        if (icon.isEmpty())
            QVERIFY(picture.isNull());
        else
            QCOMPARE(picture.cacheKey(), TrackingIcons::icon(icon).cacheKey());
    }

    void endStatusIcons_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("icon");
        // Each tag starts with the status under test. 0 and an empty status share one picture,
        // while the unlisted value 9 must show none at all instead of falling back to it.
        QTest::newRow("3 done") << 1 << "done";
        QTest::newRow("2 forwarded") << 6 << "forwarded";
        QTest::newRow("1 in hand") << 7 << "in_hand";
        QTest::newRow("0 no entry") << 9 << "no_entry";
        QTest::newRow("empty no entry") << 2 << "no_entry";
        QTest::newRow("9 shows nothing") << 8 << "";
    }
    void endStatusIcons()
    {
        QFETCH(int, id);
        QFETCH(QString, icon);
        auto w = open();
        MessageRecorder messages;
        process(w.get(), QDate(2024, 1, 1), QDate(2024, 12, 31));
        const QModelIndex index = grid(w.get())->model()->index(listed(w.get()).indexOf(id), columnIndex(QStringLiteral("end_status")));
        const QIcon picture = index.data(Qt::DecorationRole).value<QIcon>();
        QCOMPARE(picture.cacheKey(), TrackingIcons::icon(icon).cacheKey());
        // Needed beside the key check: two null icons have equal keys, so a picture that failed to
        // load would pass the line above.
        QCOMPARE(picture.isNull(), icon.isEmpty());
        QVERIFY(index.data(Qt::DisplayRole).toString().isEmpty()); // the picture only
        // The pictures differ from one another.
        QList<QImage> pictures;
        // Compared by their pixels at size 16, each with all those before it, so every pair is
        // covered. Two names that draw the same picture fail with the second name printed.
        for (const char *n : {"tick", "cross", "done", "in_hand", "forwarded", "no_entry"}) {
            const QImage p = TrackingIcons::icon(QString::fromLatin1(n)).pixmap(16).toImage();
            QVERIFY2(!pictures.contains(p), n);
            pictures << p;
        }
    }

    void rowNumbersStayWithTheirRows()
    {
        auto w = open();
        MessageRecorder messages;
        // June 2023 holds the fixture's long list: 1200 complaints with ids from 1001, so a row's
        // number is its id less 1000.
        process(w.get(), QDate(2023, 6, 1), QDate(2023, 6, 30));
        DataGrid *g = grid(w.get());
        QCOMPARE(g->model()->rowCount(), 1200);
        QCOMPARE(g->cellText(999, 0), QStringLiteral("1,000"));
        // Sorted by code, descending: the numbers are those of the query's order (by id).
        const int code = columnIndex(QStringLiteral("a_numb_id"));
        // The first click sorts ascending, the second turns it to descending.
        clickHeader(g, code);
        clickHeader(g, code);
        QCOMPARE(g->cellText(0, code), QStringLiteral("L-1200"));
        QCOMPARE(g->cellText(0, 0), QStringLiteral("1,200"));
        // Read again after the sort: the numbers must have moved with their rows, not been counted
        // afresh from the top.
        const QList<int> ids = listed(w.get());
        for (int r = 0; r < ids.size(); ++r)
            QCOMPARE(g->cellText(r, 0), QLocale().toString(ids.at(r) - 1000));
        // Grouped by type, then filtered to two of the three types: still their own numbers.
        const int type = columnIndex(QStringLiteral("type_org_name"));
        g->groupBy(type);
        // Top-level rows are now the groups, one per type, so the complaints themselves are
        // counted through visibleSourceRows().
        QCOMPARE(g->model()->rowCount(), 3);
        QCOMPARE(g->visibleSourceRows().size(), 1200);
        checkNumbers(w.get(), 1001);
        filter(g, type, {QStringLiteral("ร้องเรียน/ร้องทุกข์"), QStringLiteral("ขอความช่วยเหลือ")});
        QCOMPARE(g->model()->rowCount(), 2);
        QCOMPARE(g->visibleSourceRows().size(), 800);
        checkNumbers(w.get(), 1001);
        // Ungrouping must not drop the filter: 800 of the 1200 rows remain, now directly at the
        // top level.
        g->ungroup(type);
        QCOMPARE(g->model()->rowCount(), 800);
        checkNumbers(w.get(), 1001);
    }

    // The list is closed first; nothing else runs and success is not reported.
    void emptyDate_data()
    {
        // Only one of the two dates is emptied and the other stays valid, so the message has to
        // name the right field.
        QTest::addColumn<bool>("emptyStart");
        QTest::addColumn<QString>("button");
        QTest::newRow("start, process") << true << "cxButton1";
        QTest::newRow("end, process") << false << "cxButton1";
        QTest::newRow("start, search") << true << "cxButton2";
        QTest::newRow("end, search") << false << "cxButton2";
    }
    void emptyDate()
    {
        QFETCH(bool, emptyStart);
        QFETCH(QString, button);
        auto w = open();
        MessageRecorder messages;
        // The list is filled first, because a query that had never been open would pass the checks
        // below without having been closed.
        process(w.get(), QDate(2024, 1, 1), QDate(2024, 12, 31));
        QVERIFY(w->ListQr.recordCount() > 0);
        messages.clear();
        setRange(w.get(), emptyStart ? QDate() : QDate(2024, 1, 1), emptyStart ? QDate(2024, 12, 31) : QDate());
        // No settle() follows: the refusal has to come within the press itself, before a read
        // starts.
        WindowTest::click(w.get(), button.toLatin1().constData());
        QVERIFY(!w->ListQr.isActive());
        QCOMPARE(grid(w.get())->model()->rowCount(), 0);
        const QString caption = emptyStart ? QStringLiteral("ตั้งแต่วันที่") : QStringLiteral("ถึงวันที่");
        QCOMPARE(messages.entries.size(), 1);
        QVERIFY(messages.entries.first().isError);
        QCOMPARE(messages.last(), QStringLiteral("กรุณาระบุวันที่ในช่อง \"%1\" ก่อน").arg(caption));
    }

    // While another session holds the complaints' table, "ประมวลผลข้อมูล" waits on the server:
    // the window answers meanwhile, shows the read with its cancel, and Esc (or "ยกเลิก") ends the
    // statements and leaves the list and the charts as they were; the next press works.
    void cancelledProcessLeavesThePreviousResults_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::addColumn<bool>("searchedBefore"); // the rows shown were read by the other statement
        QTest::newRow("Esc") << true << false;
        QTest::newRow("ยกเลิก") << false << false;
        QTest::newRow("ยกเลิก after ค้นหา") << false << true;
    }
    void cancelledProcessLeavesThePreviousResults()
    {
        QFETCH(bool, byEscape);
        QFETCH(bool, searchedBefore);
        auto w = open();
        MessageRecorder messages;
        // A short range, giving two rows. The press that is cancelled later asks for the whole
        // year, which would list eight, so rows slipping through from it would be noticed.
        process(w.get(), QDate(2024, 1, 31), QDate(2024, 2, 1));
        if (searchedBefore) {
            WindowTest::click(w.get(), "cxButton2");
            settle(w.get());
        }
        const QList<int> before = listed(w.get());
        QCOMPARE(before, (QList<int>{1, 2}));
        // Takes down the five charts as "label=count" lines, so the states before and after the
        // cancel can be compared as plain lists.
        auto chartRows = [&w] {
            QList<QStringList> all;
            for (int n = 1; n <= 5; ++n) {
                QStringList rows;
                for (const ChartRow &r : child<ChartView>(w.get(), QStringLiteral("DBChart%1").arg(n).toLatin1().constData())->rows())
                    rows << r.label + u'=' + QString::number(r.count);
                all << rows;
            }
            return all;
        };
        const QList<QStringList> chartsBefore = chartRows();
        // Removes the success message of the first read. The empty list checked after the cancel
        // then means that neither a success nor an error was reported.
        messages.clear();

        // Taken only now, as the reads above need the table too. Without the lock the next read
        // could finish before the window is looked at, hence the check that it is held.
        TableLock lock(params.database, QStringLiteral("data_inc"));
        QVERIFY(lock.isLocked());
        setRange(w.get(), QDate(2024, 1, 1), QDate(2024, 12, 31));
        // A plain click and not process(), which would wait for a read that cannot end while the
        // lock stands.
        QTest::mouseClick(child<QPushButton>(w.get(), "cxButton1"), Qt::LeftButton); // returns while it reads
        auto *status = child<ReadStatus>(w.get(), "readStatus");
        QVERIFY(w->isBusy());
        QVERIFY(status->isVisible());
        QCOMPARE(child<QLabel>(w.get(), "readRows")->text(), ReadStatus::rowsText(0));
        QVERIFY(!child<QPushButton>(w.get(), "cxButton1")->isEnabled()); // one press at a time
        // The busy cursor stands over the waiting grid only.
        QCOMPARE(grid(w.get())->viewport()->cursor().shape(), Qt::BusyCursor);
        QVERIFY(!QGuiApplication::overrideCursor());
        // The window answers: pages switch, text is typed, while the statements wait.
        auto *pages = child<QTabWidget>(w.get(), "cxPageControl1");
        pages->setCurrentIndex(3);
        QTest::keyClicks(child<QLineEdit>(w.get(), "txtSearch"), QStringLiteral("abc"));
        QCOMPARE(child<QLineEdit>(w.get(), "txtSearch")->text(), QStringLiteral("abc"));
        // Shows that the switching and typing above really happened during the read and not after
        // it.
        QVERIFY(w->isBusy());
        // The list page has to be in front again, since Esc is sent to the grid and a hidden
        // widget gets no keys.
        pages->setCurrentIndex(0);

        if (byEscape)
            QTest::keyClick(grid(w.get()), Qt::Key_Escape);
        else
            QTest::mouseClick(child<QPushButton>(w.get(), "btnCancelRead"), Qt::LeftButton);
        // The lock is still held, so only the cancel can end the read here.
        QTRY_VERIFY_WITH_TIMEOUT(!w->isBusy(), 5000);
        QVERIFY(w->isVisible()); // Esc stopped the read, it did not close the window
        QVERIFY(!status->isVisible());
        QCOMPARE(grid(w.get())->viewport()->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(listed(w.get()), before);
        QCOMPARE(chartRows(), chartsBefore);
        QCOMPARE(messages.texts(), QStringList());
        // The statements ended on the server, not only in the window: none still waits on the lock.
        QTRY_COMPARE_WITH_TIMEOUT(TestDb::sql(params.database,
                                              QStringLiteral("SELECT COUNT(*) FROM information_schema.processlist"
                                                             " WHERE info LIKE '%show_check_all%' AND id <> CONNECTION_ID()"))
                                      .trimmed(),
                                  QStringLiteral("0"), 5000);
        // Kept until here so that everything above was checked against a server that still blocked
        // the table. The next press needs it gone.
        QVERIFY(lock.release());

        child<QLineEdit>(w.get(), "txtSearch")->clear();
        // The dates are still those of the cancelled press, so this one lists the whole year.
        WindowTest::click(w.get(), "cxButton1");
        settle(w.get());
        QCOMPARE(listed(w.get()), (QList<int>{1, 2, 4, 5, 6, 7, 8, 9}));
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("ประมวลผลข้อมูลสำเร็จ")});
    }

    // The bottom bar counts the rows as they come in.
    void readProgressShows()
    {
        auto w = open();
        MessageRecorder messages;
        auto *label = child<QLabel>(w.get(), "readRows");
        QList<int> shown;
        // Runs while process() waits, as settle() keeps the event loop going. The label must
        // already show the same count when the signal arrives.
        connect(&w->ListQr, &Query::readProgress, this, [&](int rows) {
            QVERIFY(child<ReadStatus>(w.get(), "readStatus")->isVisible());
            QCOMPARE(label->text(), ReadStatus::rowsText(rows));
            shown << rows;
        });
        process(w.get(), QDate(2023, 6, 1), QDate(2023, 6, 30));
        QVERIFY(!shown.isEmpty());
        // The last report may fall short of the full count, so only an upper bound of 1200 is
        // required.
        QVERIFY(shown.last() > 0 && shown.last() <= 1200);
        QVERIFY(!child<ReadStatus>(w.get(), "readStatus")->isVisible());
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("ประมวลผลข้อมูลสำเร็จ")});
    }

    // Exporting needs no open query: the result is one sheet with just the heading row, written
    // without a message and passed to the opener like any other.
    void exportBeforeProcessIsHeaderOnly()
    {
        QList<QUrl> opened;
        auto w = open(&opened);
        MessageRecorder messages;
        WindowTest::click(w.get(), "cxButton3");
        QCOMPARE(messages.texts(), QStringList());
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(book())});
        const QJsonArray sheets = readXls(book());
        QCOMPARE(sheets.size(), 1);
        const QJsonArray rows = sheets.at(0).toObject().value(QStringLiteral("rows")).toArray();
        QCOMPARE(rows.size(), 1);
        QJsonArray captions;
        // A column without a caption must give a truly empty cell, read back as null, not a cell
        // holding an empty text.
        for (const Tracking::Column &c : Tracking::columns())
            captions << (c.caption.isEmpty() ? QJsonValue() : text(c.caption));
        QCOMPARE(rows.at(0).toArray(), captions);
        QVERIFY(!child<QProgressBar>(w.get(), "exportProgress")->isVisible());
    }

    // Columns in their moved order, rows in the sorted order, typed dates and times, the row
    // number as text, icon columns empty; a second export replaces the first.
    void exportAsShown()
    {
        QList<QUrl> opened;
        auto w = open(&opened);
        MessageRecorder messages;
        WindowTest::click(w.get(), "cxButton3"); // the first, header-only workbook
        process(w.get(), QDate(2024, 1, 1), QDate(2024, 12, 31));
        DataGrid *g = grid(w.get());
        QHeaderView *h = g->horizontalHeader();
        const int code = columnIndex(QStringLiteral("a_numb_id"));
        // Only the visual order changes: "รหัส" goes from place 2 to 0, pushing "##" to 1 and
        // "ข้อมูลปี" to 2. Logical column numbers stay as they were, so columnIndex() and
        // clickHeader() still work.
        h->moveSection(h->visualIndex(code), 0); // the user drags "รหัส" to the front
        clickHeader(g, columnIndex(QStringLiteral("date_key")));
        clickHeader(g, columnIndex(QStringLiteral("date_key"))); // newest first
        // Complaints 4 and 5, the only ones of type "ร้องเรียน/ร้องทุกข์", are filtered out.
        const int type = columnIndex(QStringLiteral("type_org_name"));
        filter(g, type, {QStringLiteral("แจ้งเบาะแส"), QStringLiteral("ขอความช่วยเหลือ")});
        WindowTest::click(w.get(), "cxButton3");
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("ประมวลผลข้อมูลสำเร็จ")});
        QCOMPARE(opened.size(), 2);

        const QJsonArray rows = readXls(book()).at(0).toObject().value(QStringLiteral("rows")).toArray();
        const QJsonArray head = rows.at(0).toArray();
        QCOMPARE(head.size(), 35); // the 34 columns and the age
        QCOMPARE(head.at(0), text(QStringLiteral("รหัส")));
        QCOMPARE(head.at(1), text(QStringLiteral("##")));
        QCOMPARE(head.at(2), text(QStringLiteral("ข้อมูลปี")));
        // The heading row and six complaints: eight are listed for the year, less the two filtered
        // out. It also shows that nothing was left of the header-only workbook.
        QCOMPARE(rows.size(), 1 + 6);
        QStringList codes;
        for (int r = 1; r < rows.size(); ++r)
            codes << rows.at(r).toArray().at(0).toArray().at(1).toString();
        QCOMPARE(codes, (QStringList{"TVN-2567-0009", "TVN-2567-0008", "TVN-2567-0007", "TVN-2567-0006",
                                     "TVN-2567-0002", "TVN-2567-0001"}));
        const QJsonArray first = rows.at(6).toArray(); // complaint 1
        // The workbook follows the order on screen, so a field is turned into its logical column
        // and that into its visual place: "a_numb_id" gives 2, then 0.
        auto at = [&](const QString &field) { return first.at(h->visualIndex(columnIndex(field))); };
        // Complaint 1 is now the last row and still has number 1, its place in the query and not
        // in the sheet.
        QCOMPARE(first.at(1), text(QStringLiteral("1")));
        // This date is text in the workbook as it is in the list, while the three below are typed
        // cells: chkdate, shown as 01/02/2024 on screen, comes back as the date 2024-02-01.
        QCOMPARE(at(QStringLiteral("date_key")), text(QStringLiteral("2024-01-31")));
        QCOMPARE(at(QStringLiteral("chkdate")), when(QStringLiteral("2024-02-01")));
        QCOMPARE(at(QStringLiteral("chktime")), when(QStringLiteral("10:15:30")));
        QCOMPARE(at(QStringLiteral("d_date")), when(QStringLiteral("2024-02-20")));
        QCOMPARE(at(QStringLiteral("in_action_id")), text(QStringLiteral("3")));
        QCOMPARE(at(QStringLiteral("chk_d")), text(QStringLiteral("20")));
        QCOMPARE(at(QStringLiteral("memo_list_user")), text(QStringLiteral("ถนนหน้าบ้านเป็นหลุมลึก\nรถจักรยานยนต์ล้มบ่อย")));
        for (const char *icon : {"a_status", "a_chk", "b_chk", "c_chk", "d_chk", "end_status"})
            QCOMPARE(at(QString::fromLatin1(icon)), QJsonValue());
        // The waiting complaint: empty date cells.
        const QJsonArray waiting = rows.at(5).toArray();
        QCOMPARE(waiting.at(h->visualIndex(columnIndex(QStringLiteral("chkdate")))), QJsonValue());
        QCOMPARE(QDir::current().entryList(QDir::Files), QStringList{kBook});
    }

    void longListExportKeepsNumbers()
    {
        QList<QUrl> opened;
        auto w = open(&opened);
        MessageRecorder messages;
        process(w.get(), QDate(2023, 6, 1), QDate(2023, 6, 30));
        // While it writes, the bottom bar shows how far it is, under the busy cursor.
        QProgressBar *bar = child<QProgressBar>(w.get(), "exportProgress");
        QList<int> seen;
        // The slot checks the window at each step of the writing. A maximum of 0 would mean a bar
        // without a known end, so it is skipped, which also avoids dividing by zero.
        connect(bar, &QProgressBar::valueChanged, this, [&](int value) {
            QVERIFY(bar->isVisible());
            QVERIFY(QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor);
            if (bar->maximum() > 0)
                seen << value * 100 / bar->maximum();
        });
        WindowTest::click(w.get(), "cxButton3");
        // How far it got at each tick depends on the machine; it only moves forward and ends full.
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.last(), 100);
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
        QVERIFY(!bar->isVisible());
        QVERIFY(!QGuiApplication::overrideCursor());
        const QJsonArray rows = readXls(book()).at(0).toObject().value(QStringLiteral("rows")).toArray();
        QCOMPARE(rows.size(), 1201);
        // Row 0 is the heading, so index 1000 is the thousandth complaint. Its number is text,
        // with the separator as on screen.
        QCOMPARE(rows.at(1000).toArray().at(0), text(QStringLiteral("1,000")));
        QCOMPARE(rows.at(1000).toArray().at(2), text(QStringLiteral("L-1000")));
    }

    // Grouped by type with every group closed: the workbook still holds every row, group by group.
    void groupedExportHasEveryRow()
    {
        auto w = open();
        MessageRecorder messages;
        process(w.get(), QDate(2023, 6, 1), QDate(2023, 6, 30));
        DataGrid *g = grid(w.get());
        const int type = columnIndex(QStringLiteral("type_org_name"));
        g->groupBy(type);
        // With the groups closed no complaint is visible in the grid, so an export that walked
        // only the visible rows would lose them all.
        g->collapseAllGroups();
        WindowTest::click(w.get(), "cxButton3");
        const QJsonArray rows = readXls(book()).at(0).toObject().value(QStringLiteral("rows")).toArray();
        QCOMPARE(rows.size(), 1201);
        QStringList types;
        QSet<QString> numbers;
        for (int r = 1; r < rows.size(); ++r) {
            const QString t = rows.at(r).toArray().at(type).toArray().at(1).toString();
            // A type is added only where it differs from the row above. Rows in the order A, B, A,
            // C would give four entries, so the count of 3 below proves that no group is split.
            if (types.isEmpty() || types.last() != t)
                types << t;
            numbers << rows.at(r).toArray().at(0).toArray().at(1).toString();
        }
        QCOMPARE(types.size(), 3); // each group's rows together
        // The set drops repeats, so 1200 different numbers in 1200 rows mean that none is missing
        // or written twice.
        QCOMPARE(numbers.size(), 1200);
    }

    void unwritableFolderKeepsPreviousFile()
    {
#ifdef Q_OS_WIN
        QSKIP("folder modes and a dropped root are POSIX's");
#else
        QList<QUrl> opened;
        auto w = open(&opened);
        MessageRecorder messages;
        process(w.get(), QDate(2024, 1, 1), QDate(2024, 12, 31));
        messages.clear();
        // An earlier workbook in a folder that cannot be written any more.
        QFile previous(book());
        // Recognisable bytes, not a real workbook, so that any rewriting of the file shows in the
        // comparison at the end.
        QVERIFY(previous.open(QIODevice::WriteOnly));
        previous.write("the previous workbook");
        previous.close();
        const QString folder = QDir::currentPath();
        // QTemporaryDir makes its folder for the owner alone. Others need the right to pass
        // through it, or the dropped user would fail on the path instead of on the missing write
        // permission.
        QVERIFY(QFile::setPermissions(workDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                          | QFile::ReadOther | QFile::ExeOther));
        // Nobody may write here, the owner included, so the export also fails when the tests are
        // not run as root.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        {
            // The rights are dropped for the press alone; the end of the block restores them
            // before the folder's mode is changed back.
            Unprivileged user;
            WindowTest::click(w.get(), "cxButton3");
        }
        // Done before the checks, since a failing one leaves the function at once and the folder
        // would stay locked against being deleted with workDir.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(messages.entries.size(), 1);
        QVERIFY(messages.entries.first().isError);
        QVERIFY2(messages.last().contains(QDir::toNativeSeparators(book())), qPrintable(messages.last()));
        QVERIFY2(messages.last().startsWith(QStringLiteral("บันทึกไฟล์ Excel ไม่สำเร็จ")), qPrintable(messages.last()));
        QVERIFY(opened.isEmpty());
        // The old workbook must survive byte for byte, and the listing below shows that the failed
        // export left no partial file next to it.
        QVERIFY(previous.open(QIODevice::ReadOnly));
        QCOMPARE(previous.readAll(), QByteArray("the previous workbook"));
        QCOMPARE(QDir::current().entryList(QDir::Files), QStringList{kBook});
        QVERIFY(!child<QProgressBar>(w.get(), "exportProgress")->isVisible());
#endif
    }
};

// Supplies main() with the application object that the windows need. The include below it is
// required because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestTracking)
#include "tst_tracking.moc"
