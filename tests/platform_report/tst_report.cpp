// The layout library on its own: display formats, the template loader's refusals, and a
// deterministic mutation run over the real complaint form template.

#include "platform/report/DisplayFormat.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportRenderer.h"
#include "platform/report/ReportTemplate.h"
#include "tests/support/TestDb.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A small valid template; the rejection cases below each spoil one thing of it.
const char *kValid = R"({
  "format": "velmora-report", "version": 1, "name": "t",
  "page": {"size": "A4", "orientation": "portrait", "margins": {"top": 10, "left": 10, "bottom": 10, "right": 10}},
  "bands": [
    {"band": "header", "height": 20, "items": [
      {"kind": "text", "text": "Hello", "top": 0, "left": 0, "width": 20, "height": 6, "font": "TH SarabunPSK", "size": 16, "style": "bold", "align": "center"},
      {"kind": "picture", "top": 0, "left": 30, "width": 10, "height": 10, "picture": "dot"}
    ]},
    {"band": "detail", "height": 50, "items": [
      {"kind": "field", "field": "name", "format": "d mmmm yyyy", "top": 0, "left": 0, "width": 50, "height": 6, "font": "TH SarabunIT๙", "size": 16}
    ]},
    {"band": "footer", "height": 10, "items": []}
  ],
  "pictures": {"dot": "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg=="}
})";

// Puts the bytes under a fixed file name in the caller's temporary directory and returns the path.
// The file goes when that directory object does, so the caller must keep it alive until the load
// is done.
QString writeFile(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("Report_001.rtm"));
    QFile f(path);
    // A short write counts as a failure too, since half a template would make a later refusal look
    // right for the wrong reason. The file is closed on return, which flushes it before the loader
    // opens it.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Parses, and paints what parses: only ReportError may come out.
void loadAndPaint(const QByteArray &bytes)
{
    // Declared outside the try block so that only the parse is guarded. A ReportError thrown while
    // painting is not caught here and leaves the function like any other exception.
    ReportLayout layout;
    try {
        layout = ReportTemplate::parse(bytes, QStringLiteral("mutant"));
    } catch (const ReportError &) {
        return;
    }
    // The PDF goes to memory and is thrown away; only getting through the painting matters. The
    // buffer is declared before the writer, so it is destroyed after it.
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QPdfWriter writer(&sink);
    writer.setResolution(150);
    // Six characters repeated 40 times give a 240-character text, long enough to strain wrapping
    // in an item. A template that names a column other than these two finds no entry in the row.
    const QVariantMap row{{QStringLiteral("id"), 1}, {QStringLiteral("memo_list_user"), QStringLiteral("ทดสอบ ").repeated(40)}};
    // Two rows are painted, not one. The fixed print time and the C locale keep the output
    // independent of the clock and the machine.
    ReportRenderer::render(layout, {row, row}, &writer, {QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)), QLocale::c()});
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// the slot it is named after. The tests share no fields, so each can run alone; the loader tests
// build their files afresh from kValid or read the real template.
class ReportTest : public QObject {
    Q_OBJECT
private slots:
    void displayFormat_data();
    void displayFormat();
    void validTemplateLoads();
    void rejects_data();
    void rejects();
    void missingFile();
    void mutatedTemplates();
};

// The column names and types must match the QFETCH lines of displayFormat(). The value is a
// QVariant so that one table can hold dates, times, numbers, texts and NULL.
void ReportTest::displayFormat_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");

    // Day, month, hour, minute and second are all single digits, so a missing or unwanted leading
    // zero shows. Month 3 and minute 7 differ, so a mix-up of the two shows as well.
    const QDateTime morning(QDate(2024, 3, 5), QTime(9, 7, 5));
    // The Thai locale changes the month name only: the year stays 2024 and is not turned into the
    // Buddhist year 2567.
    QTest::newRow("Thai date") << QVariant(morning) << "d mmmm yyyy" << "th_TH" << "5 มีนาคม 2024";
    QTest::newRow("Thai date, two-digit day") << QVariant(morning) << "dd mmmm yyyy" << "th_TH" << "05 มีนาคม 2024";
    QTest::newRow("English date") << QVariant(morning) << "d mmmm yyyy" << "en_GB" << "5 March 2024";
    QTest::newRow("date only") << QVariant(QDate(2023, 12, 31)) << "dd mmmm yyyy" << "th_TH" << "31 ธันวาคม 2023";
    QTest::newRow("time, hour without zero") << QVariant(morning) << "h:nn:ss" << "th_TH" << "9:07:05";
    QTest::newRow("time, 24-hour clock") << QVariant(QDateTime(QDate(2024, 1, 1), QTime(23, 0, 9))) << "h:nn:ss" << "th_TH" << "23:00:09";
    // The same letters mean the month elsewhere; here they follow an hour, so the result is 09:07.
    // Read as a month they would give 09:03.
    QTest::newRow("m after h is a minute") << QVariant(morning) << "hh:mm" << "th_TH" << "09:07";
    QTest::newRow("numeric date") << QVariant(morning) << "dd/mm/yy" << "th_TH" << "05/03/24";
    QTest::newRow("quoted text is copied") << QVariant(morning) << "d 'd' mmm" << "en_GB" << "5 d Mar";
    QTest::newRow("ISO text is read as a date") << QVariant(QStringLiteral("2024-03-05 09:07:05")) << "d mmmm yyyy" << "th_TH" << "5 มีนาคม 2024";
    QTest::newRow("bare time") << QVariant(QTime(14, 30, 0)) << "h:nn:ss" << "th_TH" << "14:30:00";
    // A bare time has no day or month to print, so a date format falls back to the plain time
    // instead of an empty text.
    QTest::newRow("bare time asked for a date") << QVariant(QTime(14, 30, 0)) << "d mmmm yyyy" << "th_TH" << "14:30:00";
    QTest::newRow("NULL") << QVariant() << "d mmmm yyyy" << "th_TH" << "";
    // A variant that has a type but no value, unlike the untyped one in the row above; both must
    // print as nothing.
    QTest::newRow("NULL date") << QVariant(QMetaType(QMetaType::QDateTime)) << "d mmmm yyyy" << "th_TH" << "";
    QTest::newRow("plain digits, no separators") << QVariant(1234567) << "" << "th_TH" << "1234567";
    // This is 2^53 + 1, which a double cannot hold. A formatter that went through double would
    // print a number ending in 992.
    QTest::newRow("64-bit number") << QVariant(qint64(9007199254740993)) << "" << "en_US" << "9007199254740993";
    QTest::newRow("whole double") << QVariant(45.0) << "" << "en_US" << "45";
    QTest::newRow("fraction") << QVariant(2.5) << "" << "th_TH" << "2.5";
    QTest::newRow("text as stored") << QVariant(QStringLiteral(" 12/3 ")) << "" << "th_TH" << " 12/3 ";
    // Text that cannot be read as a date is shown unchanged even though a date format is given.
    QTest::newRow("text that is no date") << QVariant(QStringLiteral("ไม่ระบุ")) << "d mmmm yyyy" << "th_TH" << "ไม่ระบุ";
}

void ReportTest::displayFormat()
{
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    // The locale is built from the row's name, so the default locale of the machine plays no part.
    QCOMPARE(DisplayFormat::format(value, format, QLocale(locale)), expected);
}

void ReportTest::validTemplateLoads()
{
    QTemporaryDir dir;
    const ReportLayout layout = ReportTemplate::load(writeFile(dir, kValid));
    QCOMPARE(layout.pageSize, QSizeF(210, 297));
    // The footer has an empty item list and still counts as a band.
    QCOMPARE(layout.bands.size(), 3);
    const ReportItem &text = layout.band(ReportBand::Kind::Header)->items.at(0);
    QCOMPARE(text.font.family, QStringLiteral("TH SarabunPSK"));
    QVERIFY(text.font.bold);
    QCOMPARE(text.alignment, Qt::AlignHCenter);
    // The item holds the decoded image itself, not just the name "dot", so the picture reference
    // is resolved during the load.
    QCOMPARE(layout.band(ReportBand::Kind::Header)->items.at(1).picture.size(), QSize(1, 1));
    QCOMPARE(layout.band(ReportBand::Kind::Detail)->items.at(0).format, QStringLiteral("d mmmm yyyy"));
}

// Each row swaps one piece of kValid for another and names a fragment the error must contain. Only
// the first match is replaced, so "from" has to be long enough to hit the intended place.
void ReportTest::rejects_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("message");

    QTest::newRow("not JSON") << "\"bands\": [" << "\"bands\": [[" << "not valid JSON";
    QTest::newRow("wrong format name") << "velmora-report" << "other" << "\"format\" must be \"velmora-report\"";
    QTest::newRow("unknown band") << "\"band\": \"detail\"" << "\"band\": \"summary\"" << "unknown band \"summary\"";
    QTest::newRow("band twice") << "\"band\": \"footer\"" << "\"band\": \"detail\"" << "band 3: this band is given twice";
    QTest::newRow("negative band height") << "\"height\": 50" << "\"height\": -50" << "band \"detail\": \"height\" is -50";
    QTest::newRow("negative width") << "\"width\": 50" << "\"width\": -1" << "band \"detail\", item 1: \"width\" is -1";
    // The "left": 30 in the search text singles out the picture, the second item of the header;
    // that is why the message speaks of item 2.
    QTest::newRow("size as text") << "\"top\": 0, \"left\": 30" << "\"top\": \"0\", \"left\": 30" << "item 2: \"top\" must be a number";
    QTest::newRow("unknown item kind") << "\"kind\": \"field\"" << "\"kind\": \"barcode\"" << "unknown item kind \"barcode\"";
    QTest::newRow("misspelt key") << "\"format\": \"d mmmm yyyy\"" << "\"fromat\": \"d mmmm yyyy\"" << "unknown key \"fromat\"";
    QTest::newRow("no font") << "\"font\": \"TH SarabunIT๙\", " << "" << "band \"detail\", item 1: \"font\" must be a text";
    QTest::newRow("blank font") << "\"font\": \"TH SarabunIT๙\"" << "\"font\": \" \"" << "\"font\" must name a font";
    // The closing brace picks the field item of the detail band: in the header's text item,
    // "size": 16 is followed by a comma.
    QTest::newRow("font size zero") << "\"size\": 16}" << "\"size\": 0}" << "\"size\" is 0";
    QTest::newRow("unknown style") << "\"style\": \"bold\"" << "\"style\": \"heavy\"" << "unknown font style \"heavy\"";
    QTest::newRow("unknown alignment") << "\"align\": \"center\"" << "\"align\": \"middle\"" << "\"align\" must be";
    QTest::newRow("empty column name") << "\"field\": \"name\"" << "\"field\": \"\"" << "\"field\" must name a column";
    QTest::newRow("picture not given") << "\"picture\": \"dot\"" << "\"picture\": \"seal\"" << "picture \"seal\" is not among";
    // The asterisk is outside the base64 alphabet. Qt's default decoding skips such characters, so
    // this row holds the loader to a strict decode.
    QTest::newRow("picture not base64") << "base64,iVBOR" << "base64,*VBOR" << "is not valid base64";
    // Eight base64 characters decode without error to six bytes, so this gets past the decoding
    // check and must be refused when the image is read.
    QTest::newRow("picture no image") << "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg=="
                                      << "AAAAAAAA" << "is not a readable image";
    QTest::newRow("unknown page size") << "\"A4\"" << "\"A7\"" << "unknown page size \"A7\"";
    QTest::newRow("margins wider than the page") << "\"left\": 10, \"bottom\"" << "\"left\": 150, \"bottom\"" << "\"left\" is 150";
    // The bands add up to 20 + 260 + 10 = 290 mm, while the page leaves 297 - 10 - 10 = 277 mm
    // between its top and bottom margins.
    QTest::newRow("bands taller than the page") << "\"height\": 50" << "\"height\": 260" << "the bands take 290.000 mm but the page has 277.000 mm";
    QTest::newRow("items not a list") << "\"items\": []" << "\"items\": {}" << "\"items\" must be a list";
}

void ReportTest::rejects()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, message);
    QString text = QString::fromUtf8(kValid);
    // Guards the table itself: if kValid is edited and a search text no longer occurs, the row
    // fails here and names that text.
    QVERIFY2(text.contains(from), qPrintable(from));
    text.replace(text.indexOf(from), from.size(), to);

    QTemporaryDir dir;
    const QString path = writeFile(dir, text.toUtf8());
    try {
        ReportTemplate::load(path);
        // Reached only when load() returns normally, which means the spoilt template got through.
        QFAIL("the template was accepted");
    } catch (const ReportError &e) {
        // The message must begin with the file's path in the platform's own separators, so the
        // user can tell which template is at fault.
        QVERIFY2(e.text().startsWith(QStringLiteral("Report template %1: ").arg(QDir::toNativeSeparators(path))), qPrintable(e.text()));
        QVERIFY2(e.text().contains(message), qPrintable(e.text()));
    }
}

void ReportTest::missingFile()
{
    QTemporaryDir dir;
    // The Report folder is never created, so the directory is missing as well as the file.
    const QString path = dir.filePath(QStringLiteral("Report/Report_001.rtm"));
    try {
        ReportTemplate::load(path);
        QFAIL("a missing file was loaded");
    } catch (const ReportError &e) {
        // Compared in full: a missing file has its own wording, without the "Report template"
        // prefix of the other refusals.
        QCOMPARE(e.text(), QStringLiteral("File not found: ") + QDir::toNativeSeparators(path));
    }
}

// Byte and value mutations of the real template, from a fixed seed: each one either loads and
// paints or is refused with a ReportError; nothing crashes, hangs or throws anything else.
void ReportTest::mutatedTemplates()
{
    QFile file(TestDb::sourceDir() + QStringLiteral("/processing/Report/Report_001.rtm"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray original = file.readAll();
    // Parsed once and copied in each round, so changes do not pile up from one round to the next.
    const QJsonObject root = QJsonDocument::fromJson(original).object();
    QVERIFY(!root.isEmpty());

    // The order of the draws is part of the test: adding or removing one shifts all later
    // mutations, and a failing round number then means a different template.
    QRandomGenerator random(20240305);
    const QByteArray bytePool = "\"{}[],:-.0123456789eE \\\x00\xff\xe0";
    // Wrong types, extreme numbers and values that are valid for some other key, so that both the
    // type checks and the range checks are met.
    const QJsonValue valuePool[] = {QJsonValue(-1), QJsonValue(0), QJsonValue(1e300), QJsonValue(1e-300), QJsonValue(""),
                                    QJsonValue("x"), QJsonValue(QJsonValue::Null), QJsonValue(QJsonArray()),
                                    QJsonValue(QJsonObject()), QJsonValue(true), QJsonValue("center"),
                                    QJsonValue("TH SarabunIT๙"), QJsonValue(2000), QJsonValue(99999), QJsonValue(5),
                                    QJsonValue(150), QJsonValue(300), QJsonValue("bold italic underline"),
                                    QJsonValue("right"), QJsonValue("h:nn:ss"), QJsonValue("dddd mmm yy"),
                                    QJsonValue("memo_list_user"), QJsonValue("id"), QJsonValue("memo"),
                                    QJsonValue("field"), QJsonValue("text"), QJsonValue("#ff0000")};
    for (int round = 0; round < 1000; ++round) {
        // Bytes: flip, insert, delete within the layout part (before the picture data).
        QByteArray bytes = original;
        const qsizetype layoutEnd = bytes.indexOf("\"pictures\"");
        // bounded() excludes its upper limit, so this makes one to four edits.
        for (int n = 1 + random.bounded(4); n > 0; --n) {
            const qsizetype at = random.bounded(qsizetype(layoutEnd));
            switch (random.bounded(3)) {
            case 0: bytes[at] = bytePool.at(random.bounded(bytePool.size())); break;
            case 1: bytes.insert(at, bytePool.at(random.bounded(bytePool.size()))); break;
            default: bytes.remove(at, 1 + random.bounded(8)); break;
            }
        }
        loadAndPaint(bytes);

        // Values: one key of one item replaced, removed, or an unknown one added.
        QJsonObject doc = root;
        QJsonArray bands = doc.value(QStringLiteral("bands")).toArray();
        const int b = random.bounded(int(bands.size()));
        QJsonObject band = bands.at(b).toObject();
        QJsonArray items = band.value(QStringLiteral("items")).toArray();
        // Needs an item with at least one key in each band of the real template; otherwise the key
        // list below is empty and keys.at() is out of range.
        const int i = random.bounded(int(items.size()));
        QJsonObject item = items.at(i).toObject();
        const QStringList keys = item.keys();
        const QString key = keys.at(random.bounded(int(keys.size())));
        // One draw in six removes the key, one adds an unknown key, and the other four overwrite
        // the value.
        switch (random.bounded(6)) {
        case 0: item.remove(key); break;
        case 1: item.insert(QStringLiteral("extra"), 1); break;
        default: item.insert(key, valuePool[random.bounded(int(std::size(valuePool)))]); break;
        }
        if (random.bounded(4) == 0)
            band.insert(QStringLiteral("height"), valuePool[random.bounded(int(std::size(valuePool)))]);
        // The Qt JSON classes hand out copies, so the change has to be written back from the
        // inside out: item, items, band, bands, document. Skip one step and the unchanged template
        // is tested.
        items.replace(i, item);
        band.insert(QStringLiteral("items"), items);
        bands.replace(b, band);
        doc.insert(QStringLiteral("bands"), bands);
        loadAndPaint(QJsonDocument(doc).toJson(QJsonDocument::Compact));
    }
}

// Creates the application object before the tests run, which painting text needs.
QTEST_MAIN(ReportTest)
#include "tst_report.moc"
