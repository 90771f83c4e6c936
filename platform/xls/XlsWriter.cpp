/*
 * Turns rows of values into an Excel 97-2003 workbook without holding the cells in memory.
 * setHeader() comes first and once, then addRow() for each row, then finish(). Cells collect in a
 * block of rows, move to a buffer and from there to a temporary file, one sheet after another,
 * while texts go to the shared string table and leave only an index in the cell. finish() can then
 * measure every part, fill in the sheet positions and copy everything through the compound file
 * writer into a QSaveFile, which replaces the target only on commit.
 */
#include "platform/xls/XlsWriter.h"

#include "platform/xls/CompoundFileWriter.h"
#include "platform/xls/LittleEndian.h"
#include "platform/xls/XlsError.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QTime>

#include <cmath>
#include <cstring>
#include <optional>

namespace {

// Record ids (BIFF8).
enum : quint16 {
    BofId = 0x0809, EofId = 0x000A, CodePageId = 0x0042, Window1Id = 0x003D,
    Date1904Id = 0x0022, FontId = 0x0031, FormatId = 0x041E, XfId = 0x00E0, StyleId = 0x0293,
    BoundSheetId = 0x0085,
    ColInfoId = 0x007D, DimensionsId = 0x0200, Window2Id = 0x023E, PaneId = 0x0041,
    LabelSstId = 0x00FD, NumberId = 0x0203, RkId = 0x027E, BlankId = 0x0201, RowId = 0x0208,
};

constexpr int RowsPerBlock = 32; // row records of a block come before its cells
constexpr int LineTwips = 255;   // a line of 10 pt text
constexpr int MaxLinesShown = 10;

// Cell formats: the 15 style formats every workbook carries and the default cell format come
// first, then ours.
enum : quint16 {
    XfDefault = 15, XfHeader = 16, XfDate = 17, XfTime = 18, XfDateTime = 19,
    XfLines = 20, // text with line breaks: wrapped and from the top, so its first line shows
};
enum : quint16 { FormatDate = 164, FormatTime = 165, FormatDateTime = 166 };

const char *const FontName = "Tahoma"; // carries Thai glyphs on every Windows since XP
constexpr int MinWidth = 6;
constexpr int MaxWidth = 60;

void record(QByteArray &out, quint16 id, const QByteArray &data)
{
    le::u16(out, id);
    le::u16(out, quint16(data.size()));
    out += data;
}

// A cell record: its header, position and format, then `size` bytes of value.
void appendCell(QByteArray &out, quint16 id, int row, int col, quint16 xf, quint64 value, int size)
{
    // Ten bytes of header and position plus the widest value, 8 bytes. The whole 64-bit value is
    // stored, but only `size` bytes are kept; in little-endian order the low bytes come first, so
    // a 4-byte value survives the cut and a blank cell passes 0.
    char b[18];
    qToLittleEndian<quint16>(id, b);
    qToLittleEndian<quint16>(quint16(6 + size), b + 2);
    qToLittleEndian<quint16>(quint16(row), b + 4);
    qToLittleEndian<quint16>(quint16(col), b + 6);
    qToLittleEndian<quint16>(xf, b + 8);
    qToLittleEndian<quint64>(value, b + 10);
    out.append(b, 10 + size);
}

bool needsWideChars(QStringView s)
{
    for (QChar c : s)
        if (c.unicode() > 0xFF)
            return true;
    return false;
}

// Characters as BIFF8 stores them: one byte each when they all fit, else UTF-16LE.
void appendChars(QByteArray &out, QStringView s, bool wide)
{
    if (!wide) {
        for (QChar c : s)
            out.append(char(c.unicode()));
    } else if (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        out.append(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
    } else {
        for (QChar c : s)
            le::u16(out, c.unicode());
    }
}

// A string with its length and encoding flag; `shortLength` for the one-byte-length form.
void appendString(QByteArray &out, const QString &s, bool shortLength)
{
    const bool wide = needsWideChars(s);
    if (shortLength)
        le::u8(out, quint8(s.size()));
    else
        le::u16(out, quint16(s.size()));
    le::u8(out, wide ? 1 : 0);
    appendChars(out, s, wide);
}

QByteArray bof(quint16 type)
{
    QByteArray d;
    le::u16(d, 0x0600); // BIFF8
    le::u16(d, type);
    le::u16(d, 0x0DBB); // build and year of the application that wrote it
    le::u16(d, 0x07CC);
    le::u32(d, 0);
    le::u32(d, 0x06); // lowest version that can read it
    return d;
}

QByteArray font(bool bold)
{
    QByteArray d;
    le::u16(d, 200);    // 10 pt in twips
    le::u16(d, 0);
    le::u16(d, 0x7FFF); // automatic colour
    le::u16(d, bold ? 700 : 400);
    le::u16(d, 0);
    le::u8(d, 0);
    le::u8(d, 0);
    le::u8(d, 0);
    le::u8(d, 0);
    appendString(d, QString::fromLatin1(FontName), true);
    return d;
}

QByteArray format(quint16 id, const char *code)
{
    QByteArray d;
    le::u16(d, id);
    appendString(d, QString::fromLatin1(code), false);
    return d;
}

struct XfSpec {
    quint16 font = 0;
    quint16 format = 0;
    bool style = false;
    quint8 used = 0xFC; // cell formats state every attribute themselves
    quint8 alignment = 0x20; // general, bottom
    bool bottomBorder = false;
};

QByteArray xf(const XfSpec &s)
{
    QByteArray d;
    le::u16(d, s.font);
    le::u16(d, s.format);
    le::u16(d, s.style ? 0xFFF5 : 0x0001); // locked; a style has no parent, a cell the Normal style
    le::u8(d, s.alignment);
    le::u8(d, 0);
    le::u8(d, 0);
    le::u8(d, s.used);
    le::u32(d, s.bottomBorder ? 0x1000 : 0);       // thin bottom line
    le::u32(d, s.bottomBorder ? (8u << 7) : 0);    // in black
    le::u16(d, 0x20C0);                            // window text and background colours
    return d;
}

// Excel counts days from 1899-12-30, and also counts a 29 February 1900 that never was.
std::optional<double> dateSerial(const QDate &date)
{
    if (!date.isValid())
        return std::nullopt;
    // 1900-01-01 is 2 days after the base and 1900-02-28 is 60, so both drop by one to 1 and 59.
    // 1900-03-01 is 61 and stays. Serial 60, the day that never was, is not produced, and
    // 1899-12-31 falls to 0 and is refused.
    qint64 n = QDate(1899, 12, 30).daysTo(date);
    if (n < 61)
        --n;
    if (n < 1 || n > 2958465) // 1900-01-01 .. 9999-12-31
        return std::nullopt;
    return double(n);
}

double dayFraction(const QTime &time) { return time.msecsSinceStartOfDay() / 86400000.0; }

// n digits at `from` as a number, or -1.
int digitsAt(QStringView s, qsizetype from, int n)
{
    if (from + n > s.size())
        return -1;
    int v = 0;
    for (qsizetype i = from; i < from + n; ++i) {
        // isDigit() also accepts the digits of other scripts, such as Thai ones, for which the
        // subtraction below would give nonsense; the second test leaves only 0 to 9.
        if (!s[i].isDigit() || s[i].unicode() > '9')
            return -1;
        v = v * 10 + (s[i].unicode() - '0');
    }
    return v;
}

// "yyyy-MM-dd", "HH:mm[:ss[.fff]]" or both joined by 'T' or a space. Written out because
// QDateTime::fromString consults the time zone on every call, which dominated big exports.
bool parseIso(QStringView s, QDate &date, QTime &time)
{
    if (s.size() >= 10 && s[4] == QLatin1Char('-') && s[7] == QLatin1Char('-')) {
        date = QDate(digitsAt(s, 0, 4), digitsAt(s, 5, 2), digitsAt(s, 8, 2));
        // digitsAt() gives -1 for a malformed year, and QDate accepts -1 as a year, so the year
        // needs its own test. A month or day of -1 already makes the date invalid.
        if (!date.isValid() || digitsAt(s, 0, 4) < 0)
            return false;
        // `time` stays invalid here, which tells dateTimeValue() that the text held no time of
        // day.
        if (s.size() == 10)
            return true;
        if (s[10] != QLatin1Char('T') && s[10] != QLatin1Char(' '))
            return false;
        s = s.mid(11);
    }
    if (s.size() < 5 || s[2] != QLatin1Char(':'))
        return false;
    int second = 0;
    int ms = 0;
    qsizetype end = 5;
    if (s.size() >= 8 && s[5] == QLatin1Char(':')) {
        second = digitsAt(s, 6, 2);
        end = 8;
        if (s.size() > 8 && (s[8] == QLatin1Char('.') || s[8] == QLatin1Char(','))) {
            end = 9;
            // Each digit weighs a tenth of the one before: ".25" gives 200 + 50 = 250 ms. From the
            // fourth digit on the scale is 0, so further digits are passed over without rounding.
            for (int scale = 100; end < s.size() && s[end].isDigit(); ++end, scale /= 10)
                ms += scale * digitsAt(s, end, 1);
        }
    }
    // `end` marks how far the text was understood. Anything left over, such as the Z in "12:30Z",
    // refuses the whole value.
    if (end != s.size() || second < 0 || ms < 0)
        return false;
    time = QTime(digitsAt(s, 0, 2), digitsAt(s, 3, 2), second, ms);
    return time.isValid();
}

// An empty result makes writeCell() store the value as text. A Time column needs a time of day and
// ignores the date; a Date column needs a date and drops the time; a DateTime column needs a date
// and takes a missing time as midnight.
std::optional<double> dateTimeValue(const QVariant &value, XlsWriter::Kind kind)
{
    QDate date;
    QTime time;
    switch (value.typeId()) {
    case QMetaType::QDate:
        date = value.toDate();
        break;
    case QMetaType::QTime:
        time = value.toTime();
        break;
    case QMetaType::QDateTime:
        date = value.toDateTime().date();
        time = value.toDateTime().time();
        break;
    case QMetaType::QString:
        // The view points into a temporary string, which lives until the end of this condition;
        // parseIso() has finished with it by then.
        if (!parseIso(QStringView(value.toString()).trimmed(), date, time))
            return std::nullopt;
        break;
    default:
        return std::nullopt;
    }
    if (kind == XlsWriter::Kind::Time) {
        if (!time.isValid())
            return std::nullopt;
        return dayFraction(time);
    }
    const std::optional<double> day = dateSerial(date);
    if (!day)
        return std::nullopt;
    if (kind == XlsWriter::Kind::Date || !time.isValid())
        return *day;
    return *day + dayFraction(time);
}

std::optional<double> numberValue(const QVariant &value)
{
    bool ok = false;
    double d = 0;
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        // Beyond 2^53 a double would change the digits: keep those as text.
        const double limit = 9007199254740992.0;
        d = value.toDouble(&ok);
        ok = ok && std::fabs(d) <= limit;
        break;
    }
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Double: case QMetaType::Float:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
        d = value.toDouble(&ok);
        break;
    case QMetaType::QString:
        d = value.toString().toDouble(&ok); // C locale, surrounding blanks allowed
        break;
    default:
        break;
    }
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// The compact 4-byte form of a number, when it holds the value exactly.
std::optional<quint32> rkValue(double d)
{
    // The two lowest bits are flags: 2 marks an integer, and the other 30 bits hold it with its
    // sign, hence the limits of plus and minus 2^29. The value 5 becomes 5 * 4 + 2 = 22.
    if (d == std::floor(d) && d >= -536870912.0 && d < 536870912.0)
        return (quint32(qint32(d)) << 2) | 2;
    quint64 bits;
    std::memcpy(&bits, &d, sizeof bits);
    // With the low 34 bits zero, the upper half alone is the whole double, and its two lowest bits
    // are free to read as flags 0. So 0.5 is stored as 0x3FE00000.
    if ((bits & 0x3FFFFFFFFull) == 0)
        return quint32(bits >> 32);
    // Flag 1 tells the reader to divide by 100: 12.34 becomes 1234 * 4 + 3 = 4939. Dividing back
    // here, as the reader will, shows whether the same double returns; a third gives 33 / 100,
    // fails the test and takes the 8-byte form.
    const double hundred = std::round(d * 100);
    if (hundred >= -536870912.0 && hundred < 536870912.0 && hundred / 100 == d)
        return (quint32(qint32(hundred)) << 2) | 3;
    return std::nullopt;
}

// Width of the longest line in characters, not counting Thai vowel and tone marks, which sit
// above or below the letter before them. Stops counting at `cap`.
int visibleWidth(QStringView text, int cap)
{
    int widest = 0;
    int line = 0;
    for (QChar c : text) {
        if (c == QLatin1Char('\n')) {
            line = 0;
            continue;
        }
        const QChar::Category cat = c.category();
        if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_Enclosing || c.isLowSurrogate())
            continue;
        // The cap needs testing only when the widest line grows. A surrogate pair counts once, by
        // its high half, and "ab" over "abcd" gives 4.
        if (++line > widest && (widest = line) >= cap)
            return cap;
    }
    return widest;
}

QString cutToLimit(QString text)
{
    if (text.size() > XlsWriter::MaxTextLength) {
        qsizetype n = XlsWriter::MaxTextLength;
        // A cut between the halves of a surrogate pair would leave a lone half at the end, so the
        // text becomes one unit shorter.
        if (text.at(n - 1).isHighSurrogate())
            --n;
        text.truncate(n);
    }
    return text;
}

} // namespace

XlsWriter::XlsWriter(const QString &path, const QString &sheetName)
    : m_path(path), m_sheetName(sheetName)
{
    const QFileInfo info(path);
    if (info.isDir())
        throw XlsError(failure(QStringLiteral("a folder has that name")));
    if (!info.absoluteDir().exists())
        throw XlsError(failure(QStringLiteral("the folder does not exist")));
    m_out = std::make_unique<QSaveFile>(path);
    if (!m_out->open(QIODevice::WriteOnly))
        throw XlsError(failure(m_out->errorString()));
    m_cells.setFileTemplate(QDir::tempPath() + QStringLiteral("/velmora-xls-XXXXXX"));
    if (!m_cells.open())
        throw XlsError(failure(QStringLiteral("no temporary file: %1").arg(m_cells.errorString())));
}

// Without finish() the temporary workbook is discarded and the target stays as it was.
XlsWriter::~XlsWriter() = default;

QString XlsWriter::failure(const QString &why) const
{
    // Both places are filled by one arg() call, so a path that contains "%2" is not mistaken for a
    // placeholder.
    return QStringLiteral("Cannot write the workbook \"%1\": %2")
        .arg(QDir::toNativeSeparators(m_path), why);
}

// Replaces the characters Excel forbids in sheet names, strips apostrophes from the ends and keeps
// the result within 31 units. The suffix is reserved before the cut, so numbered names stay
// distinct: "Sales/2023" as the second of three sheets becomes "Sales_2023 (2)", with 27 units
// available for the base.
QString XlsWriter::sheetName(const QString &name, int index, int count)
{
    QString base = name;
    for (QChar &c : base)
        if (QStringLiteral("[]:*?/\\").contains(c))
            c = QLatin1Char('_');
    while (base.startsWith(QLatin1Char('\'')))
        base.remove(0, 1);
    while (base.endsWith(QLatin1Char('\'')))
        base.chop(1);
    base = base.trimmed();
    if (base.isEmpty())
        base = QStringLiteral("Sheet");
    const QString suffix = count > 1 ? QStringLiteral(" (%1)").arg(index + 1) : QString();
    const qsizetype room = 31 - suffix.size();
    if (base.size() > room) {
        base.truncate(room);
        if (base.back().isHighSurrogate())
            base.chop(1);
    }
    return base + suffix;
}

void XlsWriter::setHeader(const QStringList &captions, const QList<Kind> &kinds)
{
    if (m_headerSet)
        throw XlsError(failure(QStringLiteral("the header is already set")));
    if (captions.size() > MaxColumns)
        throw XlsError(failure(QStringLiteral("%1 columns, a sheet holds at most %2")
                                   .arg(captions.size())
                                   .arg(MaxColumns)));
    m_captions = captions;
    m_kinds = kinds.mid(0, captions.size());
    while (m_kinds.size() < captions.size())
        m_kinds.append(Kind::Text);
    for (qsizetype c = 0; c < captions.size(); ++c) {
        // The length of the formatted value: dd/mm/yyyy is 10, hh:mm:ss is 8, and both with a
        // space are 19. It has to be set here because writeCell() does not widen a column for
        // dates and times.
        const int fixed = m_kinds[c] == Kind::Date       ? 10
                          : m_kinds[c] == Kind::Time     ? 8
                          : m_kinds[c] == Kind::DateTime ? 19
                                                         : 0;
        m_widths.append(qMax(fixed, visibleWidth(captions[c], MaxWidth)));
    }
    m_headerSet = true;
    startSheet();
}

void XlsWriter::startSheet()
{
    // The previous sheet's last rows must be in the temporary file before its position is read,
    // since that position ends one sheet and starts the next. Without this, those rows would land
    // in the new sheet.
    endBlock();
    if (!spill())
        throw XlsError(spillFailure());
    const qint64 at = m_cells.pos();
    if (!m_sheets.isEmpty())
        m_sheets.last().cellsEnd = at;
    // The header already counts as a line, so `lines` is also the number of the next row to write.
    // The end stays at -1 until the next sheet starts or finish() runs.
    m_sheets.append(Sheet{at, -1, 1});
    m_rowLines = 1;
    for (qsizetype c = 0; c < m_captions.size(); ++c)
        writeCell(0, int(c), m_captions[c], Kind::Text, true);
    endRow(0);
}

void XlsWriter::endRow(int row)
{
    // Rows of one line keep the default height; taller ones get a row record.
    if (m_rowLines > 1) {
        le::u16(m_rowRecords, RowId);
        le::u16(m_rowRecords, 16);
        le::u16(m_rowRecords, quint16(row));
        le::u16(m_rowRecords, 0);
        le::u16(m_rowRecords, quint16(m_captions.size()));
        // Three lines give 765 twips; from ten lines on, the height stays at 2550.
        le::u16(m_rowRecords, quint16(qMin(m_rowLines, MaxLinesShown) * LineTwips));
        le::u32(m_rowRecords, 0);
        le::u32(m_rowRecords, 0x000F0140); // height set by us, default cell format
    }
    m_rowLines = 1;
    // Blocks follow the row numbers of the sheet, 0 to 31, then 32 to 63, and so on. A last,
    // shorter block is closed by startSheet() or finish().
    if ((row + 1) % RowsPerBlock == 0)
        endBlock();
}

void XlsWriter::endBlock()
{
    m_buffer += m_rowRecords;
    m_buffer += m_block;
    m_rowRecords.resize(0);
    m_block.resize(0);
}

void XlsWriter::addRow(const QVariantList &values)
{
    if (!m_headerSet || m_finished)
        throw XlsError(failure(QStringLiteral("a row before the header or after finish")));
    if (values.size() > m_captions.size())
        throw XlsError(failure(QStringLiteral("row %1 has %2 values for %3 columns")
                                   .arg(m_rows + 1)
                                   .arg(values.size())
                                   .arg(m_captions.size())));
    // A full sheet is followed by another that repeats the header, so the row number has to be
    // read after this.
    if (m_sheets.last().lines == RowsPerSheet)
        startSheet();
    const int row = m_sheets.last().lines;
    for (qsizetype c = 0; c < values.size(); ++c)
        writeCell(row, int(c), values[c], m_kinds[c], false);
    endRow(row);
    ++m_sheets.last().lines;
    ++m_rows;
    // Only closed blocks are in m_buffer, so the rows of the current block stay in memory until
    // endBlock() releases them.
    if (m_buffer.size() > (1 << 16) && !spill())
        throw XlsError(spillFailure());
}

void XlsWriter::writeCell(int row, int col, const QVariant &value, Kind kind, bool header)
{
    if (!value.isValid() || value.isNull()) {
        if (header) // keeps the header line's border unbroken over empty captions
            appendCell(m_block, BlankId, row, col, XfHeader, 0, 0);
        return;
    }
    // Stays empty for a Text column and for a value that does not convert. Such a value falls
    // through to the text branch, so a word in a Number or Date column is kept as it is.
    std::optional<double> number;
    quint16 xf = XfDefault;
    switch (kind) {
    case Kind::Text:
        break;
    case Kind::Number:
        number = numberValue(value);
        break;
    case Kind::Date:
    case Kind::Time:
    case Kind::DateTime:
        number = dateTimeValue(value, kind);
        xf = kind == Kind::Date ? XfDate : kind == Kind::Time ? XfTime : XfDateTime;
        break;
    }
    if (number) {
        if (kind == Kind::Number && m_widths[col] < 17) { // 17: the longest form, -1.234567891e+300
            // Ten significant digits stand in for what a cell shows: 1234567.891 measures 11. The
            // column only widens, and once it reaches 17 there is nothing left to measure.
            const int width = int(QString::number(*number, 'g', 10).size());
            m_widths[col] = qBound(m_widths[col], width, MaxWidth);
        }
        writeNumber(row, col, xf, *number);
        return;
    }
    QString text = value.toString();
    if (text.isEmpty()) {
        // An empty caption goes round again as an invalid value and gets the blank bordered cell;
        // an empty data cell gets no record at all.
        if (header)
            writeCell(row, col, QVariant(), kind, true);
        return;
    }
    // The visible width cannot exceed the number of units, so a text no longer than the column is
    // wide needs no counting.
    if (text.size() > m_widths[col] && m_widths[col] < MaxWidth)
        m_widths[col] = qMax(m_widths[col], visibleWidth(text, MaxWidth));
    writeText(row, col, header ? XfHeader : XfDefault, std::move(text));
}

void XlsWriter::writeNumber(int row, int col, quint16 xf, double value)
{
    if (const std::optional<quint32> rk = rkValue(value)) {
        appendCell(m_block, RkId, row, col, xf, *rk, 4);
    } else {
        quint64 bits;
        std::memcpy(&bits, &value, sizeof bits);
        appendCell(m_block, NumberId, row, col, xf, bits, 8);
    }
}

void XlsWriter::writeText(int row, int col, quint16 xf, QString text)
{
    // A cell breaks its lines at LF alone; a CR would show as a stray character in Excel.
    if (text.contains(QLatin1Char('\r'))) {
        // Pairs go first; otherwise each CR LF would turn into two line breaks.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    text = cutToLimit(std::move(text));
    // Runs after the cut, so only the lines that are kept add to the height: two breaks make three
    // lines, and the tallest cell decides for the row. Captions have another format and keep the
    // header style and a single line's height.
    if (xf == XfDefault && text.contains(QLatin1Char('\n'))) {
        xf = XfLines;
        m_rowLines = qMax(m_rowLines, int(text.count(QLatin1Char('\n'))) + 1);
    }
    appendCell(m_block, LabelSstId, row, col, xf, m_strings.add(text), 4);
}

bool XlsWriter::spill()
{
    if (m_cells.write(m_buffer) != m_buffer.size())
        return false;
    m_buffer.resize(0);
    return true;
}

QString XlsWriter::spillFailure() const
{
    return failure(QStringLiteral("temporary file: %1").arg(m_cells.errorString()));
}

QByteArray XlsWriter::globalsHead(QList<qsizetype> &sheetOffsetAt) const
{
    QByteArray g;
    record(g, BofId, bof(0x0005));
    QByteArray d;
    le::u16(d, 1200); // texts are UTF-16
    record(g, CodePageId, d);
    d.clear();
    for (quint16 v : {0, 0, 16000, 9000, 0x0038, 0, 0, 1, 600})
        le::u16(d, v);
    record(g, Window1Id, d);
    record(g, Date1904Id, QByteArray(2, '\0'));

    // Font indexes skip 4, so the fifth record, the bold one, is font 5.
    for (int i = 0; i < 4; ++i)
        record(g, FontId, font(false));
    record(g, FontId, font(true));
    record(g, FormatId, format(FormatDate, "dd/mm/yyyy"));
    record(g, FormatId, format(FormatTime, "hh:mm:ss"));
    record(g, FormatId, format(FormatDateTime, "dd/mm/yyyy hh:mm:ss"));

    record(g, XfId, xf({.style = true, .used = 0}));
    for (quint16 i = 1; i < 15; ++i)
        record(g, XfId, xf({.font = quint16(i <= 2 ? 1 : i <= 4 ? 2 : 0), .style = true, .used = 0xF4}));
    // Cells refer to these formats by position, so from here on the order has to match the enum:
    // the fifteen style formats above are 0 to 14, this one is XfDefault, and the wrapped one at
    // the end is XfLines.
    record(g, XfId, xf({}));
    record(g, XfId, xf({.font = 5, .alignment = 0x22, .bottomBorder = true}));
    record(g, XfId, xf({.format = FormatDate}));
    record(g, XfId, xf({.format = FormatTime}));
    record(g, XfId, xf({.format = FormatDateTime}));
    record(g, XfId, xf({.alignment = 0x08}));
    d.clear();
    le::u16(d, 0x8000); // built-in style "Normal" on style format 0
    le::u8(d, 0);
    le::u8(d, 0xFF);
    record(g, StyleId, d);

    for (qsizetype s = 0; s < m_sheets.size(); ++s) {
        d.clear();
        // The position is the first field of the record, right after its 4-byte header. finish()
        // patches it there, which leaves the length of the globals unchanged.
        sheetOffsetAt.append(g.size() + 4);
        le::u32(d, 0); // the sheet's position, known once the strings are
        le::u8(d, 0); // visible
        le::u8(d, 0); // worksheet
        appendString(d, sheetName(m_sheetName, int(s), int(m_sheets.size())), true);
        record(g, BoundSheetId, d);
    }

    return g;
}

QByteArray XlsWriter::sheetHead(const Sheet &sheet) const
{
    QByteArray h;
    record(h, BofId, bof(0x0010));
    for (qsizetype c = 0; c < m_widths.size(); ++c) {
        QByteArray d;
        le::u16(d, quint16(c));
        le::u16(d, quint16(c));
        // Widths are shared by all sheets and still grow while rows arrive, so this is called only
        // from finish(). Two characters of margin are added: a width of 10 gives 12 * 256 = 3072.
        le::u16(d, quint16((qMax(m_widths[c], MinWidth) + 2) * 256)); // 1/256 of a digit's width
        le::u16(d, XfDefault);
        le::u16(d, 0);
        le::u16(d, 0);
        record(h, ColInfoId, d);
    }
    QByteArray d;
    le::u32(d, 0);
    // One past the last row used, as the column limit below is one past the last column.
    le::u32(d, quint32(sheet.lines));
    le::u16(d, 0);
    le::u16(d, quint16(m_captions.size()));
    le::u16(d, 0);
    record(h, DimensionsId, d);
    return h;
}

// Both variants have the same length, 40 bytes, and finish() relies on it: it measures every sheet
// with the plain one and writes the other for the first.
QByteArray XlsWriter::sheetTail(bool first) const
{
    QByteArray t;
    QByteArray d;
    // Grid, headings, zeros, outline symbols shown; the header line frozen; the first sheet
    // selected and on top.
    le::u16(d, first ? 0x07BE : 0x01BE);
    for (int i = 0; i < 8; ++i)
        le::u16(d, i == 2 ? 0x40 : 0);
    record(t, Window2Id, d);
    d.clear();
    // No frozen columns, one frozen row, and the scrolling part starts at row 1 and column 0.
    for (quint16 v : {0, 1, 1, 0})
        le::u16(d, v);
    le::u8(d, 2); // the pane below the frozen line is active
    le::u8(d, 0);
    record(t, PaneId, d);
    record(t, EofId, {});
    return t;
}

void XlsWriter::finish()
{
    if (m_finished || !m_out)
        throw XlsError(failure(QStringLiteral("already finished")));
    if (!m_headerSet)
        setHeader({});
    // Set before the work starts, so after a failure too, further rows and a second finish() are
    // refused.
    m_finished = true;
    try {
        endBlock();
        // Errors inside this block carry only the reason, not spillFailure()'s full text, because
        // the handler below adds the path.
        if (!spill() || !m_cells.flush())
            throw XlsError(QStringLiteral("temporary file: %1").arg(m_cells.errorString()));
        m_sheets.last().cellsEnd = m_cells.pos();

        QList<qsizetype> offsetAt;
        QByteArray head = globalsHead(offsetAt);
        // A trial run that only measures. It has to start from the same position as the real one
        // below, since the string index contains absolute positions and both runs must agree in
        // length.
        const qint64 strings = m_strings.write(head.size(), [](const QByteArray &) {});
        QByteArray eof;
        record(eof, EofId, {});
        QList<QByteArray> heads;
        const QByteArray tail = sheetTail(false);
        // Where the first sheet starts; each round then adds one sheet. If the globals, strings
        // and end record came to 2304 bytes, and the first sheet had a head of 150 and 1000 bytes
        // of cells, the second would start at 2304 + 150 + 1000 + 40 = 3494.
        quint64 at = quint64(head.size() + strings + eof.size());
        for (qsizetype i = 0; i < m_sheets.size(); ++i) {
            le::patch(head, offsetAt[i], quint32(at));
            heads.append(sheetHead(m_sheets[i]));
            at += heads.last().size() + (m_sheets[i].cellsEnd - m_sheets[i].cellsBegin) + tail.size();
        }

        // `at` has become the length of the whole stream, which must match the bytes written below
        // exactly. A stream beyond 2 GB is refused here, before a position too large for its
        // 32-bit field could reach the output.
        CompoundFileWriter file(*m_out, QStringLiteral("Workbook"), at);
        file.write(head);
        m_strings.write(head.size(), [&file](const QByteArray &bytes) { file.write(bytes); });
        file.write(eof);
        // The sheets lie back to back in the temporary file, so one rewind is enough and the reads
        // below simply run on.
        if (!m_cells.seek(0))
            throw XlsError(m_cells.errorString());
        QByteArray chunk;
        for (qsizetype i = 0; i < m_sheets.size(); ++i) {
            file.write(heads[i]);
            for (qint64 left = m_sheets[i].cellsEnd - m_sheets[i].cellsBegin; left > 0;) {
                chunk = m_cells.read(qMin<qint64>(left, 1 << 20));
                // An empty read while bytes are still due would otherwise keep this loop running
                // forever.
                if (chunk.isEmpty())
                    throw XlsError(QStringLiteral("temporary file: %1").arg(m_cells.errorString()));
                file.write(chunk);
                left -= chunk.size();
            }
            file.write(i == 0 ? sheetTail(true) : tail);
        }
        file.finish();
        // The target is replaced only here, after the directory and sector tables are complete.
        if (!m_out->commit())
            throw XlsError(m_out->errorString());
    } catch (const XlsError &e) {
        m_out.reset(); // drops the temporary workbook
        throw XlsError(failure(e.text()));
    }
}
