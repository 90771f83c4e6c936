#pragma once
// Writes an Excel 97-2003 workbook (BIFF8 records in an OLE2 compound file) row by row:
//
//     XlsWriter w(path, QStringLiteral("ข้อมูลปี"));
//     w.setHeader(captions, kinds);
//     for (...) w.addRow(values);
//     w.finish();
//
// A sheet holds 65,536 lines; a longer export goes on over further sheets, each starting with
// the header line, named "<name> (1)", "<name> (2)", ... Memory holds the distinct texts only:
// cell records wait in a temporary file until the shared string table is known.
// The workbook is written under a temporary name beside the target and renamed over it by
// finish(); a writer destroyed before that leaves any earlier file of that name as it was.

#include <QList>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <QVariant>

#include "platform/xls/SharedStrings.h"

#include <memory>

class XlsWriter {
public:
    // How a column's values are written. A value that does not fit its column's kind (a number
    // column holding "n/a", a date column holding a date before 1900) is kept as text.
    enum class Kind {
        Text,     // everything as text (QVariant::toString)
        Number,   // numbers; text in the C locale's form is read as a number
        Date,     // QDate, QDateTime (its date) or ISO text, shown as dd/mm/yyyy
        Time,     // QTime, QDateTime (its time) or ISO text, shown as hh:mm:ss
        DateTime, // QDateTime, QDate or ISO text, shown as dd/mm/yyyy hh:mm:ss
    };

    static constexpr int RowsPerSheet = 65536; // header line included
    static constexpr int MaxColumns = 256;
    static constexpr int MaxTextLength = 32767; // longer texts are cut here, as Excel does

    // Opens the temporary file beside `path`. Throws XlsError naming the path when it cannot
    // be written (missing folder, no right, a folder of that name, a read-only file).
    explicit XlsWriter(const QString &path, const QString &sheetName = QStringLiteral("Sheet"));
    ~XlsWriter();
    XlsWriter(const XlsWriter &) = delete;
    XlsWriter &operator=(const XlsWriter &) = delete;

    // Once, before the first row. Missing kinds are Text.
    void setHeader(const QStringList &captions, const QList<Kind> &kinds = {});
    // A null QVariant or an empty text is an empty cell; a short row ends in empty cells.
    // Line breaks in texts are written as LF, the only one a cell knows.
    // A row longer than the header throws XlsError.
    void addRow(const QVariantList &values);
    // Writes the workbook and puts it in place of the target. Throws XlsError on failure.
    void finish();

    qint64 rowCount() const { return m_rows; }
    // The name of sheet `index` (0-based) of `count` sheets with base name `name`.
    static QString sheetName(const QString &name, int index, int count);

private:
    struct Sheet {
        qint64 cellsBegin; // byte range of its cell records in the spill file
        qint64 cellsEnd;
        int lines;         // header included
    };

    void startSheet();
    void endRow(int row);
    void endBlock();
    void writeCell(int row, int col, const QVariant &value, Kind kind, bool header);
    void writeNumber(int row, int col, quint16 xf, double value);
    void writeText(int row, int col, quint16 xf, QString text);
    bool spill(); // moves the buffered cell records to the temporary file
    QString spillFailure() const;
    // The workbook's global records up to the string table; sheetOffsetAt receives where
    // each sheet's position goes.
    QByteArray globalsHead(QList<qsizetype> &sheetOffsetAt) const;
    QByteArray sheetHead(const Sheet &sheet) const;
    QByteArray sheetTail(bool first) const;
    QString failure(const QString &why) const;

    QString m_path;
    QString m_sheetName;
    std::unique_ptr<QSaveFile> m_out;
    QTemporaryFile m_cells;
    QByteArray m_block;      // cell records of the current block of rows
    QByteArray m_rowRecords; // row records of the current block
    int m_rowLines = 1;      // lines of the tallest text in the current row
    QByteArray m_buffer;     // whole blocks not yet in the spill file
    QStringList m_captions;
    QList<Kind> m_kinds;
    QList<int> m_widths; // widest value per column, in characters
    QList<Sheet> m_sheets;
    SharedStrings m_strings;
    qint64 m_rows = 0;
    bool m_headerSet = false;
    bool m_finished = false;
};
