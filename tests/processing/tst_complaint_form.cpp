// The printed complaint form, read back from its PDF with poppler: positions, cutting, the
// one-page rule, the date of printing, colours, template failures, the preview and the tool.

#include "PdfText.h"
#include "processing/ComplaintForm.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportPreviewDialog.h"
#include "platform/report/ReportTemplate.h"
#include "tests/support/HostProcess.h"
#include "tests/support/TestDb.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Where the bands lie on the paper (mm from the top edge) and the left margin.
constexpr double kTitle = 6.35, kHeader = 21.431, kDetail = 114.035, kFooter = 279.008, kMargin = 6.35;
constexpr double kDetailBottom = 277.548;
// Allowed shift in mm, either way. Header lines stand about 6 mm apart (7.408, 13.494, 19.579), so
// a search of half a millimetre around a top does not pick up the neighbouring line.
constexpr double kTolerance = 0.5;

const QString kSlogan = QStringLiteral("\"ศูนย์Tavenorนำไทยใสสะอาด\"");

// Each call returns a fresh map, so a test may change or remove columns without touching the
// others. The keys are the column names the form reads. The received time 09:07:05 has one-digit
// parts on purpose of the checks: it prints as "9:07:05", the hour bare, minutes and seconds with
// two digits.
QVariantMap fixtureRow()
{
    return {
        {QStringLiteral("id"), 123},
        {QStringLiteral("a_year"), QStringLiteral("2024")},
        {QStringLiteral("full_name"), QStringLiteral("นางสมศรี ใจดี")},
        {QStringLiteral("DATE_TIME_UPPART"), QDateTime(QDate(2024, 3, 5), QTime(9, 7, 5))},
        {QStringLiteral("admin2"), QStringLiteral("นายประสิทธิ์ รักงาน")},
        {QStringLiteral("memo_name"), QStringLiteral("ขอให้ซ่อมถนนในหมู่บ้าน")},
        {QStringLiteral("age"), 45},
        {QStringLiteral("occupation_name"), QStringLiteral("เกษตรกร")},
        {QStringLiteral("numb"), QStringLiteral("12/3")},
        {QStringLiteral("moo"), QStringLiteral("4")},
        {QStringLiteral("tmb"), QStringLiteral("ในเมือง")},
        {QStringLiteral("amp"), QStringLiteral("เมืองนอร์เวล")},
        {QStringLiteral("chw"), QStringLiteral("นอร์เวล")},
        {QStringLiteral("cid"), QStringLiteral("3100500012345")},
        {QStringLiteral("telephone"), QStringLiteral("0812345678")},
        {QStringLiteral("memo_list_user"), QStringLiteral("ถนนในหมู่บ้านชำรุดเป็นหลุมเป็นบ่อตั้งแต่ต้นปี เมื่อฝนตกน้ำขังทำให้รถล้ม")},
        {QStringLiteral("end_status_name"), QStringLiteral("ยังไม่ปิด")}, // carried by the query, never printed
    };
}

// Stands in for the clock, so that the printed date does not depend on the day the tests run. The
// day is captured by value, so the returned function stays valid after this call.
ComplaintForm::Clock fixedDay(QDate day)
{
    return [day] { return QDateTime(day, QTime(10, 30)); };
}

QString programFolder() { return TestDb::buildDir(); }

// Renders into the test's own folder and reads it back.
PdfText render(const QTemporaryDir &dir, const QVariantMap &row, QDate day = QDate(2024, 4, 1), QString *pdfPath = nullptr)
{
    // The name is the same for every call, so two renders into one folder share a path; tests that
    // change the row use a folder of their own. The path handed out through pdfPath is good only
    // while that folder object lives.
    const QString path = dir.filePath(QStringLiteral("form.pdf"));
    // The default day, 1 April 2024, is what printsInPlace_data expects as "01 เมษายน 2024";
    // change the two together.
    ComplaintForm::writePdf(path, programFolder(), row, fixedDay(day));
    if (pdfPath)
        *pdfPath = path;
    return PdfText::read(path);
}

QByteArray realTemplate()
{
    QFile f(ComplaintForm::templatePath(programFolder()));
    // qFatal ends the whole run. The QVERIFY family cannot be used in this helper: those macros
    // leave the function with a bare return, which does not compile where a value is returned.
    if (!f.open(QIODevice::ReadOnly))
        qFatal("no template beside the program: %s", qPrintable(f.fileName()));
    return f.readAll();
}

// A program folder of the test's own with the given template text (none if null).
QString folderWithTemplate(const QTemporaryDir &dir, const QByteArray &text)
{
    // Null and empty differ here: a null QByteArray leaves the folder without a template, an empty
    // one that is not null would write a file of zero bytes.
    if (!text.isNull()) {
        QDir(dir.path()).mkpath(QStringLiteral("Report"));
        // Opening with WriteOnly truncates, so a second call on the same folder replaces the
        // template. The file object ends with this block, which closes and flushes it before the
        // caller loads the template.
        QFile f(ComplaintForm::templatePath(dir.path()));
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            qFatal("cannot write the template");
    }
    return dir.path();
}

// Runs `check` on the first preview dialog that opens while the returned watcher lives, then
// closes the dialog.
std::unique_ptr<QTimer> onPreview(std::function<void(ReportPreviewDialog *)> check, bool *seen)
{
    // A modal dialog holds up the test's own code, so the check has to be in place before the
    // preview is opened. The timer then fires from the dialog's event loop, every 20 ms, until it
    // finds the dialog.
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(20);
    // The lambda needs a plain pointer because the unique_ptr moves to the caller; the timer
    // itself stays at the same address.
    QTimer *t = timer.get();
    // The connection belongs to the timer and goes when the watcher is destroyed. `seen`, and
    // whatever `check` captures by reference, must outlive the watcher, so callers declare those
    // variables before it.
    QObject::connect(t, &QTimer::timeout, t, [t, check = std::move(check), seen] {
        if (auto *dialog = qobject_cast<ReportPreviewDialog *>(QApplication::activeModalWidget())) {
            // Stopped before the check runs: if the check lets events through, a further tick
            // cannot enter it a second time.
            t->stop();
            *seen = true;
            check(dialog);
            // Reached even when a QCOMPARE inside `check` fails, since that only returns from the
            // check. Without it the dialog would stay open and the test would never get past the
            // preview call.
            dialog->reject();
        }
    });
    t->start();
    return timer;
}

// The text poppler's pdftotext reads from the page, in the order it was drawn; only what lies
// inside `crop` (mm) when one is given.
QString textOf(const QString &pdfPath, const QRectF &crop = QRectF())
{
    // -raw keeps the order of the content stream instead of rebuilding a layout, so pieces of a
    // word drawn out of order come out in the wrong order and are noticed.
    QStringList args{QStringLiteral("-raw")};
    if (!crop.isNull()) {
        // pdftotext takes its crop in pixels at the resolution given by -r. At 720 dpi a pixel is
        // about 0.035 mm: a width of 184.150 mm is 7.25 inches, so 5220 pixels, and the top at
        // 114.035 mm becomes 3232.
        const auto dots = [](double mm) { return QString::number(qRound(mm / 25.4 * 720)); };
        args << QStringLiteral("-r") << QStringLiteral("720") << QStringLiteral("-x") << dots(crop.left())
             << QStringLiteral("-y") << dots(crop.top()) << QStringLiteral("-W") << dots(crop.width())
             << QStringLiteral("-H") << dots(crop.height());
    }
    // The final "-" sends the text to standard output. pdftotext closes a page with a form feed,
    // which stays in the result, so callers that split or compare must deal with it.
    const HostProcess::Result p =
        HostProcess::run(QStringLiteral("pdftotext"), args << HostProcess::hostPath(pdfPath) << QStringLiteral("-"), {}, 60000);
    if (!p.finished || p.exitCode != 0)
        qFatal("pdftotext failed: %s", p.err.constData());
    return QString::fromUtf8(p.out);
}

// Drops line ends and form feeds as well as spaces, which lets a wrapped text be compared with its
// source. Errors in spacing are therefore not seen by comparisons made this way.
QString withoutBlanks(QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); }

// The Thai fonts draw shifted marks with glyphs that sit at private-use code points.
bool hasPrivateUse(const QString &text) { return text.contains(QRegularExpression(QStringLiteral("[\\x{E000}-\\x{F8FF}]"))); }

// Drives the dialog through the object names of its widgets, so a renamed widget must be renamed
// here too. The label is read straight after the trigger: the search has to be finished when
// trigger() returns.
QString search(ReportPreviewDialog *dialog, const QString &text)
{
    dialog->findChild<QLineEdit *>(QStringLiteral("search"))->setText(text);
    dialog->findChild<QAction *>(QStringLiteral("searchAction"))->trigger();
    return dialog->findChild<QLabel *>(QStringLiteral("searchResult"))->text().trimmed();
}

} // namespace

// QtTest runs the private slots in the order declared, after initTestCase, and calls a slot once
// per row of its namesake ending in _data. The fields are filled in initTestCase and only read
// afterwards; tests that need another row, day or template render anew.
class ComplaintFormTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void onePageOfA4();
    void printsInPlace_data();
    void printsInPlace();
    void valuesCutAtTheirBox_data();
    void valuesCutAtTheirBox();
    void fullTextStaysInItsBox_data();
    void fullTextStaysInItsBox();
    void emptyColumnsLeaveTheirBoxEmpty();
    void dateOfPrinting_data();
    void dateOfPrinting();
    void fullTextInWindowTextColour();
    void textLayerReadsBackAsWritten_data();
    void textLayerReadsBackAsWritten();
    void fixedTextsReadBack();
    void fullTextCopiesOutAsWritten();
    void fullTextWrapsAtAnyLetter();
    void templateFailures_data();
    void templateFailures();
    void pdfThatCannotBeWritten();
    void previewShowsTheForm();
    void previewReadsTheTemplateEachTime();
    void renderFormTool();

private:
    QTemporaryDir m_dir;
    // The unchanged fixture row as printed, read once and shared by onePageOfA4 and the many rows
    // of printsInPlace.
    PdfText m_fixture;
    // The template as loaded, used as the list of captions that must appear on the paper.
    ReportLayout m_layout;
};

void ComplaintFormTest::initTestCase()
{
    // A failure in initTestCase makes QtTest skip the other tests, so they need not check that the
    // shared fields were filled.
    QVERIFY(m_dir.isValid());
    m_fixture = render(m_dir, fixtureRow());
    m_layout = ReportTemplate::load(ComplaintForm::templatePath(programFolder()));
}

void ComplaintFormTest::onePageOfA4()
{
    // Comes first because at(0) below needs a page; a failed QCOMPARE leaves the function.
    QCOMPARE(m_fixture.pages.size(), 1);
    // A4 in whole PDF points is 595 by 842, or 209.90 by 297.04 mm. The limit of 0.1 mm just
    // allows for that rounding.
    QVERIFY(qAbs(m_fixture.pages.at(0).width() - 210) < 0.1 && qAbs(m_fixture.pages.at(0).height() - 297) < 0.1);
}

void ComplaintFormTest::printsInPlace_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("width");
    QTest::addColumn<QString>("align"); // left edge, centred in the box, or anywhere inside it
    QTest::addColumn<bool>("caption");  // a fixed text of the layout, not a value of the row

    // Rows give positions as the template does, from the top of their band and from the left
    // margin. This turns them into positions on the paper: the subject's 36.513 and 16.404 become
    // 21.431 + 36.513 = 57.944 mm and 6.35 + 16.404 = 22.754 mm.
    auto add = [](const char *name, bool caption, double band, const QString &text, double top, double left, double width,
                  const char *align) {
        // The order must follow the addColumn calls above, so `caption` goes last here although it
        // is an early parameter.
        QTest::newRow(name) << text << band + top << kMargin + left << width << QString::fromLatin1(align) << caption;
    };
    // A row added with text() is also looked up in the template by printsInPlace; one added with
    // value() is checked for its place only.
    auto text = [&](const char *name, auto... rest) { add(name, true, rest...); };
    auto value = [&](const char *name, auto... rest) { add(name, false, rest...); };
    text("title", kTitle, QStringLiteral("ศูนย์TavenorจังหวัดNorvale"), 0.794, 66.743, 74.210, "center");
    text("number caption", kHeader, QStringLiteral("ที่ TVN.NRV. F "), 1.323, 5.821, 20.108, "left");
    value("number 123", kHeader, QStringLiteral("123"), 1.323, 26.723, 16.669, "center");
    // The text starts with a blank, so the visible slash begins to the right of the box's left
    // edge. Only lying inside the box can be asked of it.
    text("number slash", kHeader, QStringLiteral(" / "), 1.323, 44.186, 3.969, "inside");
    value("number year", kHeader, QStringLiteral("2024"), 1.323, 49.213, 16.669, "left");
    text("from caption", kHeader, QStringLiteral("จาก "), 7.408, 5.821, 7.239, "left");
    value("from name", kHeader, QStringLiteral("นางสมศรี ใจดี"), 7.408, 16.404, 51.065, "left");
    text("received caption", kHeader, QStringLiteral("วันที่รับเรื่อง"), 13.494, 5.821, 18.521, "left");
    value("received date", kHeader, QStringLiteral("5 มีนาคม 2024"), 13.494, 26.723, 35.454, "left");
    text("time caption", kHeader, QStringLiteral("เวลา "), 13.494, 64.558, 8.202, "left");
    value("received time", kHeader, QStringLiteral("9:07:05"), 13.494, 73.819, 19.050, "left");
    text("o'clock", kHeader, QStringLiteral("น. "), 13.494, 92.604, 4.498, "left");
    text("officer caption", kHeader, QStringLiteral("ผู้รับเรื่อง "), 19.579, 5.821, 14.393, "left");
    value("officer", kHeader, QStringLiteral("นายประสิทธิ์ รักงาน"), 19.579, 21.960, 45.508, "left");
    text("telephone caption", kHeader, QStringLiteral("โทร."), 25.665, 5.821, 6.519, "left");
    text("centre telephone", kHeader, QStringLiteral("055 000 123"), 25.665, 13.494, 25.315, "left");
    text("hotline caption", kHeader, QStringLiteral(", สายด่วน"), 25.665, 40.481, 14.690, "left");
    text("hotline", kHeader, QStringLiteral("1234"), 25.665, 57.415, 10.160, "left");
    // The day comes from the clock passed to the render, not from the row, and has two digits,
    // unlike the received date above ("5 มีนาคม 2024").
    value("date of printing", kHeader, QStringLiteral("01 เมษายน 2024"), 25.665, 105.834, 34.925, "left");
    text("subject caption", kHeader, QStringLiteral("เรื่อง "), 36.513, 5.821, 7.938, "left");
    value("subject", kHeader, QStringLiteral("ขอให้ซ่อมถนนในหมู่บ้าน"), 36.513, 16.404, 173.832, "left");
    text("to caption", kHeader, QStringLiteral("เรียน "), 46.567, 5.821, 8.731, "left");
    text("governor", kHeader, QStringLiteral("ผู้ว่าราชการจังหวัดNorvale"), 46.567, 16.404, 51.065, "left");
    text("item 1", kHeader, QStringLiteral("1. ข้าพเจ้า"), 57.150, 23.548, 16.087, "left");
    value("name", kHeader, QStringLiteral("นางสมศรี ใจดี"), 57.150, 40.481, 56.621, "center");
    text("age caption", kHeader, QStringLiteral("อายุ "), 57.150, 98.954, 7.281, "left");
    value("age", kHeader, QStringLiteral("45"), 57.150, 107.156, 9.790, "center");
    text("occupation caption", kHeader, QStringLiteral("ปี อาชีพ "), 57.150, 118.004, 13.462, "left");
    value("occupation", kHeader, QStringLiteral("เกษตรกร"), 57.150, 132.027, 58.208, "center");
    text("address caption", kHeader, QStringLiteral("ที่อยู่ปัจจุบันที่ติดต่อได้  อยู่ที่บ้านเลขที่ "), 63.236, 5.821, 57.531, "left");
    value("house number", kHeader, QStringLiteral("12/3"), 63.236, 64.558, 19.050, "center");
    text("village caption", kHeader, QStringLiteral("หมู่ที่ "), 63.236, 84.931, 8.297, "left");
    value("village", kHeader, QStringLiteral("4"), 63.236, 93.663, 12.700, "center");
    text("sub-district caption", kHeader, QStringLiteral("ตำบล/แขวง"), 69.321, 6.085, 19.844, "left");
    value("sub-district", kHeader, QStringLiteral("ในเมือง"), 69.321, 26.723, 36.513, "center");
    text("district caption", kHeader, QStringLiteral("อำเภอ/เขต "), 69.321, 64.558, 16.933, "left");
    value("district", kHeader, QStringLiteral("เมืองนอร์เวล"), 69.321, 82.021, 46.567, "center");
    text("province caption", kHeader, QStringLiteral("จังหวัด "), 69.321, 129.382, 11.377, "left");
    value("province", kHeader, QStringLiteral("นอร์เวล"), 69.321, 141.023, 49.213, "center");
    text("citizen id caption", kHeader, QStringLiteral("หมายเลขบัตรประจำตัวประชาชน"), 75.406, 5.821, 49.213, "left");
    value("citizen id", kHeader, QStringLiteral("3100500012345"), 75.406, 56.356, 50.006, "center");
    text("phone caption", kHeader, QStringLiteral("โทรศัพท์ "), 75.406, 107.156, 13.928, "left");
    value("phone", kHeader, QStringLiteral("0812345678"), 75.406, 121.709, 68.527, "center");
    text("item 2", kHeader,
        QStringLiteral("2. ข้าพเจ้ามีเรื่องร้องเรียน/ร้องทุกข์ต่อผู้ว่าราชการจังหวัดNorvale โดยมีรายละเอียดพอสังเขป ดังนี้"),
        86.254, 23.548, 143.807, "left");
    // Only the opening words: the whole text is wider than a line, and its wrapping is checked by
    // the fullText tests.
    value("full text", kDetail, QStringLiteral("ถนนในหมู่บ้านชำรุด"), 0, 6.085, 184.150, "left");
    text("slogan", kFooter, kSlogan, 2.117, 69.056, 57.150, "center");
}

void ComplaintFormTest::printsInPlace()
{
    QFETCH(QString, text);
    QFETCH(double, top);
    QFETCH(double, left);
    QFETCH(double, width);
    QFETCH(QString, align);
    QFETCH(bool, caption);

    const QList<QRectF> found = m_fixture.find(text, top);
    QVERIFY2(!found.isEmpty(), "not printed on its line");
    // The same text may stand twice on a line (district and province): take the nearest.
    QRectF at = found.first();
    // "นอร์เวล" is the province and also the end of the district "เมืองนอร์เวล". The province's
    // box is centred at 6.35 + 141.023 + 24.607 = 171.98 mm, the district's at 111.65 mm, so the
    // nearest match is the province itself.
    for (const QRectF &r : found)
        if (qAbs(r.center().x() - (left + width / 2)) < qAbs(at.center().x() - (left + width / 2)))
            at = r;
    const QString where = QStringLiteral("printed from %1 to %2 mm, top %3 mm").arg(at.left()).arg(at.right()).arg(at.top());
    QVERIFY2(qAbs(at.top() - top) <= kTolerance, qPrintable(where));
    // For a left-aligned text the width is not looked at; whether a long value stops at its box is
    // the business of valuesCutAtTheirBox.
    if (align == QLatin1String("left"))
        QVERIFY2(qAbs(at.left() - left) <= kTolerance, qPrintable(where));
    else if (align == QLatin1String("center"))
        QVERIFY2(qAbs(at.center().x() - (left + width / 2)) <= kTolerance, qPrintable(where));
    else
        QVERIFY2(at.left() >= left - kTolerance && at.right() <= left + width + kTolerance, qPrintable(where));

    // The reader cannot see blanks: a caption must also stand in the template letter for letter.
    if (!caption)
        return;
    bool inTemplate = false;
    for (const ReportBand &band : m_layout.bands) {
        // Template boxes are measured from their band and the margin, so the same constants are
        // added back before comparing. A kind other than the three named counts as the footer; a
        // new kind of band needs its own case here.
        const double bandTop = band.kind == ReportBand::Kind::Title ? kTitle : band.kind == ReportBand::Kind::Header ? kHeader
                             : band.kind == ReportBand::Kind::Detail ? kDetail : kFooter;
        // Both sides come from the same decimal figures, so 1e-6 only absorbs floating-point
        // rounding. The text must match exactly, blanks included.
        for (const ReportItem &item : band.items)
            inTemplate = inTemplate || (item.kind == ReportItem::Kind::Text && item.text == text
                                        && qAbs(bandTop + item.box.top() - top) < 1e-6 && qAbs(kMargin + item.box.left() - left) < 1e-6);
    }
    QVERIFY2(inTemplate, "the caption is not in the template as written");
}

void ComplaintFormTest::valuesCutAtTheirBox_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("width");

    const QString subject = QStringLiteral("ขอให้ตรวจสอบการก่อสร้างถนนคอนกรีตเสริมเหล็กสายบ้านหนองบัวถึงบ้านโนนสูง ").repeated(4);
    // Has no blank, so the cut has to fall inside a word.
    const QString name = QStringLiteral("นางสาวประภัสสรวรรณพิไลลักษณ์ศรีสุวรรณเจริญรุ่งเรืองกิจ");
    QTest::newRow("subject") << "memo_name" << subject << kHeader + 36.513 << kMargin + 16.404 << 173.832;
    QTest::newRow("name after from") << "full_name" << name << kHeader + 7.408 << kMargin + 16.404 << 51.065;
    // A centred value too long for its box must still begin at the left edge; centring the
    // overlong text would lose its beginning.
    QTest::newRow("name, centred") << "full_name" << name << kHeader + 57.150 << kMargin + 40.481 << 56.621;
}

void ComplaintFormTest::valuesCutAtTheirBox()
{
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(double, top);
    QFETCH(double, left);
    QFETCH(double, width);

    QVariantMap row = fixtureRow();
    row.insert(column, value);
    QTemporaryDir dir;
    const PdfText pdf = render(dir, row);

    QString printed;
    // Start values that fail by themselves: if nothing is printed in the box, `from` stays at 1e9
    // and the check of the left edge reports it.
    double from = 1e9, to = 0;
    for (const PdfWord &w : pdf.wordsBetween(top - kTolerance, top + kTolerance)) {
        // Chosen by where a word starts. One that starts inside the box and runs past its right
        // edge is kept, so that the check on `to` below can catch it.
        if (w.box.left() < left - kTolerance || w.box.left() >= left + width)
            continue; // a caption beside the box
        printed += baseLetters(w.text);
        from = qMin(from, w.box.left());
        to = qMax(to, w.box.right());
    }
    const QString where = QStringLiteral("printed \"%1\" from %2 to %3 mm").arg(printed).arg(from).arg(to);
    QVERIFY2(qAbs(from - left) <= kTolerance, qPrintable(where));
    QVERIFY2(to <= left + width + 0.05, qPrintable(where)); // nothing past the box's right edge
    // For the subject the right edge is 22.754 + 173.832 = 196.586 mm, so the last letter must end
    // between 192.586 and 196.636 mm. This catches a cut that drops a whole word where a few more
    // letters would fit.
    QVERIFY2(to >= left + width - 4, qPrintable(where));    // and the box is filled up to it
    // What is printed must be the beginning of the value and strictly shorter than it; equal
    // length would mean the test value was too short to be cut. Both sides go through baseLetters,
    // so they are compared in the same form.
    QVERIFY2(baseLetters(value).startsWith(printed) && printed.size() < baseLetters(value).size(), qPrintable(where));
}

void ComplaintFormTest::fullTextStaysInItsBox_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("overflows");

    QTest::newRow("long text with blanks")
        << QStringLiteral("เมื่อวันที่ผ่านมาฝนตกหนักทำให้น้ำท่วมถนนสายหลักของหมู่บ้าน ชาวบ้านไม่สามารถสัญจรไปมาได้ ").repeated(40) << true;
    QTest::newRow("long Thai word without blanks")
        << QStringLiteral("กขฃคฅฆงจฉชซฌญฎฏฐฑฒณดตถทธนบปผฝพฟภมยรลวศษสหฬอฮ").repeated(70) << true;
    // Must stay longer than one line and short enough for the box: the test asks for at least two
    // lines and, with `overflows` false, for every letter.
    QTest::newRow("Thai without blanks, fits") << QStringLiteral("ร้องเรียนเรื่องน้ำประปาไม่ไหลมาสามวันแล้ว").repeated(6) << false;
    // Holds both kinds of line end, "\n" and "\r\n"; no letter next to them may be lost.
    QTest::newRow("lines of its own") << QStringLiteral("บรรทัดแรก\nบรรทัดที่สอง\r\nบรรทัดที่สาม") << false;
}

void ComplaintFormTest::fullTextStaysInItsBox()
{
    QFETCH(QString, text);
    QFETCH(bool, overflows);

    QVariantMap row = fixtureRow();
    row.insert(QStringLiteral("memo_list_user"), text);
    QTemporaryDir dir;
    const PdfText pdf = render(dir, row);
    QCOMPARE(pdf.pages.size(), 1);

    const double left = kMargin + 6.085, right = left + 184.150;
    QString printed;
    QSet<int> lines;
    double bottom = 0;
    // The range runs past the box's bottom at 277.548 down to the footer at 279.008, so an
    // overrunning line is seen and fails below. The slogan, at 281.125 mm, stays out.
    for (const PdfWord &w : pdf.wordsBetween(kDetail - 0.1, kFooter)) {
        const QString where = QStringLiteral("\"%1\" at %2..%3 mm, %4..%5 mm").arg(w.text).arg(w.box.left()).arg(w.box.right())
                                  .arg(w.box.top()).arg(w.box.bottom());
        QVERIFY2(w.box.left() >= left - 0.05 && w.box.right() <= right + 0.05, qPrintable(where));
        QVERIFY2(w.box.bottom() <= kDetailBottom + 0.05, qPrintable(where));
        printed += baseLetters(w.text);
        // Words of one line share a top; rounded to tenths of a millimetre it serves as the line's
        // key, so the size of the set is the number of lines.
        lines.insert(qRound(w.box.top() * 10));
        bottom = qMax(bottom, w.box.bottom());
    }
    QVERIFY2(lines.size() >= 2, "the text was not broken into lines");
    // Broken only between letters: every letter there, in order, up to where the box ends.
    const QString all = baseLetters(text);
    QVERIFY2(all.startsWith(printed), qPrintable(printed));
    // Works both ways: a text marked as overflowing must lose its end, one that fits must be
    // printed whole.
    QCOMPARE(printed.size() < all.size(), overflows);
    // The last line must end below 270.548 mm, so a text cut off long before the box is full does
    // not pass.
    if (overflows)
        QVERIFY2(bottom > kDetailBottom - 7, "the box is not filled to its bottom");
    // However long the text, the footer is still printed, once and in its usual place.
    QCOMPARE(pdf.find(kSlogan, kFooter + 2.117).size(), 1);
}

void ComplaintFormTest::emptyColumnsLeaveTheirBoxEmpty()
{
    // Three ways for a column to be empty: a null of type int, a null string, and a key that is
    // absent from the row. For the age a printed "0" would count as a word in the box and fail.
    QVariantMap row = fixtureRow();
    row.insert(QStringLiteral("age"), QVariant(QMetaType(QMetaType::Int)));
    row.insert(QStringLiteral("occupation_name"), QString());
    row.remove(QStringLiteral("moo"));
    QTemporaryDir dir;
    const PdfText pdf = render(dir, row);

    struct Box {
        double top, left, width;
    };
    // Tops and lefts are relative to the header band and the margin. The age box, for example,
    // runs from 113.506 to 123.296 mm; a word passes only if it ends before or starts after that
    // stretch.
    for (const Box &box : {Box{57.150, 107.156, 9.790}, Box{57.150, 132.027, 58.208}, Box{63.236, 93.663, 12.700}}) {
        for (const PdfWord &w : pdf.wordsBetween(kHeader + box.top - kTolerance, kHeader + box.top + kTolerance))
            QVERIFY2(w.box.right() <= kMargin + box.left || w.box.left() >= kMargin + box.left + box.width, qPrintable(w.text));
    }
    // The captions beside the empty boxes must still be there; otherwise a line that was not
    // printed at all would pass as empty boxes.
    QCOMPARE(pdf.find(QStringLiteral("อายุ "), kHeader + 57.150).size(), 1);
    QCOMPARE(pdf.find(QStringLiteral("ปี อาชีพ "), kHeader + 57.150).size(), 1);
    QCOMPARE(pdf.find(QStringLiteral("หมู่ที่ "), kHeader + 63.236).size(), 1);
}

void ComplaintFormTest::dateOfPrinting_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("printed");
    // The month name is Thai but the year stays Gregorian: 2024, not the Buddhist 2567. Both days
    // have one digit, to show the leading zero.
    QTest::newRow("first of April") << QDate(2024, 4, 1) << "01 เมษายน 2024";
    QTest::newRow("ninth of December") << QDate(2025, 12, 9) << "09 ธันวาคม 2025";
}

void ComplaintFormTest::dateOfPrinting()
{
    QFETCH(QDate, day);
    QFETCH(QString, printed);
    QTemporaryDir dir;
    const PdfText pdf = render(dir, fixtureRow(), day);
    const QList<QRectF> at = pdf.find(printed, kHeader + 25.665);
    QCOMPARE(at.size(), 1);
    QVERIFY(qAbs(at.first().left() - (kMargin + 105.834)) <= kTolerance);
}

void ComplaintFormTest::fullTextInWindowTextColour()
{
    // The palette belongs to the whole application. It is put back right after the render and
    // before the first check, because a failing check leaves the function and later tests would
    // print in blue.
    const QPalette original = QGuiApplication::palette();
    QPalette palette = original;
    palette.setColor(QPalette::WindowText, QColor(0, 0, 200));
    QGuiApplication::setPalette(palette);
    QTemporaryDir dir;
    QString pdfPath;
    render(dir, fixtureRow(), QDate(2024, 4, 1), &pdfPath);
    QGuiApplication::setPalette(original);

    // With -singlefile pdftoppm adds no page number, so the output is exactly "page.png"; it
    // appends the extension itself.
    const HostProcess::Result p = HostProcess::run(
        QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                     HostProcess::hostPath(pdfPath), HostProcess::hostPath(dir.filePath(QStringLiteral("page")))},
        {}, 60000);
    QVERIFY(p.finished && p.exitCode == 0);
    const QImage page(dir.filePath(QStringLiteral("page.png")));
    QVERIFY(!page.isNull());
    // Taken from the picture's real width, about 1.97 pixels per mm at 50 dpi, so rounding of the
    // page to whole pixels does not matter.
    const double pxPerMm = page.width() / 210.0;
    // Counts dark pixels and the clearly blue ones among them. Smoothed letter edges mix ink with
    // white: half of (0, 0, 200) gives about (128, 128, 228), lightness 178, which is ink, and
    // blue leads by 100, which is blue. A grey pixel from black text has equal parts and is never
    // blue.
    auto countBlue = [&](double top, double bottom) {
        int blue = 0, ink = 0;
        for (int y = int(top * pxPerMm); y < int(bottom * pxPerMm); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                if (c.lightness() < 200) {
                    ++ink;
                    blue += c.blue() - c.red() > 60 && c.blue() - c.green() > 60;
                }
            }
        }
        return std::pair(blue, ink);
    };
    const auto [memoBlue, memoInk] = countBlue(kDetail, kDetail + 10);
    // Seven millimetres take in the number line only; the next header line starts at 7.408.
    const auto [captionBlue, captionInk] = countBlue(kHeader, kHeader + 7);
    // Without ink in both strips the two checks below would say nothing: no blue among the
    // captions would also be true of blank paper.
    QVERIFY(memoInk > 0 && captionInk > 0);
    QVERIFY2(memoBlue > memoInk / 2, "the full text is not in the window-text colour");
    QCOMPARE(captionBlue, 0);
}

void ComplaintFormTest::textLayerReadsBackAsWritten_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");

    QTest::newRow("name: lower mark, stacked tone") << QStringLiteral("full_name") << QStringLiteral("นายฐากูร ปิ่นเกล้า");
    QTest::newRow("subject: Thai and Latin")
        << QStringLiteral("memo_name") << QStringLiteral("เรื่องผู้ใหญ่บ้านทั้งนี้ที่นี่ Norvale Road 12/3");
    QTest::newRow("occupation: stacked marks") << QStringLiteral("occupation_name") << QStringLiteral("ผู้รับเหมาญี่ปุ่น");
    QTest::newRow("sub-district: ฎ with upper vowel") << QStringLiteral("tmb") << QStringLiteral("ฎีกา");
    QTest::newRow("district: ฎ") << QStringLiteral("amp") << QStringLiteral("กฎหมาย");
    QTest::newRow("province: ฐ") << QStringLiteral("chw") << QStringLiteral("ฐานะ");
    QTest::newRow("sara am") << QStringLiteral("amp") << QStringLiteral("น้ำคำ");
}

// Copied or searched, every word comes back as it was written: no private-use code points for
// the marks, none dropped, none out of order.
void ComplaintFormTest::textLayerReadsBackAsWritten()
{
    QFETCH(QString, column);
    QFETCH(QString, value);

    QVariantMap row = fixtureRow();
    row.insert(column, value);
    QTemporaryDir dir;
    QString pdfPath;
    render(dir, row, QDate(2024, 4, 1), &pdfPath);
    const QString text = textOf(pdfPath);
    QVERIFY2(!hasPrivateUse(text), qPrintable(text));
    // Checked word by word, so how the blanks come back does not matter, but within a word the
    // letters and marks must follow each other unbroken. The values must fit their boxes, since a
    // cut word would not be found.
    for (const QString &word : value.split(QLatin1Char(' ')))
        QVERIFY2(text.contains(word), qPrintable(word + QStringLiteral(" not in:\n") + text));
}

void ComplaintFormTest::fixedTextsReadBack()
{
    QTemporaryDir dir;
    QString pdfPath;
    render(dir, fixtureRow(), QDate(2024, 4, 1), &pdfPath);
    // Runs of blanks and line ends become one space on both sides, and outer blanks go, so "จาก "
    // is looked for as "จาก". The exact blanks of the captions are compared in printsInPlace.
    const QString text = textOf(pdfPath).simplified();
    int captions = 0;
    for (const ReportBand &band : m_layout.bands) {
        for (const ReportItem &item : band.items) {
            if (item.kind != ReportItem::Kind::Text)
                continue;
            ++captions;
            QVERIFY2(text.contains(item.text.simplified()), qPrintable(item.text + QStringLiteral(" not in:\n") + text));
        }
    }
    // Guards against a loop that passes because it found few or no captions to check.
    QVERIFY(captions > 10);
}

// A paragraph copied out of the full text's box reads as the complaint was written.
void ComplaintFormTest::fullTextCopiesOutAsWritten()
{
    const QString paragraph = QStringLiteral(
        "ผู้ร้องแจ้งเรื่องร้องเรียนว่า ร้านปิ่นโตของญี่ปุ่นที่ตั้งอยู่ริมถนน Norvale Road ส่งเสียงดังทั้งวันทั้งคืน "
        "ผู้ใหญ่บ้านรับทราบแล้วแต่ยังไม่แก้ไข ฐานะของผู้ร้องยากจน จึงขอความเป็นธรรมตามกฎหมายและคำพิพากษาศาลฎีกา "
        "ทั้งนี้ที่นี่มีเด็กเล็กและผู้สูงอายุ (email: somsri@example.com, โทร 081-234-5678)");
    QVariantMap row = fixtureRow();
    row.insert(QStringLiteral("memo_list_user"), paragraph);
    QTemporaryDir dir;
    QString pdfPath;
    render(dir, row, QDate(2024, 4, 1), &pdfPath);
    // Crops to the stretch between header and footer, so that neither the captions above nor the
    // slogan below gets into the copied text.
    const QRectF box(kMargin + 6.085, kDetail, 184.150, kFooter - kDetail);
    const QString copied = textOf(pdfPath, box);
    QVERIFY2(copied.count(QLatin1Char('\n')) >= 2, qPrintable(copied)); // more than one line
    // A line may end inside a word or at a blank, and the reader gives a line end in both cases.
    // Only with blanks removed can the two be compared letter for letter.
    QCOMPARE(withoutBlanks(copied), withoutBlanks(paragraph));
}

// Lines are broken at any letter, not only between words: every line but the last fills the
// box to within a letter and a blank; a base letter always keeps its marks on its own line.
void ComplaintFormTest::fullTextWrapsAtAnyLetter()
{
    const QString text = QStringLiteral("ญี่ปุ่น ปิ่นโต ผู้รับเรื่อง ทั้งนี้ ที่นี่ ฐานะ ฎีกา Norvale ").repeated(22);
    QVariantMap row = fixtureRow();
    row.insert(QStringLiteral("memo_list_user"), text);
    QTemporaryDir dir;
    QString pdfPath;
    const PdfText pdf = render(dir, row, QDate(2024, 4, 1), &pdfPath);

    const double left = kMargin + 6.085, right = left + 184.150;
    // The form feed at the end of the page would otherwise stick to the last piece or make a line
    // of its own.
    const QStringList lines = textOf(pdfPath, QRectF(left, kDetail, 184.150, kFooter - kDetail))
                                  .split(QRegularExpression(QStringLiteral("[\\n\\f]")), Qt::SkipEmptyParts);
    QVERIFY2(lines.size() >= 5, qPrintable(lines.join(QLatin1Char('\n'))));
    // A line that starts with a combining mark means its base letter was left behind on the line
    // above.
    for (const QString &line : lines)
        QVERIFY2(!line.isEmpty() && !line.front().isMark(), qPrintable(line));
    QCOMPARE(withoutBlanks(lines.join(QString())), withoutBlanks(text)); // all of it, in order

    // QMap keeps its keys sorted, so values() gives the lines from top to bottom and the last one,
    // which may be short, can be left out.
    QMap<int, double> rightEdge; // per line, by its top in tenths of a mm
    for (const PdfWord &w : pdf.wordsBetween(kDetail - 0.1, kFooter)) {
        double &edge = rightEdge[qRound(w.box.top() * 10)];
        edge = qMax(edge, w.box.right());
    }
    // The line count comes from two readings, the text tool's and the word boxes'; they must agree
    // before the edges can be taken as one per line.
    QCOMPARE(rightEdge.size(), lines.size());
    const QList<double> edges = rightEdge.values();
    for (qsizetype i = 0; i + 1 < edges.size(); ++i)
        QVERIFY2(edges[i] > right - 4, qPrintable(QStringLiteral("line %1 ends at %2 mm, the box at %3 mm").arg(i + 1).arg(edges[i]).arg(right)));
}

void ComplaintFormTest::templateFailures_data()
{
    QTest::addColumn<QByteArray>("templateText"); // null: no file at all
    QTest::addColumn<bool>("preview");
    QTest::addColumn<QString>("message");

    const QByteArray real = realTemplate();
    // Each call starts from the intact template and changes the first match only, so a row carries
    // a single fault. The stop on a missing pattern matters: without it a reformatted template
    // would be passed on unspoilt.
    auto spoilt = [&](const char *from, const char *to) {
        QByteArray text = real;
        const qsizetype at = text.indexOf(from);
        if (at < 0)
            qFatal("not in the template: %s", from);
        return text.replace(at, qsizetype(strlen(from)), to);
    };
    QTest::newRow("missing, PDF") << QByteArray() << false << "File not found: %1";
    QTest::newRow("missing, preview") << QByteArray() << true << "File not found: %1";
    QTest::newRow("cut in half") << real.left(real.size() / 2) << false << "Report template %1: not valid JSON";
    QTest::newRow("unknown item kind") << spoilt("\"kind\": \"memo\"", "\"kind\": \"note\"") << false
                                       << "Report template %1: band \"detail\", item 1: unknown item kind \"note\"";
    QTest::newRow("negative size") << spoilt("\"width\": 184.15", "\"width\": -184.15") << false
                                   << "Report template %1: band \"detail\", item 1: \"width\" is -184.15";
    // Sent through the preview, to show that a fault found while loading surfaces as an error
    // before a dialog opens.
    QTest::newRow("font name missing") << spoilt("\"font\": \"TH SarabunPSK\", ", "") << true
                                       << "Report template %1: band \"title\", item 2: \"font\" must be a text";
}

void ComplaintFormTest::templateFailures()
{
    QFETCH(QByteArray, templateText);
    QFETCH(bool, preview);
    QFETCH(QString, message);

    QTemporaryDir dir;
    const QString folder = folderWithTemplate(dir, templateText);
    const QString pdfPath = dir.filePath(QStringLiteral("form.pdf"));
    bool previewShown = false;
    // Also keeps the run from hanging: should a dialog open after all, the watcher closes it, and
    // previewShown makes the test fail.
    const auto watcher = onPreview([](ReportPreviewDialog *) {}, &previewShown);
    try {
        if (preview)
            ComplaintForm::preview(nullptr, folder, fixtureRow());
        else
            ComplaintForm::writePdf(pdfPath, folder, fixtureRow());
        QFAIL("the form was produced");
    } catch (const ReportError &e) {
        // The expected text holds the template's path in the platform's own notation. Only the
        // beginning is compared, which leaves room for details such as the parser's reason.
        const QString expected = message.arg(QDir::toNativeSeparators(ComplaintForm::templatePath(folder)));
        QVERIFY2(e.text().startsWith(expected), qPrintable(e.text()));
    }
    QVERIFY(!previewShown);
    // No file may be left behind, so the template has to be loaded before the output is opened.
    QVERIFY(!QFile::exists(pdfPath));
}

void ComplaintFormTest::pdfThatCannotBeWritten()
{
    QTemporaryDir dir;
    // The folder is not created beforehand, and the writer must report that rather than make it.
    const QString pdfPath = dir.filePath(QStringLiteral("no such folder/form.pdf"));
    try {
        ComplaintForm::writePdf(pdfPath, programFolder(), fixtureRow());
        QFAIL("a PDF was written into a missing folder");
    } catch (const ReportError &e) {
        QVERIFY2(e.text().startsWith(QStringLiteral("Cannot write ") + QDir::toNativeSeparators(pdfPath)), qPrintable(e.text()));
    }
}

void ComplaintFormTest::previewShowsTheForm()
{
    bool seen = false;
    const auto watcher = onPreview(
        [](ReportPreviewDialog *dialog) {
            QCOMPARE(dialog->pageCount(), 1);
            QCOMPARE(dialog->findChild<QListWidget *>(QStringLiteral("outline"))->count(), 1);
            QCOMPARE(dialog->printer()->docName(), QStringLiteral("Report"));
            QCOMPARE(dialog->printer()->pageLayout().pageSize().id(), QPageSize::A4);
            QCOMPARE(dialog->printer()->pageLayout().orientation(), QPageLayout::Portrait);
            // The dialog must not offer an action that mentions PDF, in upper or lower case.
            for (const QAction *action : dialog->findChildren<QAction *>())
                QVERIFY2(!action->text().contains(QLatin1String("PDF"), Qt::CaseInsensitive), qPrintable(action->text()));
            // One hit and then one miss, in this order, also show that the result label is renewed
            // by the second search.
            QCOMPARE(search(dialog, QStringLiteral("นางสมศรี")), QStringLiteral("พบในหน้า 1"));
            QCOMPARE(search(dialog, QStringLiteral("ไม่มีข้อความนี้")), QStringLiteral("ไม่พบ"));
        },
        &seen);
    // Returns only after the watcher has closed the dialog, so `seen` is settled on the next line.
    // It tells a preview that was checked from one that never opened.
    ComplaintForm::preview(nullptr, programFolder(), fixtureRow(), fixedDay(QDate(2024, 4, 1)));
    QVERIFY(seen);
}

// Loaded at every printing: an edit of the file shows at the next preview.
void ComplaintFormTest::previewReadsTheTemplateEachTime()
{
    QTemporaryDir dir;
    QByteArray text = realTemplate();
    const QString folder = folderWithTemplate(dir, text);
    for (const QString &title : {QStringLiteral("ศูนย์TavenorจังหวัดNorvale"), QStringLiteral("ศูนย์ทดสอบแบบฟอร์ม")}) {
        // Changes `text` itself. The first round puts the title back unchanged, so the second
        // still finds it to replace; a third title would find nothing, as the original is gone by
        // then.
        folderWithTemplate(dir, text.replace("ศูนย์TavenorจังหวัดNorvale", title.toUtf8()));
        QString found;
        bool seen = false;
        const auto watcher = onPreview([&](ReportPreviewDialog *dialog) { found = search(dialog, title); }, &seen);
        ComplaintForm::preview(nullptr, folder, fixtureRow());
        QVERIFY(seen);
        QCOMPARE(found, QStringLiteral("พบในหน้า 1"));
    }
}

void ComplaintFormTest::renderFormTool()
{
    QTemporaryDir dir;
    const QString pdfPath = dir.filePath(QStringLiteral("tool.pdf"));
    QProcess tool;
    // The tool runs as its own process and inherits LC_ALL from main(), without which the month
    // names below need not be Thai.
    tool.start(TestDb::buildDir() + QStringLiteral("/render-form"),
               {TestDb::sourceDir() + QStringLiteral("/tests/processing/form_row.json"), pdfPath,
                QStringLiteral("--date"), QStringLiteral("2025-12-09")});
    // Also false when the tool could not be started at all, so a missing program fails here and
    // not at the exit code.
    QVERIFY(tool.waitForFinished(60000));
    QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
    const PdfText pdf = PdfText::read(pdfPath);
    QCOMPARE(pdf.pages.size(), 1);
    // The day passed with --date must be the printed one, while the received date and the number
    // come from the JSON row.
    QCOMPARE(pdf.find(QStringLiteral("09 ธันวาคม 2025"), kHeader + 25.665).size(), 1);
    QCOMPARE(pdf.find(QStringLiteral("5 มีนาคม 2024"), kHeader + 13.494).size(), 1);
    QCOMPARE(pdf.find(QStringLiteral("123"), kHeader + 1.323).size(), 1);
}

int main(int argc, char *argv[])
{
    // Month names come from the system's regional settings: make this a Thai system.
    qputenv("LC_ALL", "th_TH.UTF-8");
    // Must come after the line above, since the application takes up the locale when it is
    // constructed. The test object is made after it and so destroyed before it.
    QApplication app(argc, argv);
    ComplaintFormTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_complaint_form.moc"
