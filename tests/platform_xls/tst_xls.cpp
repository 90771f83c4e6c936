// The workbook writer, read back by independent readers: xlrd (through read_xls.py) and
// LibreOffice converting the workbook to CSV.

#include "platform/xls/XlsError.h"
#include "platform/xls/XlsWriter.h"
#include "tests/support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>
#include <unistd.h>

namespace {

using Kind = XlsWriter::Kind;

// Thai text with vowel and tone marks, `length` UTF-16 units long, different for each seed.
QString thaiText(qsizetype length, int seed)
{
    // The seed is part of the repeated phrase, so texts of equal length with different seeds are
    // different strings. The quotes inside it make every long text also exercise CSV quoting.
    const QString piece = QStringLiteral("ข้อมูลปี %1 เรื่องร้องเรียน \"ด่วน\" ").arg(seed);
    QString s;
    s.reserve(length + piece.size());
    while (s.size() < length)
        s += piece;
    // The loop stops at the first whole phrase at or past the wanted length, so the surplus is cut
    // here. All characters used take one UTF-16 unit, so the cut cannot split a surrogate pair.
    s.truncate(length);
    return s;
}

// One column of the mixed workbook: what goes in, what xlrd must read (type s/n/d, or e for an
// empty cell) and what LibreOffice must show.
struct Case {
    // Serves both as the caption of the column and as the name of the test row, so it has to be
    // unique and Latin-1.
    const char *name;
    Kind kind;
    QVariant value;
    const char *type;
    // Dates and times are expected as ISO text, numbers as doubles. It stays null for an empty
    // cell.
    QVariant read;
    QString shown;
};

// The list is built once and its order matters: a case's index is its column in the mixed workbook
// and the value that cell_data() hands to cell(). Adding a case therefore adds a column without
// any other change.
const QList<Case> &cases()
{
    static const QString special = QStringLiteral("say \"hi\"\tthen\r\nnew line\rand 'more', done");
    // Both the CR LF pair and the lone CR are expected back as a single LF, while the tab and both
    // kinds of quote survive unchanged.
    static const QString specialRead = QStringLiteral("say \"hi\"\tthen\nnew line\nand 'more', done");
    // Many cases sit on a boundary. 536870912 is 2^29, one more than the largest integer the
    // format's compact number can hold. 1152921504606846977 is 2^60 + 1, which a double would
    // round, so it must arrive as text with all its digits. 1 March 1900 is the first day after
    // the 29 February 1900 that spreadsheet serial dates wrongly count. A value that its kind
    // cannot represent is expected as text, not as an empty cell.
    static const QList<Case> list = {
        {"text_thai", Kind::Text, QStringLiteral("ข้อมูลปี สวัสดีครับ ๒๕๖๗"), "s",
         QStringLiteral("ข้อมูลปี สวัสดีครับ ๒๕๖๗"), QStringLiteral("ข้อมูลปี สวัสดีครับ ๒๕๖๗")},
        {"text_quotes_tabs_breaks", Kind::Text, special, "s", specialRead, specialRead},
        {"text_latin1", Kind::Text, QStringLiteral("café naïve ß"), "s", QStringLiteral("café naïve ß"),
         QStringLiteral("café naïve ß")},
        {"text_surrogates", Kind::Text, QStringLiteral("😀 ok"), "s", QStringLiteral("😀 ok"),
         QStringLiteral("😀 ok")},
        {"text_blanks_kept", Kind::Text, QStringLiteral("  two sides  "), "s",
         QStringLiteral("  two sides  "), QStringLiteral("  two sides  ")},
        {"text_latin1_long", Kind::Text, QString(20000, QChar(0xE9)), "s", QString(20000, QChar(0xE9)),
         QString(20000, QChar(0xE9))},
        {"text_from_number", Kind::Text, 1234, "s", QStringLiteral("1234"), QStringLiteral("1234")},
        {"text_32767", Kind::Text, thaiText(32767, 1), "s", thaiText(32767, 1), thaiText(32767, 1)},
        {"text_cut_at_32767", Kind::Text, thaiText(40000, 2), "s", thaiText(32767, 2),
         thaiText(32767, 2)},
        {"number_int", Kind::Number, 42, "n", 42.0, QStringLiteral("42")},
        {"number_fraction", Kind::Number, -0.25, "n", -0.25, QStringLiteral("-0.25")},
        {"number_cents", Kind::Number, 1.1, "n", 1.1, QStringLiteral("1.1")},
        {"number_long", Kind::Number, 3.14159265358979, "n", 3.14159265358979,
         QStringLiteral("3.14159265358979")},
        {"number_big", Kind::Number, qint64(123456789012), "n", 123456789012.0,
         QStringLiteral("123456789012")},
        {"number_past_compact", Kind::Number, 536870912, "n", 536870912.0, QStringLiteral("536870912")},
        {"number_from_text", Kind::Number, QStringLiteral("12.5"), "n", 12.5, QStringLiteral("12.5")},
        {"number_not_a_number", Kind::Number, QStringLiteral("n/a"), "s", QStringLiteral("n/a"),
         QStringLiteral("n/a")},
        {"number_past_double", Kind::Number, qint64(1152921504606846977), "s",
         QStringLiteral("1152921504606846977"), QStringLiteral("1152921504606846977")},
        {"date", Kind::Date, QDate(2024, 2, 29), "d", QStringLiteral("2024-02-29"),
         QStringLiteral("29/02/2024")},
        {"date_1900", Kind::Date, QDate(1900, 3, 1), "d", QStringLiteral("1900-03-01"),
         QStringLiteral("01/03/1900")},
        {"date_from_text", Kind::Date, QStringLiteral("2023-12-31"), "d", QStringLiteral("2023-12-31"),
         QStringLiteral("31/12/2023")},
        {"date_of_datetime", Kind::Date, QDateTime(QDate(2024, 1, 5), QTime(8, 30)), "d",
         QStringLiteral("2024-01-05"), QStringLiteral("05/01/2024")},
        {"date_before_1900", Kind::Date, QDate(1899, 12, 31), "s", QStringLiteral("1899-12-31"),
         QStringLiteral("1899-12-31")},
        {"time", Kind::Time, QTime(13, 45, 30), "d", QStringLiteral("13:45:30"),
         QStringLiteral("13:45:30")},
        {"time_midnight", Kind::Time, QTime(0, 0), "d", QStringLiteral("00:00:00"),
         QStringLiteral("00:00:00")},
        {"time_from_text", Kind::Time, QStringLiteral("07:05"), "d", QStringLiteral("07:05:00"),
         QStringLiteral("07:05:00")},
        {"datetime", Kind::DateTime, QDateTime(QDate(2024, 1, 5), QTime(8, 30, 15)), "d",
         QStringLiteral("2024-01-05T08:30:15"), QStringLiteral("05/01/2024 08:30:15")},
        {"datetime_from_text", Kind::DateTime, QStringLiteral("2024-12-31 23:59:59"), "d",
         QStringLiteral("2024-12-31T23:59:59"), QStringLiteral("31/12/2024 23:59:59")},
        {"datetime_of_date", Kind::DateTime, QDate(2024, 5, 1), "d", QStringLiteral("2024-05-01"),
         QStringLiteral("01/05/2024 00:00:00")},
        {"empty_null", Kind::Text, QVariant(), "e", QVariant(), QString()},
        {"empty_text_in_number", Kind::Number, QString(""), "e", QVariant(), QString()},
        {"empty_invalid_date", Kind::Date, QDate(), "e", QVariant(), QString()},
    };
    return list;
}

// Runs a program to its end and returns its standard output. Without `exitCode` a nonzero exit
// throws, with the program's error output in the message; a caller that passes `exitCode` gets the
// code and must judge it itself. A program that does not start or takes longer than five minutes
// throws in both cases.
QByteArray run(const QString &program, const QStringList &args, int *exitCode = nullptr,
               QByteArray *errors = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(300000) || (!exitCode && p.exitCode() != 0))
        throw std::runtime_error(QStringLiteral("%1 failed: %2")
                                     .arg(program, QString::fromUtf8(p.readAllStandardError()))
                                     .toStdString());
    if (exitCode)
        *exitCode = p.exitCode();
    // Reading after the end loses nothing, because QProcess has been collecting both channels
    // while it waited.
    if (errors)
        *errors = p.readAllStandardError();
    return p.readAllStandardOutput();
}

QString readerScript() { return TestDb::sourceDir() + QStringLiteral("/tests/platform_xls/read_xls.py"); }

// Every sheet of the workbook as xlrd reads it: [{name, rows}].
QJsonArray readXls(const QString &path)
{
    const QByteArray json = run(QStringLiteral("/usr/bin/python3"), {readerScript(), path});
    // Output that is not the expected JSON object gives an empty array here rather than an error,
    // so callers that compare the number of sheets notice it.
    return QJsonDocument::fromJson(json).object().value(QStringLiteral("sheets")).toArray();
}

// Builds a cell in the shape the reader script reports: a pair of type and value, such as ["n",
// 42], or a bare null for an empty cell.
QJsonValue expectedCell(const char *type, const QVariant &value)
{
    if (QByteArray(type) == "e")
        return QJsonValue::Null;
    return QJsonArray{QString::fromLatin1(type), QJsonValue::fromVariant(value)};
}

// A value that is not a JSON string becomes an empty string, so this suits only the CSV tables,
// whose cells are all text.
QStringList strings(const QJsonArray &row)
{
    QStringList out;
    for (const QJsonValue &v : row)
        out.append(v.toString());
    return out;
}

// The row depends on nothing but its index, so a test can rebuild the expected row while reading
// back instead of keeping tens of thousands in memory. Index 0 gives number 1 and 2020-01-01; the
// dates run to index 2999 and start again at 3000.
QVariantList generatedRow(qint64 i)
{
    return {i + 1, QStringLiteral("แถว %1").arg(i + 1), QDate(2020, 1, 1).addDays(i % 3000)};
}

} // namespace

// Writes workbooks with XlsWriter and compares what independent programs read from them. The mixed
// workbook is written and read once in initTestCase(), which Qt Test runs first, and each row of
// cell() then checks one column of the stored results. The other tests write files of their own,
// so they do not depend on each other's order.
class XlsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cell_data();
    void cell();
    void sheetName_data();
    void sheetName();
    void sheets_data();
    void sheets();
    void bigWorkbook();
    void csvTool();
    void unwritableTarget_data();
    void unwritableTarget();
    void failedExportKeepsPreviousFile();

private:
    // Each sheet of the workbook as LibreOffice shows it, converted to CSV.
    QList<QList<QStringList>> libreOffice(const QString &path, const QStringList &sheetNames);

    // Shared by the tests, which use different file names in it. Nothing may create a folder
    // called "missing" here: csvTool() and unwritableTarget() rely on its absence.
    QTemporaryDir m_dir;
    // A LibreOffice profile of the test's own, so a LibreOffice already open on the user's profile
    // does not take over the conversion. The conversions share it.
    QTemporaryDir m_profile;
    QJsonArray m_mixed;     // the mixed workbook through xlrd
    QList<QStringList> m_shown; // and through LibreOffice
};

// Converts the workbook to one CSV file per sheet and has the reader script parse them.
// `sheetNames` must be the names as stored in the workbook, because they are needed to find the
// files; their order is the order in which the script receives them.
QList<QList<QStringList>> XlsTest::libreOffice(const QString &path, const QStringList &sheetNames)
{
    // A fresh folder for each call, so a CSV file left from an earlier conversion can never be
    // taken for a new one. It disappears on return, so the tables must be parsed before then.
    QTemporaryDir out;
    // UTF-8, first line included, cells as shown, every sheet to its own file.
    run(QStringLiteral("soffice"),
        {QStringLiteral("-env:UserInstallation=file://") + m_profile.path(), QStringLiteral("--headless"),
         QStringLiteral("--convert-to"),
         QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1"),
         QStringLiteral("--outdir"), out.path(), path});
    QStringList files;
    // LibreOffice names each file after the workbook and the sheet: mixed.xls with the sheet
    // "ข้อมูลปี" gives "mixed-ข้อมูลปี.csv".
    for (const QString &name : sheetNames)
        files.append(out.path() + QLatin1Char('/') + QFileInfo(path).completeBaseName()
                     + QLatin1Char('-') + name + QStringLiteral(".csv"));
    // Cells contain quotes, commas and line breaks, so the text cannot simply be split into lines
    // and fields here.
    const QJsonArray tables = QJsonDocument::fromJson(
        run(QStringLiteral("/usr/bin/python3"), QStringList{readerScript(), QStringLiteral("--csv")} + files))
                                  .array();
    QList<QList<QStringList>> result;
    for (const QJsonValue &table : tables) {
        QList<QStringList> rows;
        for (const QJsonValue &row : table.toArray())
            rows.append(strings(row.toArray()));
        result.append(rows);
    }
    return result;
}

// Puts all cases into a single data row, one column for each, so that the slow LibreOffice
// conversion runs once and not once per case. If a check fails here, Qt Test does not run the
// other test functions.
void XlsTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_profile.isValid());
    const QString path = m_dir.filePath(QStringLiteral("mixed.xls"));
    QStringList captions;
    QList<Kind> kinds;
    QVariantList values;
    // The three lists run in parallel: the same index in each belongs to the same column.
    for (const Case &c : cases()) {
        captions.append(QString::fromLatin1(c.name));
        kinds.append(c.kind);
        values.append(c.value);
    }
    XlsWriter w(path, QStringLiteral("ข้อมูลปี"));
    w.setHeader(captions, kinds);
    w.addRow(values);
    // Only finish() puts the workbook in place, so the file must not be read before it.
    w.finish();

    m_mixed = readXls(path);
    QCOMPARE(m_mixed.size(), 1);
    const QJsonObject sheet = m_mixed[0].toObject();
    QCOMPARE(sheet.value(QStringLiteral("name")).toString(), QStringLiteral("ข้อมูลปี"));
    const QJsonArray rows = sheet.value(QStringLiteral("rows")).toArray();
    QCOMPARE(rows.size(), 2);
    QJsonArray header;
    for (const QString &caption : captions)
        header.append(QJsonArray{QStringLiteral("s"), caption});
    // Comparing the whole row also checks the number of columns and that captions are stored as
    // text.
    QCOMPARE(rows[0].toArray(), header);

    const auto shown = libreOffice(path, {QStringLiteral("ข้อมูลปี")});
    QCOMPARE(shown.size(), 1);
    m_shown = shown[0];
    QCOMPARE(m_shown.size(), 2);
    QCOMPARE(m_shown[0], captions);
}

void XlsTest::cell_data()
{
    QTest::addColumn<int>("column");
    // Passes only the index of the case, which spares the test from registering Case as a type Qt
    // Test can carry.
    for (qsizetype i = 0; i < cases().size(); ++i)
        QTest::newRow(cases()[i].name) << int(i);
}

void XlsTest::cell()
{
    QFETCH(int, column);
    const Case &c = cases()[column];
    // Row 0 is the header, so the values are in row 1.
    const QJsonArray row = m_mixed[0].toObject().value(QStringLiteral("rows")).toArray()[1].toArray();
    // The last cases are empty cells, so this also requires the row to be reported at its full
    // width instead of ending at the last filled cell. It also keeps the index below within range.
    QCOMPARE(row.size(), cases().size());
    QCOMPARE(row[column], expectedCell(c.type, c.read));
    // value() gives an empty string past the end, so a CSV line that leaves out trailing empty
    // cells still matches.
    QCOMPARE(m_shown[1].value(column), c.shown);
}

void XlsTest::sheetName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("read");
    QTest::newRow("thai") << QStringLiteral("ข้อมูลปี") << QStringLiteral("ข้อมูลปี");
    // Each of the seven refused characters becomes one underscore, so the length stays the same:
    // "?[" turns into "__".
    QTest::newRow("characters a sheet name refuses") << QStringLiteral("a/b:c*d?[e]\\f")
                                                     << QStringLiteral("a_b_c_d__e__f");
    // Apostrophes at the ends are dropped, not replaced.
    QTest::newRow("apostrophes at the ends") << QStringLiteral("'ปี 2567'") << QStringLiteral("ปี 2567");
    QTest::newRow("empty") << QString() << QStringLiteral("Sheet");
    // The limit counts UTF-16 units, so Thai vowel and tone marks use it up as letters do.
    QTest::newRow("longer than 31") << thaiText(40, 3) << thaiText(31, 3);
}

void XlsTest::sheetName()
{
    QFETCH(QString, name);
    QFETCH(QString, read);
    // Every data row writes the same file, so each run also replaces the workbook of the run
    // before.
    const QString path = m_dir.filePath(QStringLiteral("name.xls"));
    XlsWriter w(path, name);
    w.setHeader({QStringLiteral("a")});
    w.finish();
    QCOMPARE(readXls(path)[0].toObject().value(QStringLiteral("name")).toString(), read);
}

// A sheet of this format has 65536 lines and the header takes one, which leaves 65535 for data.
// 65546 rows therefore fill one sheet and put 11 on a second, which has a header of its own. No
// rows at all still give one sheet.
void XlsTest::sheets_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("perSheet"); // data lines on each sheet
    QTest::newRow("header only") << 0 << QList<int>{0};
    QTest::newRow("one full sheet") << 65535 << QList<int>{65535};
    QTest::newRow("ten past the limit") << 65546 << QList<int>{65535, 11};
}

void XlsTest::sheets()
{
    QFETCH(int, rows);
    QFETCH(QList<int>, perSheet);
    const QString path = m_dir.filePath(QStringLiteral("rows-%1.xls").arg(rows));
    const QStringList captions = {QStringLiteral("ลำดับ"), QStringLiteral("เรื่อง"), QStringLiteral("วันที่รับ")};
    XlsWriter w(path, QStringLiteral("ข้อมูลปี"));
    w.setHeader(captions, {Kind::Number, Kind::Text, Kind::Date});
    for (qint64 i = 0; i < rows; ++i)
        w.addRow(generatedRow(i));
    w.finish();
    // Headers are not counted, not even the repeated one: 65546 rows on two sheets count as 65546,
    // not 65548.
    QCOMPARE(w.rowCount(), rows);

    QStringList names;
    // Asks the writer for the names, which are then compared with those in the file and used to
    // find the CSV files. The next check pins their form once there is more than one sheet.
    for (qsizetype s = 0; s < perSheet.size(); ++s)
        names.append(XlsWriter::sheetName(QStringLiteral("ข้อมูลปี"), int(s), int(perSheet.size())));
    if (perSheet.size() > 1)
        QCOMPARE(names, (QStringList{QStringLiteral("ข้อมูลปี (1)"), QStringLiteral("ข้อมูลปี (2)")}));

    const QJsonArray sheets = readXls(path);
    QCOMPARE(sheets.size(), perSheet.size());
    const QJsonArray header = {QJsonArray{QStringLiteral("s"), captions[0]},
                               QJsonArray{QStringLiteral("s"), captions[1]},
                               QJsonArray{QStringLiteral("s"), captions[2]}};
    // Counts data rows across the sheets without starting again, so the first data line of the
    // second sheet must be row 65535, which carries the number 65536.
    qint64 next = 0;
    for (qsizetype s = 0; s < sheets.size(); ++s) {
        const QJsonObject sheet = sheets[s].toObject();
        QCOMPARE(sheet.value(QStringLiteral("name")).toString(), names[s]);
        const QJsonArray lines = sheet.value(QStringLiteral("rows")).toArray();
        QCOMPARE(lines.size(), perSheet[s] + 1);
        QCOMPARE(lines[0].toArray(), header);
        for (qsizetype r = 1; r < lines.size(); ++r, ++next) {
            const QVariantList v = generatedRow(next);
            const QJsonArray expected = {QJsonArray{QStringLiteral("n"), double(next + 1)},
                                         QJsonArray{QStringLiteral("s"), v[1].toString()},
                                         QJsonArray{QStringLiteral("d"), v[2].toDate().toString(Qt::ISODate)}};
            if (lines[r].toArray() != expected)
                QFAIL(qPrintable(QStringLiteral("sheet %1 line %2 differs").arg(s + 1).arg(r + 1)));
        }
    }
    // Together with the comparisons above, this shows that no row was lost or written twice where
    // the sheets split.
    QCOMPARE(next, rows);

    if (rows != 65546)
        return; // LibreOffice reads the split workbook; the other two add nothing but time
    const auto shown = libreOffice(path, names);
    QCOMPARE(shown.size(), perSheet.size());
    next = 0;
    for (qsizetype s = 0; s < shown.size(); ++s) {
        QCOMPARE(shown[s].size(), perSheet[s] + 1);
        QCOMPARE(shown[s][0], captions);
        for (qsizetype r = 1; r < shown[s].size(); ++r, ++next) {
            const QVariantList v = generatedRow(next);
            // LibreOffice delivers cells as displayed, so here the number is plain text and the
            // date has its day first.
            const QStringList expected = {QString::number(next + 1), v[1].toString(),
                                          v[2].toDate().toString(QStringLiteral("dd/MM/yyyy"))};
            if (shown[s][r] != expected)
                QFAIL(qPrintable(QStringLiteral("LibreOffice: sheet %1 line %2 differs").arg(s + 1).arg(r + 1)));
        }
    }
}

// Long distinct texts make the string table span many continuation records and the file pass
// the size where the sector table needs more than its header's 109 entries.
void XlsTest::bigWorkbook()
{
    const QString path = m_dir.filePath(QStringLiteral("big.xls"));
    // Each text takes two bytes per unit, so 240 of them come to 240 * 32767 * 2, about 15.7
    // million bytes. The row index is the seed, which keeps the texts distinct so that none can
    // share an entry in the string table.
    const int rows = 240;
    XlsWriter w(path, QStringLiteral("big"));
    w.setHeader({QStringLiteral("รายละเอียด")});
    for (int i = 0; i < rows; ++i)
        w.addRow({thaiText(XlsWriter::MaxTextLength, i)});
    w.finish();
    // Each of the 109 entries leads to a sector of 128 sector numbers, and each number covers 512
    // bytes, 7143424 bytes in all. A smaller file would pass the test without reaching the case it
    // is for.
    QVERIFY(QFileInfo(path).size() > 109 * 128 * 512);

    const QJsonArray lines = readXls(path)[0].toObject().value(QStringLiteral("rows")).toArray();
    QCOMPARE(lines.size(), rows + 1);
    for (int i = 0; i < rows; ++i)
        QCOMPARE(lines[i + 1].toArray()[0].toArray()[1].toString(), thaiText(XlsWriter::MaxTextLength, i));

    const auto shown = libreOffice(path, {QStringLiteral("big")});
    QCOMPARE(shown[0].size(), rows + 1);
    QCOMPARE(shown[0][rows][0], thaiText(XlsWriter::MaxTextLength, rows - 1));
}

// Runs the finished command-line tool as a separate process, first on an input with the awkward
// parts of CSV and then on a target it cannot write.
void XlsTest::csvTool()
{
    const QString csv = m_dir.filePath(QStringLiteral("in.csv"));
    const QString xls = m_dir.filePath(QStringLiteral("from-csv.xls"));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A known type after the last colon sets the column's kind and leaves the caption; "with
    // colon" is no type, so that caption stays whole. The input also has a byte order mark,
    // doubled quotes, a line break inside quotes, an empty line and a line of empty cells.
    f.write("\xEF\xBB\xBF"
            "เรื่อง,วันที่รับ:date,เวลา:time,เมื่อ:datetime,จำนวน:number,note:with colon\r\n"
            "\"ร้องเรียน, \"\"ด่วน\"\"\r\nบรรทัดสอง\",2024-02-29,13:45:30,2024-01-05 08:30:15,42,a\tb\r\n"
            "\r\n"
            ",,,,,\r\n"
            "ท้าย,2023-12-31,07:05,2023-12-31T23:59:59,-1.5,\"\"\r\n");
    // Closing writes out what is still buffered, so the tool sees the whole file.
    f.close();
    run(TestDb::buildDir() + QStringLiteral("/xls-from-csv"), {csv, xls});

    const QJsonArray sheets = readXls(xls);
    QCOMPARE(sheets.size(), 1);
    // The sheet is named after the CSV file, without its extension.
    QCOMPARE(sheets[0].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("in"));
    auto s = [](const QString &v) { return QJsonArray{QStringLiteral("s"), v}; };
    auto d = [](const QString &v) { return QJsonArray{QStringLiteral("d"), v}; };
    auto n = [](double v) { return QJsonArray{QStringLiteral("n"), v}; };
    // Four rows are expected from the header and four further records: the empty line gives none,
    // while the line of commas gives a row of empty cells. The quoted empty text at the end is an
    // empty cell too.
    const QJsonArray expected = {
        QJsonArray{s(QStringLiteral("เรื่อง")), s(QStringLiteral("วันที่รับ")), s(QStringLiteral("เวลา")),
                   s(QStringLiteral("เมื่อ")), s(QStringLiteral("จำนวน")), s(QStringLiteral("note:with colon"))},
        QJsonArray{s(QStringLiteral("ร้องเรียน, \"ด่วน\"\nบรรทัดสอง")), d(QStringLiteral("2024-02-29")),
                   d(QStringLiteral("13:45:30")), d(QStringLiteral("2024-01-05T08:30:15")), n(42),
                   s(QStringLiteral("a\tb"))},
        QJsonArray{QJsonValue(), QJsonValue(), QJsonValue(), QJsonValue(), QJsonValue(), QJsonValue()},
        QJsonArray{s(QStringLiteral("ท้าย")), d(QStringLiteral("2023-12-31")), d(QStringLiteral("07:05:00")),
                   d(QStringLiteral("2023-12-31T23:59:59")), n(-1.5), QJsonValue()},
    };
    QCOMPARE(sheets[0].toObject().value(QStringLiteral("rows")).toArray(), expected);

    int exitCode = 0;
    QByteArray errors;
    const QString nowhere = m_dir.filePath(QStringLiteral("missing/out.xls"));
    // Passing `exitCode` makes run() return instead of throwing, so the failure itself can be
    // checked.
    run(TestDb::buildDir() + QStringLiteral("/xls-from-csv"), {csv, nowhere}, &exitCode, &errors);
    QCOMPARE(exitCode, 1);
    QVERIFY2(errors.contains(nowhere.toUtf8()), errors.constData());
}

void XlsTest::unwritableTarget_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder.xls")));
    QTest::newRow("a folder of that name") << m_dir.filePath(QStringLiteral("folder.xls"))
                                           << QStringLiteral("a folder has that name");
    QTest::newRow("missing folder") << m_dir.filePath(QStringLiteral("missing/x.xls"))
                                    << QStringLiteral("the folder does not exist");
    // Root may write into any folder whatever its mode; /sys refuses new files even to root.
    QString noRight = QStringLiteral("/sys/velmora-test.xls");
    if (geteuid() != 0) {
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("readonly")));
        // Without the write bit the folder can be entered and listed, but no file can be created
        // in it.
        QFile::setPermissions(m_dir.filePath(QStringLiteral("readonly")),
                              QFile::ReadOwner | QFile::ExeOwner);
        noRight = m_dir.filePath(QStringLiteral("readonly/x.xls"));
    }
    QTest::newRow("no right to the folder") << noRight << QString();
}

void XlsTest::unwritableTarget()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    try {
        // The constructor itself must fail, so a caller learns of a bad target before producing
        // any rows.
        XlsWriter w(path);
        QFAIL("the writer opened an unwritable target");
    } catch (const XlsError &e) {
        QVERIFY2(e.text().contains(QDir::toNativeSeparators(path)), qPrintable(e.text()));
        QVERIFY2(e.text().contains(reason), qPrintable(e.text()));
    }
}

// Exports three times to the same path: the first is broken off by the row source, the second is
// refused by the writer and the third completes. Only the third may change the file.
void XlsTest::failedExportKeepsPreviousFile()
{
    // A folder of its own, so that listing it shows any temporary file the writer leaves behind.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("สรุปข้อมูล TVN.xls"));
    QFile previous(path);
    QVERIFY(previous.open(QIODevice::WriteOnly));
    previous.write("the previous workbook");
    previous.close();

    // A row source that breaks down half way, after many rows have gone to disk.
    try {
        XlsWriter w(path, QStringLiteral("ข้อมูลปี"));
        w.setHeader({QStringLiteral("ลำดับ"), QStringLiteral("เรื่อง"), QStringLiteral("วันที่รับ")},
                    {Kind::Number, Kind::Text, Kind::Date});
        // The loop ends only through the exception. At row 70000 the first sheet is full and the
        // second has begun, and the writer is destroyed without finish().
        for (qint64 i = 0;; ++i) {
            if (i == 70000)
                throw std::runtime_error("the row source failed");
            w.addRow(generatedRow(i));
        }
    } catch (const std::runtime_error &) {
    }
    QVERIFY(previous.open(QIODevice::ReadOnly));
    QCOMPARE(previous.readAll(), QByteArray("the previous workbook"));
    previous.close();
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});

    // A row the header cannot hold fails the export the same way.
    {
        // The block ends the writer's life before the file is checked, so its clean-up is covered
        // as well.
        XlsWriter w(path);
        w.setHeader({QStringLiteral("one")});
        // Two values for a header of one column must be refused, not cut to fit.
        QVERIFY_THROWS_EXCEPTION(XlsError, w.addRow({1, 2}));
    }
    QVERIFY(previous.open(QIODevice::ReadOnly));
    QCOMPARE(previous.readAll(), QByteArray("the previous workbook"));
    previous.close();

    // A complete export replaces it.
    XlsWriter w(path);
    w.setHeader({QStringLiteral("เรื่อง")});
    w.addRow({QStringLiteral("ใหม่")});
    w.finish();
    // One header line and one data row.
    QCOMPARE(readXls(path)[0].toObject().value(QStringLiteral("rows")).toArray().size(), 2);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
}

// Needs no display, since the test opens no windows itself.
QTEST_GUILESS_MAIN(XlsTest)
#include "tst_xls.moc"
